/*
 * Decides what the text rows may show and send, apart from any widget: a text is edited first,
 * then checked, and only then may be saved or used to create a folder.
 */
#include "KorvaneApp/CameraScreen/CameraTextRowRules.h"

#include "KorvaneApp/Camera/CameraRequestValidation.h"
#include "Text/Text.h"

#include <algorithm>

namespace korvane {

std::string CameraTextRowRules::edited(const std::string& text) const {
    return transform ? transform(text) : text;
}

std::optional<std::string> CameraTextRowRules::problem(const std::string& text) const {
    // The camera's own text passes even where validate would refuse it.
    if (text == value || !validate) {
        return std::nullopt;
    }
    return validate(text);
}

bool CameraTextRowRules::canSave(const std::string& text) const {
    return text != value && !problem(text);
}

namespace CameraFolderName {

bool acceptable(const std::string& name) {
    return isValidNewDirectoryName(name);
}

std::string edited(const std::string& text) {
    // Cut after upper-casing, so that the limit of five holds for the final text.
    return std::string(Text::graphemePrefix(Text::uppercased(text), 5));
}

bool canCreate(const std::string& name, bool pending) {
    return acceptable(name) && !pending;
}

std::optional<std::string> doneText(const std::optional<std::string>& created, const std::string& name) {
    // An empty created name gives no confirmation, nor does a typed name that breaks the rule.
    if (!created || created->empty() || !acceptable(name)) {
        return std::nullopt;
    }
    return "Created " + *created;
}

} // namespace CameraFolderName

} // namespace korvane
