/*
 * Checks what is about to be asked of the camera against fixed limits and throws at the first
 * broken rule, so a validate function that returns has accepted its input. The throwing checks end
 * in one helper that makes the error from a sentence. The checks that answer a bool or an optional
 * do not refuse by themselves, which leaves the caller to choose the message or show a hint.
 */
#include "KorvaneApp/Camera/CameraRequestValidation.h"

#include "KorvaneApp/Camera/CameraErrors.h"
#include "KorvaneHome/text/WhiteSpace.h"
#include "Text/Regex.h"
#include "Text/Text.h"

#include <cmath>

namespace korvane {

namespace {

[[noreturn]] void refuse(const char* message) {
    throw CameraServiceError::invalidRequest(message);
}

// Both bounds are included. An "e" followed by a combining accent counts as 1 though it takes 3
// bytes in UTF-8, so these limits do not bound the size in bytes.
bool lengthWithin(const std::string& text, std::size_t least, std::size_t most) {
    const std::size_t count = Text::graphemeCount(text);
    return count >= least && count <= most;
}

bool hasAngleBracket(const std::string& text) {
    return text.find_first_of("<>") != std::string::npos;
}

constexpr const char* descriptionMissing = "Enter a description.";
constexpr const char* descriptionBrackets = "The description cannot contain < or >.";

} // namespace

CameraConnectRequest validateConnectRequest(CameraConnectRequest request) {
    // Trimming comes before measuring, so a host of blanks becomes empty and is refused, and the
    // caller gets the trimmed host back.
    request.host = std::string(trimWhiteSpaceAndNewlines(request.host));
    if (!lengthWithin(request.host, 1, 253)) {
        refuse("Enter the camera’s address.");
    }
    if (request.port < 1 || request.port > 65535) {
        refuse("Enter a port from 1 to 65535.");
    }
    // A missing or empty user name passes, as does a missing or empty password; neither is
    // trimmed.
    if (request.username && Text::graphemeCount(*request.username) > 128) {
        refuse("The user name is too long.");
    }
    if (request.password && Text::graphemeCount(*request.password) > 256) {
        refuse("The password is too long.");
    }
    return request;
}

// The patterns end in "\z": "$" would also match before a final line feed, which no key or
// quality of the camera ends in.

void validateCameraSettingPath(const std::string& key) {
    // The search may match anywhere, so both anchors are needed to test the whole key. "a/b_1"
    // passes; "/a", "a//b" and "A" do not.
    static const Text::Regex pattern("^[a-z0-9_]+(/[a-z0-9_]+)*\\z");
    if (!lengthWithin(key, 1, 80) || !pattern.search(key)) {
        refuse("That is not a camera setting.");
    }
}

void validateImageQuality(const std::map<CameraQualityFormat, std::string>& quality) {
    static const Text::Regex pattern("^[a-z0-9_]{1,32}\\z");
    if (quality.empty()) {
        refuse("Choose at least one format.");
    }
    for (const auto& [format, text] : quality) {
        if (!pattern.search(text)) {
            refuse("That image quality is not one the camera takes.");
        }
    }
}

void validateControlText(const CameraControlText& target, const std::string& value) {
    if (Text::graphemeCount(value) > 64) {
        refuse("That value is too long.");
    }
    // A target that is no file-name part has just the length limit.
    const auto part = target.fileNamePart();
    if (part && !accepts(*part, value)) {
        refuse(std::string(acceptedText(*part)).c_str());
    }
}

bool isValidNewDirectoryName(const std::string& name) {
    // The optional group lets the empty name through: "" and "ABC_1" pass, "ABCD" and "abcde"
    // fail.
    static const Text::Regex pattern("^([A-Z0-9_]{5})?\\z");
    return pattern.search(name);
}

void validateNewDirectoryName(const std::string& name) {
    if (!isValidNewDirectoryName(name)) {
        refuse(newDirectoryNameRule);
    }
}

void validateCardName(const std::string& card) {
    if (!lengthWithin(card, 1, 32)) {
        refuse("That is not a card on the camera.");
    }
}

bool isValidDirectoryId(const std::string& id) {
    // "a" and "a/b" pass; "a/", "/b" and "a/b/c" fail.
    static const Text::Regex pattern("^[^/]+(/[^/]+)?\\z");
    return lengthWithin(id, 1, 64) && pattern.search(id);
}

void validateFilesToSave(const std::vector<std::string>& contentIds) {
    if (contentIds.empty() || contentIds.size() > 200) {
        refuse("Choose up to 200 files to save.");
    }
    // One bad identifier refuses the whole list.
    for (const auto& id : contentIds) {
        if (!lengthWithin(id, 1, 1024)) {
            refuse(cameraMessages::fileNotOnCamera);
        }
    }
}

int validateRotation(int degrees) {
    // Angles are not normalised: 360 and -90 are refused.
    if (degrees != 0 && degrees != 90 && degrees != 180 && degrees != 270) {
        refuse("That rotation is not one the camera takes.");
    }
    return degrees;
}

std::optional<double> validateLocation(std::optional<double> altitude, double latitude, double longitude) {
    const bool altitudeFits = !altitude || (*altitude >= -10000 && *altitude <= 100000);
    // Written as negated "within" tests because every ordered comparison with NaN is false:
    // "latitude > 90" would let NaN through, while this form refuses it.
    if (!(std::abs(latitude) <= 90) || !(std::abs(longitude) <= 180) || !altitudeFits) {
        refuse("Enter a latitude and a longitude in decimal degrees.");
    }
    return altitude;
}

void validateDescription(const std::string& description) {
    if (!lengthWithin(description, 1, 1024)) {
        refuse(descriptionMissing);
    }
    if (hasAngleBracket(description)) {
        refuse(descriptionBrackets);
    }
}

// Shares its sentences with validateDescription, so hint and refusal read alike. Emptiness is
// judged on the trimmed text, so three spaces give the missing-description hint.
std::optional<std::string> descriptionProblem(const std::string& description) {
    if (trimWhiteSpaceAndNewlines(description).empty()) {
        return descriptionMissing;
    }
    if (hasAngleBracket(description)) {
        return descriptionBrackets;
    }
    return std::nullopt;
}

// The origin, 0 and 0, is a valid point.
void validateLiveViewPoint(int x, int y) {
    if (x < 0 || y < 0) {
        refuse("That point is outside the picture.");
    }
}

void validateFocusDrive(const std::string& value) {
    if (!lengthWithin(value, 1, 64)) {
        refuse("That value is not one the camera takes.");
    }
}

void validateZoomPosition(int position) {
    if (position < 0 || position > 1000) {
        refuse("That zoom position is out of range.");
    }
}

void validatePowerZoomSetting(const std::string& speed, int level) {
    // Levels 0 and 100 are both accepted, and speed and level share one refusal.
    if (!lengthWithin(speed, 1, 16) || level < 0 || level > 100) {
        refuse("That zoom speed is not one the camera takes.");
    }
}

} // namespace korvane
