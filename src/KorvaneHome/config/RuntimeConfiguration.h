#pragma once

#include "KorvaneHome/config/EnvironmentSettings.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace korvane {

// The endpoints and settings one run uses, resolved once at start-up from the environment
// variables, then config.yml, then the built-in endpoints.
struct RuntimeConfiguration {
    // A built-in set of endpoints: scheme, "://", host and an optional port, nothing more.
    struct Defaults {
        std::string apiHost;
        std::string webHost;
        std::string sftpEndpoint;

        static const Defaults& production();
        static const Defaults& development();

        bool operator==(const Defaults&) const = default;
    };

    std::string environmentName;
    std::string apiHost;      // no trailing "/"
    std::string webHost;      // no trailing "/"
    std::string sftpEndpoint; // "sftp://host:port"
    SftpSettings sftp;        // its endpoint is always sftpEndpoint
    MetadataSettings metadata;
    std::optional<LoggingSettings> logging;

    // KORVANE_API_HOST, KORVANE_WEB_HOST and KORVANE_SFTP_ENDPOINT win over the file, which
    // wins over `defaults`. Throws ConfigError.
    static RuntimeConfiguration load(const std::string& configPath,
                                     std::optional<std::string_view> environmentName,
                                     const Defaults& defaults,
                                     const std::map<std::string, std::string>& environment);

    // "sftp://" + lower-case host + ":" + port (22 when none). Throws ConfigError.
    static std::string normalizeSftpEndpoint(std::string_view value, const std::string& configPath);
    static std::string trimTrailingSlashes(std::string_view text);
    // The host (an IPv6 literal without brackets) and port (22 when none) to connect to.
    static std::optional<std::pair<std::string, std::int64_t>> sftpHostAndPort(std::string_view endpoint);

    bool operator==(const RuntimeConfiguration&) const = default;
};

// The process environment as a map from variable name to value.
std::map<std::string, std::string> processEnvironment();

} // namespace korvane
