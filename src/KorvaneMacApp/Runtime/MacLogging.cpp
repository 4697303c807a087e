/*
 * Gathers what the application's logger needs: the process environment as a map, the configured
 * environment from the config file, and the caller's level. A config file that cannot be resolved
 * does not stop the logger from being made.
 */
#include "KorvaneMacApp/Runtime/MacLogging.h"

#include "KorvaneHome/ConfigStore.h"
#include "KorvaneHome/KorvaneHomePaths.h"

#include <unistd.h>

extern char** environ;

namespace korvane {

ResolvedLoggingOptions::Environment processEnvironment() {
    ResolvedLoggingOptions::Environment environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        // Splits at the first equals sign, so "A=b=c" gives the name "A" and the value "b=c"; an
        // entry without one is skipped.
        std::size_t equals = text.find('=');
        if (equals == std::string_view::npos)
            continue;
        environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return environment;
}

std::shared_ptr<KorvaneLogger> makeAppLogger(std::optional<LogLevel> level, const std::string& appVersion) {
    std::optional<ResolvedEnvironment> resolved;
    try {
        resolved = ConfigStore(KorvaneHomePaths().configPath()).resolvedEnvironment(std::nullopt);
    } catch (const std::exception&) {
        // Missing, invalid or naming an unknown environment: log without the file's settings.
    }
    LoggingSettings overrides;
    // The level is the one override set here; it may be empty.
    overrides.level = level;
    ResolvedLoggingOptions options(overrides, processEnvironment(),
                                   resolved ? resolved->logging : std::optional<LoggingSettings>());
    return std::make_shared<KorvaneLogger>("desktop", appVersion,
                                           resolved ? std::optional(resolved->name) : std::nullopt, options);
}

} // namespace korvane
