#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The window appearance the user chose: follow the system, always light, always dark.
enum class AppearancePreference { system, light, dark };

std::string_view storedName(AppearancePreference preference);
std::optional<AppearancePreference> appearancePreferenceNamed(std::string_view name);

// appearance.json holds one JSON string; anything else there reads as `system`.
AppearancePreference readAppearancePreference(const std::string& path);
void writeAppearancePreference(const std::string& path, AppearancePreference preference);

} // namespace korvane
