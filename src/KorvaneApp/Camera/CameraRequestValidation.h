#pragma once

#include "KorvaneApp/Camera/CameraSettingsTypes.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What the connect page asks for: an address, how to reach it, the CCAPI credentials set on the
// camera, and whether to save the connection once it works.
struct CameraConnectRequest {
    std::string host;
    int port = 443;
    bool useTLS = true;
    std::optional<std::string> username;
    std::optional<std::string> password;
    bool remember = false;

    bool operator==(const CameraConnectRequest&) const = default;
};

// The checks run on what the user typed or picked before anything goes to the camera. Each throws
// CameraServiceError of kind `invalidRequest` with the sentence of the first rule broken; lengths
// count characters as the user sees them (extended grapheme clusters).

// The request with its host trimmed of white space and line breaks: a host of 1 to 253
// characters, a port from 1 to 65535, a user name of at most 128 and a password of at most 256.
CameraConnectRequest validateConnectRequest(CameraConnectRequest request);

// A setting key of 1 to 80 characters: lower-case segments of letters, digits and underscores
// joined by single slashes.
void validateCameraSettingPath(const std::string& key);

// At least one format, each quality of 1 to 32 lower-case letters, digits and underscores.
void validateImageQuality(const std::map<CameraQualityFormat, std::string>& quality);

// A text setting's value: at most 64 characters; a file-name part must also be one the part
// accepts, and its refusal says what the part takes.
void validateControlText(const CameraControlText& target, const std::string& value);

// The name of a folder to create: five of A–Z, 0–9 and _, or empty (the camera's own name). A
// refusal says `newDirectoryNameRule`.
inline constexpr const char* newDirectoryNameRule = "5 of A\u2013Z, 0\u20139, _ \u2014 or empty";
bool isValidNewDirectoryName(const std::string& name);
void validateNewDirectoryName(const std::string& name);

// A card name as the camera lists it: 1 to 32 characters (the camera judges whether it has it).
void validateCardName(const std::string& card);

// A card directory identifier of 1 to 64 characters: one segment or two joined by one slash, no
// segment empty. Callers refuse with `cameraMessages::folderNotOnCamera`.
bool isValidDirectoryId(const std::string& id);

// From 1 to 200 content identifiers, each of 1 to 1024 characters.
void validateFilesToSave(const std::vector<std::string>& contentIds);

// 0, 90, 180 or 270, returned as given.
int validateRotation(int degrees);

// A latitude within ±90, a longitude within ±180 and, when given, an altitude from -10000 to
// 100000 (bounds included; a value that is not a number fails). Returns the altitude.
std::optional<double> validateLocation(std::optional<double> altitude, double latitude, double longitude);

// A description of 1 to 1024 characters without "<" or ">".
void validateDescription(const std::string& description);

// The editor's hint for a description: empty once trimmed, or holding "<" or ">"; none when
// neither. It sets no upper length (the write checks that).
std::optional<std::string> descriptionProblem(const std::string& description);

// A point of the live-view picture: neither coordinate negative (the camera judges the rest).
void validateLiveViewPoint(int x, int y);

// A focus drive step, or a power-zoom drive ("wide", "tele", "stop"), of 1 to 64 characters.
void validateFocusDrive(const std::string& value);

// A zoom position from 0 to 1000.
void validateZoomPosition(int position);

// A power-zoom speed of 1 to 16 characters with a level from 0 to 100.
void validatePowerZoomSetting(const std::string& speed, int level);

} // namespace korvane
