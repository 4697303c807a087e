#pragma once

#include "KorvaneHome/config/EnvironmentSettings.h"
#include "KorvaneHome/config/LogLevel.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The complete logging options of one run, every field decided.
struct ResolvedLoggingOptions {
    using Environment = std::map<std::string, std::string, std::less<>>;

    LogLevel level = LogLevel::info;
    bool file = true;
    std::string directory = defaultDirectory();
    std::int64_t maxFileSize = 10485760;
    std::int64_t maxFiles = 3;
    std::vector<std::string> redact;
    // `stderr` is a macro of the C library, hence the underscore.
    bool stderr_ = false;

    ResolvedLoggingOptions() = default;
    // Each field from the overrides, else the environment variables, else the configuration,
    // else the default; `redact` is the configuration's list followed by the overrides'.
    ResolvedLoggingOptions(const LoggingSettings& overrides, const Environment& environment,
                           const std::optional<LoggingSettings>& configuration);

    static ResolvedLoggingOptions defaults() { return {}; }
    // The folder logs inside the default home state folder.
    static std::string defaultDirectory();

    bool operator==(const ResolvedLoggingOptions&) const = default;
};

// The settings that the KORVANE_LOG_* and KORVANE_DEBUG variables give; values outside the
// accepted ones count as unset.
LoggingSettings loggingSettingsFromEnvironment(const ResolvedLoggingOptions::Environment& environment);

// A whole decimal number above 0 (one leading sign allowed, spaces and tabs trimmed), or none.
std::optional<std::int64_t> parsePositiveInteger(std::optional<std::string_view> text);

} // namespace korvane
