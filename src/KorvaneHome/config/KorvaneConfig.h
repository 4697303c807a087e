#pragma once

#include "KorvaneHome/config/ConfigError.h"
#include "KorvaneHome/config/EnvironmentSettings.h"
#include "KorvaneHome/config/YAMLValue.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One environment after its settings were merged over the top level.
struct ResolvedEnvironment {
    std::string name;
    std::optional<std::string> apiHost;
    std::optional<std::string> webHost;
    std::optional<SftpSettings> sftp;
    std::optional<MetadataSettings> metadata;
    std::optional<LoggingSettings> logging;

    bool operator==(const ResolvedEnvironment&) const = default;
};

// The whole of config.yml: the top-level settings (the environment "default"), the chosen
// environment and the named environments in file order.
struct KorvaneConfig {
    struct Environment {
        std::string name;
        EnvironmentSettings settings;

        bool operator==(const Environment&) const = default;
    };

    EnvironmentSettings base;
    std::optional<std::string> current;
    std::vector<Environment> environments;

    // Never fails by itself: every finding is appended to `issues`.
    static KorvaneConfig fromYAML(const YAMLValue& document, std::vector<ConfigIssue>& issues);

    // The requested name, else `current`, else "default", merged over the top level.
    // Throws ConfigError for a name the file does not define; `path` only serves the message.
    ResolvedEnvironment resolve(std::optional<std::string_view> name, const std::string& path) const;

    // "default", then the named environments in file order.
    std::vector<std::string> environmentNames() const;

    // The first environment with exactly this name, or null.
    const EnvironmentSettings* environment(std::string_view named) const;

    bool operator==(const KorvaneConfig&) const = default;
};

// The configuration of the parsed document, or ConfigError listing every issue found.
KorvaneConfig validateConfig(const YAMLValue& document, const std::string& path);

} // namespace korvane
