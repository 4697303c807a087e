#include "KorvaneHome/config/KorvaneConfig.h"

#include "KorvaneHome/config/KorvaneHomePaths.h"

namespace korvane {

namespace {

constexpr const char* badEnvironmentName =
    "must start with a letter or digit and contain only letters, digits, dots, dashes, or underscores";
constexpr const char* yamlMapping = "must contain a YAML mapping";

const YAMLValue* lastEntry(const YAMLValue::Mapping& mapping, std::string_view key) {
    const YAMLValue* value = mapping.value(key);
    return value && !value->isNull() ? value : nullptr;
}

template <typename T> std::optional<T> over(const std::optional<T>& first, const std::optional<T>& second) {
    return first ? first : second;
}

} // namespace

KorvaneConfig KorvaneConfig::fromYAML(const YAMLValue& document, std::vector<ConfigIssue>& issues) {
    KorvaneConfig config;
    if (document.isNull()) {
        return config;
    }
    const YAMLValue::Mapping* top = document.mappingValue();
    if (!top) {
        issues.push_back(ConfigIssue{yamlMapping, {}});
        return config;
    }
    config.base = EnvironmentSettings::fromYAML(top->entries, {}, issues);

    if (const YAMLValue* current = lastEntry(*top, "current")) {
        if (const std::string* name = current->stringValue()) {
            if (KorvaneEnvironmentName::isValid(*name)) {
                config.current = *name;
            } else {
                issues.push_back(ConfigIssue{badEnvironmentName, {"current"}});
            }
        } else {
            issues.push_back(ConfigIssue{"must be a non-empty string", {"current"}});
        }
    }

    if (const YAMLValue* environments = lastEntry(*top, "environments")) {
        const YAMLValue::Mapping* named = environments->mappingValue();
        if (!named) {
            issues.push_back(ConfigIssue{yamlMapping, {"environments"}});
            return config;
        }
        for (const YAMLValue::Entry& entry : named->entries) {
            if (entry.key == KorvaneEnvironmentName::defaultName) {
                issues.push_back(ConfigIssue{"\"default\" is reserved for the top-level settings",
                                             {"environments", "default"}});
            } else if (!KorvaneEnvironmentName::isValid(entry.key)) {
                issues.push_back(ConfigIssue{badEnvironmentName, {"environments", entry.key}});
            } else if (const YAMLValue::Mapping* settings = entry.value.mappingValue()) {
                config.environments.push_back(Environment{
                    entry.key,
                    EnvironmentSettings::fromYAML(settings->entries, {"environments", entry.key}, issues)});
            } else {
                issues.push_back(ConfigIssue{yamlMapping, {"environments", entry.key}});
            }
        }
    }
    return config;
}

std::vector<std::string> KorvaneConfig::environmentNames() const {
    std::vector<std::string> names{std::string(KorvaneEnvironmentName::defaultName)};
    for (const Environment& environment : environments) {
        names.push_back(environment.name);
    }
    return names;
}

const EnvironmentSettings* KorvaneConfig::environment(std::string_view named) const {
    for (const Environment& environment : environments) {
        if (environment.name == named) {
            return &environment.settings;
        }
    }
    return nullptr;
}

ResolvedEnvironment KorvaneConfig::resolve(std::optional<std::string_view> requested,
                                           const std::string& path) const {
    std::string name = requested ? std::string(*requested)
                       : current ? *current
                                 : std::string(KorvaneEnvironmentName::defaultName);
    if (name == KorvaneEnvironmentName::defaultName) {
        return ResolvedEnvironment{name, base.apiHost, base.webHost, base.sftp, base.metadata, base.logging};
    }
    const EnvironmentSettings* settings = environment(name);
    if (!settings) {
        std::string names;
        for (const std::string& known : environmentNames()) {
            if (!names.empty()) {
                names += ", ";
            }
            names += known;
        }
        throw ConfigError(
            "Unknown environment \"" + name + "\" in " + path + "; available environments: " + names, path);
    }
    ResolvedEnvironment resolved{name,
                                 over(settings->apiHost, base.apiHost),
                                 over(settings->webHost, base.webHost),
                                 std::nullopt,
                                 std::nullopt,
                                 std::nullopt};
    if (settings->sftp && base.sftp) {
        resolved.sftp = settings->sftp->merged(*base.sftp);
    } else {
        resolved.sftp = over(settings->sftp, base.sftp);
    }
    if (settings->metadata && base.metadata) {
        resolved.metadata =
            MetadataSettings{over(settings->metadata->concurrency, base.metadata->concurrency)};
    } else {
        resolved.metadata = over(settings->metadata, base.metadata);
    }
    if (settings->logging && base.logging) {
        resolved.logging = settings->logging->merged(*base.logging);
    } else {
        resolved.logging = over(settings->logging, base.logging);
    }
    return resolved;
}

KorvaneConfig validateConfig(const YAMLValue& document, const std::string& path) {
    std::vector<ConfigIssue> issues;
    KorvaneConfig config = KorvaneConfig::fromYAML(document, issues);
    if (issues.empty()) {
        return config;
    }
    std::string message = "Config at " + path + " is invalid:";
    for (const ConfigIssue& issue : issues) {
        message += "\n\u2716 " + issue.message;
        if (!issue.path.empty()) {
            message += "\n  \u2192 at ";
            for (std::size_t i = 0; i < issue.path.size(); ++i) {
                message += (i ? "." : "") + issue.path[i];
            }
        }
    }
    throw ConfigError(std::move(message), path);
}

} // namespace korvane
