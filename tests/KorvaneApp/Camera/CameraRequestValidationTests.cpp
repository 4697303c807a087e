/*
 * Pins the limits and the refusal texts of the functions that check camera input, from host and
 * port to file names, locations and descriptions. A check refuses by throwing, so most tests go
 * through refusal(), which turns the outcome into an optional message that a table row can state.
 * Checks that return a value have that value compared as well. Pairs such as 253 and 254
 * characters fix a limit from both sides, and rows with two faults fix which one is reported.
 */
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraRequestValidation.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace korvane;

namespace {

// The message of the CameraServiceError the check throws (it must be of kind invalidRequest), or
// none when it passes.
std::optional<std::string> refusal(const std::function<void()>& check) {
    try {
        // An exception of any other type is not caught here and fails the calling test.
        check();
    } catch (const CameraServiceError& error) {
        // An EXPECT and not an ASSERT, since gtest's ASSERT macros can only be used in functions
        // that return void. A wrong kind is recorded and the message is still compared.
        EXPECT_EQ(error.kind(), CameraServiceError::Kind::invalidRequest);
        return error.message();
    }
    return std::nullopt;
}

// Repeats a whole string where std::string(n, c) repeats one char, so it can build texts from
// characters of several bytes. Zero times gives an empty string.
std::string repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// A family of four joined by zero-width joiners: seven code points, one character on screen.
const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
// The apostrophe is the typographic one. The comparison is exact, so a plain one would not match.
const std::string address = "Enter the camera’s address.";
const std::string portRange = "Enter a port from 1 to 65535.";

// The defaults are valid, so a row names only what it tests. The two flags stay true because no
// row depends on them.
CameraConnectRequest request(std::string host, int port = 443,
                             std::optional<std::string> username = std::nullopt,
                             std::optional<std::string> password = std::nullopt) {
    return {std::move(host), port, true, std::move(username), std::move(password), true};
}

TEST(CameraRequestValidationTests, ConnectRequests) {
    struct Case {
        const char* name;
        CameraConnectRequest request;
        std::optional<std::string> refused;
    };
    // The first fault found is the one reported, in the order host, port, user name, password: an
    // empty host with port 0 gives the address message. User names are counted in characters as
    // seen on screen, so 128 families pass although they are 896 code points and 3200 bytes in
    // UTF-8.
    const std::vector<Case> cases = {
        {"host of 253", request(repeated("a", 253)), std::nullopt},
        {"host of 254", request(repeated("a", 254)), address},
        {"host of spaces", request(" \t\n "), address},
        {"empty host", request(""), address},
        {"port 0", request("cam", 0), portRange},
        {"port 65536", request("cam", 65536), portRange},
        {"port 1", request("cam", 1), std::nullopt},
        {"port 65535", request("cam", 65535), std::nullopt},
        {"host before port", request("", 0), address},
        {"user of 128 emoji", request("cam", 443, repeated(family, 128)), std::nullopt},
        {"user of 129 emoji", request("cam", 443, repeated(family, 129)), "The user name is too long."},
        {"user of 129 letters", request("cam", 443, repeated("u", 129)), "The user name is too long."},
        {"password of 256", request("cam", 443, "u", repeated("p", 256)), std::nullopt},
        {"password of 257", request("cam", 443, "u", repeated("p", 257)), "The password is too long."},
        {"user before password", request("cam", 443, repeated("u", 129), repeated("p", 257)),
         "The user name is too long."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal([&] { validateConnectRequest(c.request); }), c.refused);
    }
}

TEST(CameraRequestValidationTests, AConnectRequestComesBackWithItsHostTrimmed) {
    // Only the host may change. The port and flags are carried over, and the empty user name and
    // password stay empty strings instead of becoming nullopt.
    const auto checked = validateConnectRequest({" \n192.168.1.2\t ", 8080, false, "", "", false});
    EXPECT_EQ(checked, (CameraConnectRequest{"192.168.1.2", 8080, false, "", "", false}));
}

TEST(CameraRequestValidationTests, SettingKeysDirectoriesAndFiles) {
    const std::string notSetting = "That is not a camera setting.";
    struct KeyCase {
        std::string key;
        bool passes;
    };
    // Keys are made of lower-case letters, digits and underscores in parts joined by single
    // slashes, up to 80 characters in all. An empty part fails wherever it stands: "/a", "a//b"
    // and "a/" cover start, middle and end.
    const std::vector<KeyCase> keys = {
        {"shootingmodedial", true},
        {"shooting/settings/av", true},
        {"wb_shift/ba_2", true},
        {repeated("k", 80), true},
        {repeated("k", 81), false},
        {"Av", false},
        {"a//b", false},
        {"/a", false},
        {"a/", false},
        {"", false},
        {"a-b", false},
    };
    for (const auto& c : keys) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(refusal([&] { validateCameraSettingPath(c.key); }),
                  c.passes ? std::nullopt : std::optional(notSetting));
    }

    // An id has one or two parts, none of them empty. Unlike setting keys, it may hold capitals
    // and letters outside ASCII.
    for (const char* good : {"100CANON", "card1/100CANON", "ü/ß"}) {
        EXPECT_TRUE(isValidDirectoryId(good)) << good;
    }
    for (const std::string bad : {"a/b/c", "/a", "a/", "", "a//b"}) {
        EXPECT_FALSE(isValidDirectoryId(bad)) << bad;
    }
    EXPECT_TRUE(isValidDirectoryId(repeated("d", 64)));
    EXPECT_FALSE(isValidDirectoryId(repeated("d", 65)));

    const std::string tooMany = "Choose up to 200 files to save.";
    const std::string notOnCamera = "That file is not on the camera.";
    // An empty list gets the same message as one of 201 files.
    EXPECT_EQ(refusal([] { validateFilesToSave({}); }), tooMany);
    EXPECT_EQ(refusal([] { validateFilesToSave(std::vector<std::string>(201, "f")); }), tooMany);
    EXPECT_EQ(refusal([] { validateFilesToSave(std::vector<std::string>(200, "f")); }), std::nullopt);
    // One bad name refuses the whole list, even after a good one.
    EXPECT_EQ(refusal([] { validateFilesToSave({"f", ""}); }), notOnCamera);
    EXPECT_EQ(refusal([] { validateFilesToSave({repeated("f", 1025)}); }), notOnCamera);
    EXPECT_EQ(refusal([] { validateFilesToSave({repeated("f", 1024)}); }), std::nullopt);
}

TEST(CameraRequestValidationTests, ImageQualityAndControlTexts) {
    const std::string notTaken = "That image quality is not one the camera takes.";
    using F = CameraQualityFormat;
    // No format at all has a message of its own, apart from the one for a bad quality value.
    EXPECT_EQ(refusal([] { validateImageQuality({}); }), "Choose at least one format.");
    EXPECT_EQ(refusal([] {
                  validateImageQuality({{F::raw, "raw"}, {F::jpeg, "large_fine"}});
              }),
              std::nullopt);
    EXPECT_EQ(refusal([&] { validateImageQuality({{F::heif, repeated("q", 32)}}); }), std::nullopt);
    EXPECT_EQ(refusal([&] { validateImageQuality({{F::heif, repeated("q", 33)}}); }), notTaken);
    EXPECT_EQ(refusal([] { validateImageQuality({{F::jpeg, "large-fine"}}); }), notTaken);
    EXPECT_EQ(refusal([] { validateImageQuality({{F::jpeg, ""}}); }), notTaken);
    // The value has to match to its very end. A pattern whose end anchor also accepts a position
    // before a final newline would let this through.
    EXPECT_EQ(refusal([] { validateImageQuality({{F::jpeg, "fine\n"}}); }), notTaken);

    // The number at the start of such a message is the exact length the part needs: 4 for
    // usersetting1, 3 for usersetting2, 2 for movieindex and 5 for movieuserdefined, whose message
    // also leaves out the underscore.
    const std::string four = "4 of A–Z, 0–9, _; not starting with _";
    const std::string tooLong = "That value is too long.";
    const auto owner = CameraControlText::identity(CameraIdentityField::ownername);
    const auto part = [](CameraFileNamePart p) { return CameraControlText::fileName(p); };
    struct Case {
        CameraControlText target;
        std::string value;
        std::optional<std::string> refused;
    };
    // Length is checked before the pattern: 65 letters for usersetting1 give the too-long message
    // and not the one about 4 characters. "_AB1" has the right length and fails only for its first
    // character. The owner name follows no pattern and may be empty.
    const std::vector<Case> cases = {
        {owner, repeated("o", 64), std::nullopt},
        {owner, repeated(family, 64), std::nullopt},
        {owner, repeated("o", 65), tooLong},
        {owner, "", std::nullopt},
        {part(CameraFileNamePart::usersetting1), "AB_1", std::nullopt},
        {part(CameraFileNamePart::usersetting1), "_AB1", four},
        {part(CameraFileNamePart::usersetting1), "AB1", four},
        {part(CameraFileNamePart::usersetting1), "ab12", four},
        {part(CameraFileNamePart::usersetting1), repeated("A", 65), tooLong},
        {part(CameraFileNamePart::usersetting2), "A_", "3 of A–Z, 0–9, _; not starting with _"},
        {part(CameraFileNamePart::usersetting2), "A_1", std::nullopt},
        {part(CameraFileNamePart::movieindex), "_1", "2 of A–Z, 0–9, _; not starting with _"},
        {part(CameraFileNamePart::movieindex), "Z_", std::nullopt},
        {part(CameraFileNamePart::movieuserdefined), "AB_12", "5 of A–Z, 0–9"},
        {part(CameraFileNamePart::movieuserdefined), "AB012", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(refusal([&] { validateControlText(c.target, c.value); }), c.refused);
    }
}

TEST(CameraRequestValidationTests, RotationAndLocation) {
    for (int degrees : {0, 90, 180, 270}) {
        EXPECT_EQ(validateRotation(degrees), degrees);
    }
    // Angles are not brought into range: 360 is not taken as 0, nor -90 as 270.
    for (int degrees : {360, -90, 45}) {
        EXPECT_EQ(refusal([&] { validateRotation(degrees); }), "That rotation is not one the camera takes.");
    }

    // Comparisons with NaN are false, so a check written as "below the minimum or above the
    // maximum" would let it pass. The rows put it in each of the three places.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string location = "Enter a latitude and a longitude in decimal degrees.";
    struct Case {
        std::optional<double> altitude;
        double latitude;
        double longitude;
        bool passes;
    };
    // The bounds themselves are allowed: 90 and -90 for latitude, 180 and -180 for longitude,
    // -10000 to 100000 for altitude. The altitude may also be missing.
    const std::vector<Case> cases = {
        {std::nullopt, 90, -180, true},  {100000.0, -90, 180, true},
        {-10000.0, 0, 0, true},          {std::nullopt, 90.0001, 0, false},
        {std::nullopt, 0, 180.5, false}, {100001.0, 0, 0, false},
        {-10001.0, 0, 0, false},         {std::nullopt, nan, 0, false},
        {std::nullopt, 0, nan, false},   {nan, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.latitude << ", " << c.longitude);
        EXPECT_EQ(refusal([&] { validateLocation(c.altitude, c.latitude, c.longitude); }),
                  c.passes ? std::nullopt : std::optional(location));
    }
    // What comes back is the altitude, the first argument, and a missing one stays missing.
    EXPECT_EQ(validateLocation(123.5, 1, 2), 123.5);
    EXPECT_EQ(validateLocation(std::nullopt, 1, 2), std::nullopt);
}

// The two functions differ in more than throwing or returning the text. validateDescription
// accepts a single space and refuses 1025 characters; descriptionProblem refuses blank text and
// accepts 1025 characters. Neither can stand in for the other.
TEST(CameraRequestValidationTests, Descriptions) {
    const std::string missing = "Enter a description.";
    const std::string brackets = "The description cannot contain < or >.";
    EXPECT_EQ(refusal([] { validateDescription(" "); }), std::nullopt);
    EXPECT_EQ(descriptionProblem(" "), missing);
    EXPECT_EQ(descriptionProblem("\n\t"), missing);
    EXPECT_EQ(refusal([] { validateDescription(""); }), missing);
    EXPECT_EQ(refusal([] { validateDescription("a <b>"); }), brackets);
    EXPECT_EQ(descriptionProblem("a <b>"), brackets);
    EXPECT_EQ(refusal([] { validateDescription("x > y"); }), brackets);
    // The limit counts characters as seen on screen, so 1024 families of seven code points each
    // still fit.
    EXPECT_EQ(refusal([] { validateDescription(repeated(family, 1024)); }), std::nullopt);
    // A text that is too long gets the same message as an empty one.
    EXPECT_EQ(refusal([] { validateDescription(repeated("d", 1025)); }), missing);
    EXPECT_EQ(descriptionProblem(repeated("d", 1025)), std::nullopt);
    EXPECT_EQ(descriptionProblem("Sunset over the bay"), std::nullopt);
}

} // namespace
