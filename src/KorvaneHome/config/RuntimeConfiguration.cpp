#include "KorvaneHome/config/RuntimeConfiguration.h"

#include "KorvaneHome/config/ConfigStore.h"
#include "KorvaneHome/config/URLParts.h"

extern char** environ;

namespace korvane {

const RuntimeConfiguration::Defaults& RuntimeConfiguration::Defaults::production() {
    // The API and web hosts are settings of the build.
    static const Defaults defaults{KORVANE_PRODUCTION_API_BASE, KORVANE_PRODUCTION_WEB_BASE,
                                   "sftp://upload.korvane.com:23168"};
    return defaults;
}

const RuntimeConfiguration::Defaults& RuntimeConfiguration::Defaults::development() {
    // An address rather than "localhost", so that a name resolving to ::1 first cannot send
    // the client to a port nothing listens on.
    static const Defaults defaults{"http://127.0.0.1:23164", "http://127.0.0.1:3407",
                                   "sftp://127.0.0.1:23168"};
    return defaults;
}

namespace {

const std::string* variable(const std::map<std::string, std::string>& environment, const char* name) {
    auto found = environment.find(name);
    return found == environment.end() ? nullptr : &found->second;
}

} // namespace

RuntimeConfiguration RuntimeConfiguration::load(const std::string& configPath,
                                                std::optional<std::string_view> environmentName,
                                                const Defaults& defaults,
                                                const std::map<std::string, std::string>& environment) {
    ResolvedEnvironment resolved = ConfigStore(configPath).read().config.resolve(environmentName, configPath);

    RuntimeConfiguration runtime;
    runtime.environmentName = resolved.name;

    std::string endpoint = defaults.sftpEndpoint;
    if (const std::string* value = variable(environment, "KORVANE_SFTP_ENDPOINT")) {
        endpoint = *value;
    } else if (resolved.sftp && resolved.sftp->endpoint) {
        endpoint = *resolved.sftp->endpoint;
    }
    runtime.sftpEndpoint = normalizeSftpEndpoint(endpoint, configPath);
    runtime.sftp = resolved.sftp.value_or(SftpSettings{});
    runtime.sftp.endpoint = runtime.sftpEndpoint;

    const std::string* api = variable(environment, "KORVANE_API_HOST");
    runtime.apiHost = trimTrailingSlashes(api ? *api : resolved.apiHost.value_or(defaults.apiHost));
    const std::string* web = variable(environment, "KORVANE_WEB_HOST");
    runtime.webHost = trimTrailingSlashes(web ? *web : resolved.webHost.value_or(defaults.webHost));

    runtime.metadata = resolved.metadata.value_or(MetadataSettings{});
    runtime.logging = resolved.logging;
    return runtime;
}

std::string RuntimeConfiguration::normalizeSftpEndpoint(std::string_view value,
                                                        const std::string& configPath) {
    std::optional<URLParts> parts = URLParts::parse(value);
    if (!parts || parts->scheme != "sftp" || parts->host.empty() || parts->hasUserInfo || parts->hasQuery ||
        parts->hasFragment || !(parts->path.empty() || parts->path == "/")) {
        throw ConfigError("KORVANE_SFTP_ENDPOINT must contain only an SFTP host and optional port",
                          configPath);
    }
    return "sftp://" + parts->host + ":" + std::to_string(parts->port.value_or(22));
}

std::string RuntimeConfiguration::trimTrailingSlashes(std::string_view text) {
    while (!text.empty() && text.back() == '/') {
        text.remove_suffix(1);
    }
    return std::string(text);
}

std::optional<std::pair<std::string, std::int64_t>>
RuntimeConfiguration::sftpHostAndPort(std::string_view endpoint) {
    std::optional<URLParts> parts = URLParts::parse(endpoint);
    // A URL of a scheme that needs no host can come back without one; there is nothing to
    // connect to then.
    if (!parts || parts->host.empty()) {
        return std::nullopt;
    }
    std::string host = parts->host;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    return std::pair{std::move(host), parts->port.value_or(22)};
}

std::map<std::string, std::string> processEnvironment() {
    std::map<std::string, std::string> variables;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        std::size_t equals = text.find('=');
        if (equals != std::string_view::npos) {
            variables.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
        }
    }
    return variables;
}

} // namespace korvane
