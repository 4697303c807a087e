#pragma once

#include <functional>
#include <optional>
#include <string>

namespace korvane {

// The controls page's row of a text the camera has: the camera's own value is never flagged, and
// "Save" waits for a changed text without a problem.
struct CameraTextRowRules {
    std::string value; // the camera's text
    std::function<std::string(const std::string&)> transform;
    std::function<std::optional<std::string>(const std::string&)> validate;

    // The text after an edit: through `transform` when there is one.
    std::string edited(const std::string& text) const;
    std::optional<std::string> problem(const std::string& text) const;
    bool canSave(const std::string& text) const;
    // "Clear" is offered when the owner can clear the text and the camera has one.
    bool showsClear(bool owner) const { return owner && !value.empty(); }
};

// The row of a new folder on the card: five of A–Z, 0–9 and _, or nothing for the camera's own
// name (`newDirectoryNameRule` says so). Typing upper-cases the text and keeps its first five
// characters.
namespace CameraFolderName {
bool acceptable(const std::string& name);
std::string edited(const std::string& text);
bool canCreate(const std::string& name, bool pending);
// "Created ABCDE" under the field while the name typed is acceptable and a folder was made.
std::optional<std::string> doneText(const std::optional<std::string>& created, const std::string& name);
} // namespace CameraFolderName

} // namespace korvane
