/*
 * Joins a camera's maker and model into one name, after trimming both, so that a blank one counts
 * as missing.
 */
#include "KorvaneCore/photo/CameraName.h"

#include "Text/Text.h"

#include <string_view>

namespace korvane {

std::optional<std::string> composeCameraName(const std::optional<std::string>& make,
                                             const std::optional<std::string>& model) {
    const std::string maker(Text::trimmingSpacesAndTabs(make.value_or("")));
    const std::string name(Text::trimmingSpacesAndTabs(model.value_or("")));
    if (name.empty()) {
        return maker.empty() ? std::nullopt : std::optional(maker);
    }
    if (maker.empty()) {
        return name;
    }
    const std::string lowerName = Text::lowercased(name);
    if (lowerName.starts_with(Text::lowercased(maker))) {
        return name;
    }
    // "ACME CORPORATION" with "Acme X100" gives "Acme X100". The maker is trimmed and not empty
    // here, so neither is its first word, which would otherwise match every model.
    const std::string_view firstWord = std::string_view(maker).substr(0, maker.find(' '));
    if (lowerName.starts_with(Text::lowercased(firstWord))) {
        return name;
    }
    return maker + " " + name;
}

} // namespace korvane
