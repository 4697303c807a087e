#pragma once

#include <functional>

class QObject;

namespace korvane::Desktop {

// The desktop's light or dark preference: the freedesktop appearance setting
// "color-scheme" (0 no preference, 1 prefer dark, 2 prefer light).
enum class ColorScheme { noPreference, dark, light };

// The value of the setting as the settings portal sends it; anything else is no preference.
ColorScheme colorSchemeFromSetting(unsigned value);

// Follows the setting through the settings portal (org.freedesktop.portal.Settings on the
// session bus): `onScheme` hears the portal's first answer, `noPreference` when no portal
// answers, and every change the portal announces afterwards. It runs on the thread of the
// Qt event loop and ends with `owner`.
void watchColorScheme(QObject* owner, std::function<void(ColorScheme)> onScheme);

} // namespace korvane::Desktop
