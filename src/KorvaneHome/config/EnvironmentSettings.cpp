#include "KorvaneHome/config/EnvironmentSettings.h"

#include "KorvaneHome/config/URLParts.h"
#include "KorvaneHome/text/WhiteSpace.h"

#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

template <typename T> std::optional<T> over(const std::optional<T>& first, const std::optional<T>& second) {
    return first ? first : second;
}

} // namespace

SftpSettings SftpSettings::merged(const SftpSettings& fallback) const {
    return SftpSettings{over(endpoint, fallback.endpoint), over(username, fallback.username),
                        over(password, fallback.password), over(hostFingerprint, fallback.hostFingerprint)};
}

LoggingSettings LoggingSettings::merged(const LoggingSettings& fallback) const {
    LoggingSettings result{over(level, fallback.level),         over(file, fallback.file),
                           over(directory, fallback.directory), over(maxFileSize, fallback.maxFileSize),
                           over(maxFiles, fallback.maxFiles),   std::nullopt,
                           over(stderr_, fallback.stderr_)};
    std::vector<std::string> combined;
    for (const auto* list : {&fallback.redact, &redact}) {
        if (!*list) {
            continue;
        }
        for (const std::string& name : **list) {
            if (std::find(combined.begin(), combined.end(), name) == combined.end()) {
                combined.push_back(name);
            }
        }
    }
    // An empty join keeps the difference between an empty list and no list at all.
    result.redact = combined.empty() ? over(redact, fallback.redact) : std::optional(std::move(combined));
    return result;
}

namespace {

constexpr const char* nonEmptyString = "must be a non-empty string";
constexpr const char* yamlMapping = "must contain a YAML mapping";

// Validation of one settings mapping, collecting issues under its prefix.
class Checker {
public:
    Checker(const std::vector<YAMLValue::Entry>& entries, std::vector<std::string> prefix,
            std::vector<ConfigIssue>& issues)
        : entries_(entries)
        , prefix_(std::move(prefix))
        , issues_(issues) {}

    // The value under the key, counting a null as absent.
    const YAMLValue* present(const std::string& key) const {
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            if (it->key == key) {
                return it->value.isNull() ? nullptr : &it->value;
            }
        }
        return nullptr;
    }

    void issue(std::string message, const std::vector<std::string>& keys) {
        std::vector<std::string> path = prefix_;
        path.insert(path.end(), keys.begin(), keys.end());
        issues_.push_back(ConfigIssue{std::move(message), std::move(path)});
    }

    std::optional<std::string> nonEmptyText(const std::string& key) {
        const YAMLValue* value = present(key);
        if (!value) {
            return std::nullopt;
        }
        if (const std::string* text = value->stringValue()) {
            std::string_view trimmed = trimWhiteSpaceAndNewlines(*text);
            if (!trimmed.empty()) {
                return std::string(trimmed);
            }
        }
        issue(nonEmptyString, {key});
        return std::nullopt;
    }

    // A non-empty text that parses as a URL, with its parts.
    std::optional<std::pair<std::string, URLParts>> url(const std::string& key) {
        std::optional<std::string> text = nonEmptyText(key);
        if (!text) {
            return std::nullopt;
        }
        std::optional<URLParts> parts = URLParts::parse(*text);
        if (!parts) {
            issue("must be a valid URL", {key});
            return std::nullopt;
        }
        return std::pair{std::move(*text), std::move(*parts)};
    }

    std::optional<std::string> httpURL(const std::string& key) {
        auto found = url(key);
        if (!found) {
            return std::nullopt;
        }
        auto& [text, parts] = *found;
        if (parts.scheme != "http" && parts.scheme != "https") {
            issue("must use HTTP or HTTPS", {key});
            return std::nullopt;
        }
        return text;
    }

    std::optional<std::string> sftpEndpoint(const std::string& key) {
        auto found = url(key);
        if (!found) {
            return std::nullopt;
        }
        auto& [text, parts] = *found;
        if (parts.scheme != "sftp") {
            issue("must use SFTP", {key});
            return std::nullopt;
        }
        if (parts.hasUserInfo || parts.hasQuery || parts.hasFragment ||
            !(parts.path.empty() || parts.path == "/")) {
            issue("must only contain an SFTP host and optional port", {key});
            return std::nullopt;
        }
        return text;
    }

    const std::vector<YAMLValue::Entry>* mapping(const std::string& key) {
        const YAMLValue* value = present(key);
        if (!value) {
            return nullptr;
        }
        if (const YAMLValue::Mapping* mapping = value->mappingValue()) {
            return &mapping->entries;
        }
        issue(yamlMapping, {key});
        return nullptr;
    }

    std::optional<std::int64_t> integer(const std::string& key, std::int64_t min, std::int64_t max) {
        const YAMLValue* value = present(key);
        if (!value) {
            return std::nullopt;
        }
        // Doubles are compared before any conversion, so one far outside the 64-bit range
        // is reported against the bound it breaks rather than converted.
        std::optional<long double> number;
        if (const std::int64_t* i = value->intValue()) {
            number = static_cast<long double>(*i);
        } else if (const double* d = value->doubleValue(); d && std::isfinite(*d) && std::trunc(*d) == *d) {
            number = *d;
        }
        if (!number) {
            issue("must be an integer", {key});
            return std::nullopt;
        }
        if (*number < static_cast<long double>(min)) {
            issue("must be at least " + std::to_string(min), {key});
            return std::nullopt;
        }
        if (*number > static_cast<long double>(max)) {
            issue("must be at most " + std::to_string(max), {key});
            return std::nullopt;
        }
        if (const std::int64_t* i = value->intValue()) {
            return *i;
        }
        return static_cast<std::int64_t>(*value->doubleValue());
    }

    std::optional<bool> boolean(const std::string& key) {
        const YAMLValue* value = present(key);
        if (!value) {
            return std::nullopt;
        }
        if (const bool* b = value->boolValue()) {
            return *b;
        }
        issue("must be true or false", {key});
        return std::nullopt;
    }

    std::optional<LogLevel> level(const std::string& key) {
        const YAMLValue* value = present(key);
        if (!value) {
            return std::nullopt;
        }
        if (const std::string* text = value->stringValue()) {
            if (auto level = LogLevel::named(*text)) {
                return level;
            }
        }
        std::string names;
        for (LogLevel level : LogLevel::allCases()) {
            if (!names.empty()) {
                names += ", ";
            }
            names += level.name();
        }
        issue("must be one of " + names, {key});
        return std::nullopt;
    }

    std::optional<std::vector<std::string>> fieldNames(const std::string& key) {
        const YAMLValue* value = present(key);
        if (!value) {
            return std::nullopt;
        }
        const YAMLValue::Sequence* items = value->sequenceValue();
        if (!items) {
            issue("must be a YAML list of field names", {key});
            return std::nullopt;
        }
        std::vector<std::string> names;
        for (std::size_t index = 0; index < items->size(); ++index) {
            const YAMLValue& item = (*items)[index];
            if (item.isNull()) {
                continue;
            }
            if (const std::string* text = item.stringValue()) {
                std::string_view trimmed = trimWhiteSpaceAndNewlines(*text);
                if (!trimmed.empty()) {
                    names.emplace_back(trimmed);
                    continue;
                }
            }
            issue(nonEmptyString, {key, std::to_string(index)});
        }
        return names;
    }

    Checker nested(const std::vector<YAMLValue::Entry>& entries, const std::string& key) {
        std::vector<std::string> path = prefix_;
        path.push_back(key);
        return Checker(entries, std::move(path), issues_);
    }

private:
    const std::vector<YAMLValue::Entry>& entries_;
    std::vector<std::string> prefix_;
    std::vector<ConfigIssue>& issues_;
};

} // namespace

EnvironmentSettings EnvironmentSettings::fromYAML(const std::vector<YAMLValue::Entry>& entries,
                                                  const std::vector<std::string>& prefix,
                                                  std::vector<ConfigIssue>& issues) {
    Checker check(entries, prefix, issues);
    EnvironmentSettings settings;
    settings.apiHost = check.httpURL("apiHost");
    settings.webHost = check.httpURL("webHost");
    if (const auto* entries = check.mapping("sftp")) {
        Checker sftp = check.nested(*entries, "sftp");
        settings.sftp = SftpSettings{sftp.sftpEndpoint("endpoint"), sftp.nonEmptyText("username"),
                                     sftp.nonEmptyText("password"), sftp.nonEmptyText("hostFingerprint")};
    }
    if (const auto* entries = check.mapping("metadata")) {
        Checker metadata = check.nested(*entries, "metadata");
        settings.metadata = MetadataSettings{metadata.integer("concurrency", 1, 64)};
    }
    if (const auto* entries = check.mapping("logging")) {
        Checker logging = check.nested(*entries, "logging");
        LoggingSettings result;
        result.level = logging.level("level");
        result.file = logging.boolean("file");
        result.directory = logging.nonEmptyText("directory");
        result.maxFileSize = logging.integer("maxFileSize", 65536, 1073741824);
        result.maxFiles = logging.integer("maxFiles", 1, 100);
        result.redact = logging.fieldNames("redact");
        result.stderr_ = logging.boolean("stderr");
        settings.logging = std::move(result);
    }
    return settings;
}

} // namespace korvane
