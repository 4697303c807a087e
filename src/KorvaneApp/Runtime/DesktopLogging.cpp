/*
 * Resolves the logging options in one helper that both public functions share, so the folder
 * reported and the logger built follow the same rules. Nothing is cached: each call reads the
 * configuration and the process environment again.
 */
#include "KorvaneApp/Runtime/DesktopLogging.h"

#include "KorvaneApp/Runtime/LibraryMessages.h"
#include "KorvaneHome/config/ConfigStore.h"
#include "KorvaneHome/config/KorvaneHomePaths.h"
#include "KorvaneHome/config/RuntimeConfiguration.h"
#include "KorvaneHome/logging/ResolvedLoggingOptions.h"

namespace korvane {

namespace {

// Keeps the environment beside the options because the logger also takes its name.
struct AppLogging {
    std::optional<ResolvedEnvironment> resolved;
    ResolvedLoggingOptions options;
};

AppLogging appLogging(std::optional<LogLevel> level) {
    std::optional<ResolvedEnvironment> resolved;
    try {
        resolved = ConfigStore(KorvaneHomePaths().configPath()).resolvedEnvironment(std::nullopt);
    } catch (const std::exception&) {
        // Missing, invalid or naming an unknown environment: log without the file's settings.
    }
    LoggingSettings overrides;
    overrides.level = level;
    const auto variables = processEnvironment();
    // When the configuration could not be resolved, the third argument is empty and only the
    // overrides and variables contribute.
    ResolvedLoggingOptions options(overrides,
                                   ResolvedLoggingOptions::Environment(variables.begin(), variables.end()),
                                   resolved ? resolved->logging : std::optional<LoggingSettings>());
    return {std::move(resolved), std::move(options)};
}

} // namespace

std::string resolvedLogDirectory() {
    return appLogging(std::nullopt).options.directory;
}

std::shared_ptr<KorvaneLogger> makeAppLogger(std::optional<LogLevel> level, const std::string& appVersion) {
    auto [resolved, options] = appLogging(level);
    // Takes the resolved level, not the argument, so that with no preferred level the libraries
    // still follow the one the logger uses.
    applyLibraryMessageLevel(options.level);
    return std::make_shared<KorvaneLogger>("desktop", appVersion,
                                           resolved ? std::optional(resolved->name) : std::nullopt, options);
}

} // namespace korvane
