/*
 * Stores the appearance preference as a single JSON string and reads it back, falling back to
 * `system` when there is no readable, known name.
 */
#include "KorvaneDesktop/AppearancePreference.h"

#include "KorvaneDesktop/DesktopJSONFile.h"

namespace korvane {

std::string_view storedName(AppearancePreference preference) {
    switch (preference) {
    case AppearancePreference::light:
        return "light";
    case AppearancePreference::dark:
        return "dark";
    // `system` shares the final return, which also covers a value outside the enumeration.
    case AppearancePreference::system:
        break;
    }
    return "system";
}

std::optional<AppearancePreference> appearancePreferenceNamed(std::string_view name) {
    // Searching through `storedName` keeps reading and writing in step, but a new preference must
    // also join this list to be read back.
    for (auto preference :
         {AppearancePreference::system, AppearancePreference::light, AppearancePreference::dark}) {
        if (storedName(preference) == name) {
            return preference;
        }
    }
    return std::nullopt;
}

AppearancePreference readAppearancePreference(const std::string& path) {
    auto value = readJSONFile(path);
    // `name` points into `value`, which therefore has to stay alive until the lookup is done.
    const std::string* name = value ? value->stringValue() : nullptr;
    return name ? appearancePreferenceNamed(*name).value_or(AppearancePreference::system)
                : AppearancePreference::system;
}

void writeAppearancePreference(const std::string& path, AppearancePreference preference) {
    writeJSONFile(OrderedJSON(std::string(storedName(preference))), path);
}

} // namespace korvane
