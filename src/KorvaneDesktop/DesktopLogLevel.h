#pragma once

#include "KorvaneHome/config/LogLevel.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The log levels as the settings offer them, with the words of the log-level menu. The stored
// names are those of LogLevel, so the two convert by name.
enum class DesktopLogLevel { trace, debug, info, warn, error, fatal, silent };

inline constexpr std::array<DesktopLogLevel, 7> allDesktopLogLevels = {
    DesktopLogLevel::trace, DesktopLogLevel::debug, DesktopLogLevel::info,  DesktopLogLevel::warn,
    DesktopLogLevel::error, DesktopLogLevel::fatal, DesktopLogLevel::silent};

std::string_view storedName(DesktopLogLevel level);
std::string_view label(DesktopLogLevel level);
std::optional<DesktopLogLevel> desktopLogLevelNamed(std::string_view name);
LogLevel logLevel(DesktopLogLevel level);
DesktopLogLevel desktopLogLevel(LogLevel level);

// logging.json holds {"level": name}; anything else there is no preference.
std::optional<DesktopLogLevel> readLoggingPreference(const std::string& path);
void writeLoggingPreference(const std::string& path, DesktopLogLevel level);

} // namespace korvane
