/*
 * Checks two sets of text rules through plain calls, with no widgets involved: a
 * CameraTextRowRules whose value and callbacks are filled in by hand, and the functions of
 * CameraFolderName. The first test takes one row through the camera's own value, a rejected edit
 * and an accepted one, then uses a row without callbacks. The second follows a folder name from
 * typing, through the check, to creation and its done text.
 */
#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneApp/Camera/CameraRequestValidation.h"
#include "KorvaneApp/CameraScreen/CameraTextRowRules.h"
#include "Text/Text.h"

#include <gtest/gtest.h>

using namespace korvane;

namespace {

// The controls page's file-name row: capitals as typed, the camera's own check as the problem.
CameraTextRowRules fileNameRow(std::string value) {
    CameraTextRowRules row;
    row.value = std::move(value);
    row.transform = [](const std::string& text) { return Text::uppercased(text); };
    // Turns a thrown CameraServiceError into the problem text; nullopt means the text passes.
    row.validate = [](const std::string& text) -> std::optional<std::string> {
        try {
            validateControlText(CameraControlText::fileName(CameraFileNamePart::usersetting1), text);
            return std::nullopt;
        } catch (const CameraServiceError& error) {
            return error.message();
        }
    };
    return row;
}

TEST(CameraTextRowRulesTest, TheCamerasValueIsNeverFlaggedAndSaveWaitsForAnAcceptableChange) {
    const auto row = fileNameRow("img");
    EXPECT_EQ(row.problem("img"), std::nullopt) << "the camera's own value, though it fails the check";
    EXPECT_FALSE(row.canSave("img"));
    EXPECT_EQ(row.edited("ab1"), "AB1");
    // Three characters where four are required; "IMG_" passes because an underscore is barred only
    // from the first place.
    EXPECT_EQ(row.problem("AB1"), "4 of A\u2013Z, 0\u20139, _; not starting with _");
    EXPECT_FALSE(row.canSave("AB1"));
    EXPECT_EQ(row.problem("IMG_"), std::nullopt);
    EXPECT_TRUE(row.canSave("IMG_"));

    CameraTextRowRules plain;
    plain.value = "Jo";
    EXPECT_EQ(plain.edited("ab"), "ab") << "no transform";
    EXPECT_TRUE(plain.canSave("")) << "without a check any change is saved";
    EXPECT_TRUE(plain.showsClear(true));
    EXPECT_FALSE(plain.showsClear(false));
    plain.value.clear();
    EXPECT_FALSE(plain.showsClear(true)) << "nothing to clear";
}

TEST(CameraTextRowRulesTest, AFolderNameIsFiveCapitalsDigitsOrUnderscoresOrNothing) {
    using namespace CameraFolderName;
    // Editing only upper-cases and cuts to five characters. Spaces and accented letters stay in
    // the text, and it is acceptable() that turns them down.
    EXPECT_EQ(edited("abcdef"), "ABCDE");
    EXPECT_EQ(edited("ab cd"), "AB CD");
    EXPECT_EQ(edited("\u00E9t\u00E9"), "\u00C9T\u00C9");
    for (const char* name : {"", "ABCDE", "A_1_Z", "12345"}) {
        EXPECT_TRUE(acceptable(name)) << name;
    }
    for (const char* name : {"AB CD", "ABCD", "ABCDEF", "abcde", "\u00C9T\u00C9AB"}) {
        EXPECT_FALSE(acceptable(name)) << name;
    }
    EXPECT_TRUE(canCreate("", false)) << "the camera picks the name";
    EXPECT_FALSE(canCreate("ABCDE", true)) << "while one is being made";
    EXPECT_FALSE(canCreate("AB CD", false));
    EXPECT_EQ(doneText(std::string("ABCDE"), ""), "Created ABCDE");
    EXPECT_EQ(doneText(std::string("ABCDE"), "AB CD"), std::nullopt);
    EXPECT_EQ(doneText(std::nullopt, ""), std::nullopt);
}

} // namespace
