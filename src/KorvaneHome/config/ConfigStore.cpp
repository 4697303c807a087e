#include "KorvaneHome/config/ConfigStore.h"

#include "KorvaneHome/config/KorvaneHomePaths.h"
#include "KorvaneHome/config/YAMLDocumentEditor.h"
#include "KorvaneHome/files/AtomicFile.h"
#include "KorvaneHome/files/POSIX.h"
#include "Text/Text.h"

#include <regex>

namespace korvane {

namespace {

// Written by hand or by the command-line tool, a few environments long; anything near this
// size is not a configuration.
constexpr std::size_t maximumFileSize = 4 * 1024 * 1024;

// Whether some line of the text still gives a "password" key a value other than the mask: a
// repeated key, a commented-out line or a form the line editor does not know leaves one behind
// even when the text reads back as the redacted document.
bool showsPassword(std::string_view text, std::string_view mask) {
    static const std::regex key(R"re((?:^|[\s{,])["']?password["']?[ \t]*:(?:[ \t]+|$)(.*))re");
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string line(text.substr(start, end - start));
        std::smatch match;
        if (std::regex_search(line, match, key)) {
            std::string value = match[1].str();
            if (const auto comment = value.find(" #"); comment != std::string::npos) {
                value.erase(comment);
            }
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) {
                value.pop_back();
            }
            if (value != mask) {
                return true;
            }
        }
        start = end + 1;
    }
    return false;
}

using Path = std::vector<std::string>;

Path environmentPrefix(std::string_view environment) {
    if (environment == KorvaneEnvironmentName::defaultName) {
        return {};
    }
    return {"environments", std::string(environment)};
}

Path joined(Path prefix, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        prefix.emplace_back(key);
    }
    return prefix;
}

// Whether `read` holds what a full rewrite of `expected` can give back. The rewrite writes a
// number in its shortest text, so 2.0 comes back as the integer 2 and NaN, which equals
// nothing, as another NaN: numbers count as the same when their text is, which is all the
// settings look at. Every other value must come back exactly.
bool sameAfterRewrite(const YAMLValue& read, const YAMLValue& expected) {
    auto isNumber = [](const YAMLValue& value) {
        return value.kind() == YAMLValue::Kind::int_ || value.kind() == YAMLValue::Kind::double_;
    };
    if (isNumber(read) && isNumber(expected)) {
        return YAMLValue::renderScalar(read) == YAMLValue::renderScalar(expected);
    }
    if (const YAMLValue::Sequence* items = read.sequenceValue()) {
        const YAMLValue::Sequence* expectedItems = expected.sequenceValue();
        if (!expectedItems || items->size() != expectedItems->size()) {
            return false;
        }
        for (std::size_t i = 0; i < items->size(); ++i) {
            if (!sameAfterRewrite((*items)[i], (*expectedItems)[i])) {
                return false;
            }
        }
        return true;
    }
    if (const YAMLValue::Mapping* mapping = read.mappingValue()) {
        const YAMLValue::Mapping* expectedMapping = expected.mappingValue();
        if (!expectedMapping || mapping->entries.size() != expectedMapping->entries.size()) {
            return false;
        }
        for (std::size_t i = 0; i < mapping->entries.size(); ++i) {
            const YAMLValue::Entry& entry = mapping->entries[i];
            const YAMLValue::Entry& expectedEntry = expectedMapping->entries[i];
            if (entry.key != expectedEntry.key || !sameAfterRewrite(entry.value, expectedEntry.value)) {
                return false;
            }
        }
        return true;
    }
    return read == expected;
}

} // namespace

ConfigStore::Document ConfigStore::read() const {
    std::optional<POSIX::Bytes> data;
    try {
        data = POSIX::readFileIfExists(path, maximumFileSize);
    } catch (const Error&) {
        throw ConfigError("Unable to read config at " + path, path);
    }
    Document document;
    document.exists = data.has_value();
    if (data) {
        document.contents =
            Text::repairedUTF8(std::string_view(reinterpret_cast<const char*>(data->data()), data->size()));
    }
    try {
        document.value = YAMLValue::parse(document.contents);
    } catch (const YAMLValue::ParseError&) {
        throw ConfigError("Config at " + path + " contains invalid YAML", path);
    }
    document.config = validateConfig(document.value, path);
    return document;
}

KorvaneConfig ConfigStore::load() const {
    return read().config;
}

ResolvedEnvironment ConfigStore::resolvedEnvironment(std::optional<std::string_view> name) const {
    return read().config.resolve(name, path);
}

std::vector<EnvironmentSummary> ConfigStore::listEnvironments() const {
    KorvaneConfig config = read().config;
    std::string current = config.current.value_or(std::string(KorvaneEnvironmentName::defaultName));
    // Each environment's hosts over the top level's, as resolving it by name gives them; looking
    // every name up again would cost time quadratic in the number of environments.
    std::vector<EnvironmentSummary> rows{EnvironmentSummary{std::string(KorvaneEnvironmentName::defaultName),
                                                            config.base.apiHost, config.base.webHost,
                                                            current == KorvaneEnvironmentName::defaultName}};
    for (const KorvaneConfig::Environment& environment : config.environments) {
        const EnvironmentSettings& settings = environment.settings;
        rows.push_back(EnvironmentSummary{
            environment.name, settings.apiHost ? settings.apiHost : config.base.apiHost,
            settings.webHost ? settings.webHost : config.base.webHost, environment.name == current});
    }
    return rows;
}

ConfigStore::View ConfigStore::view() const {
    Document document = read();
    std::vector<Path> passwords;
    if (document.config.base.sftp && document.config.base.sftp->password) {
        passwords.push_back({"sftp", "password"});
    }
    for (const KorvaneConfig::Environment& environment : document.config.environments) {
        if (environment.settings.sftp && environment.settings.sftp->password) {
            passwords.push_back({"environments", environment.name, "sftp", "password"});
        }
    }
    if (passwords.empty() || document.contents.empty()) {
        return View{document.contents, document.exists, path};
    }

    const std::string redacted = "[REDACTED]";
    YAMLValue copy = document.value;
    for (const Path& password : passwords) {
        copy.setValue(password, YAMLValue::string(redacted));
    }
    const std::string scalar = YAMLValue::isPlainSafe(redacted) ? redacted : YAMLValue::quoted(redacted);
    YAMLDocumentEditor editor(document.contents);
    bool failed = false;
    for (const Path& password : passwords) {
        try {
            editor.set(password, scalar);
        } catch (const YAMLDocumentEditor::Failure&) {
            failed = true;
        }
    }
    // The editor only knows a subset of YAML and may replace the first line of a password
    // whose value goes on further down: show its text only when it reads back as exactly the
    // redacted document, so that no part of a password is ever shown.
    if (!failed) {
        std::string edited = editor.text();
        try {
            if (YAMLValue::parse(edited) == copy && !showsPassword(edited, scalar)) {
                return View{std::move(edited), document.exists, path};
            }
        } catch (const YAMLValue::ParseError&) {
        }
    }
    return View{YAMLValue::renderDocument(copy), document.exists, path};
}

void ConfigStore::checkPrivatePermissions() const {
    POSIX::Mode mode = 0;
    try {
        mode = POSIX::fileStatus(path, true).mode;
    } catch (const Error&) {
        return;
    }
    if ((mode & 077) != 0) {
        throw ConfigError(
            "Config " + path +
                " contains an SFTP password and must not be accessible by group or others; run chmod 600 " +
                path,
            path);
    }
}

void ConfigStore::requireEnvironment(std::string_view name, const KorvaneConfig& config) const {
    if (name != KorvaneEnvironmentName::defaultName) {
        config.resolve(name, path); // throws the "Unknown environment" failure
    }
}

void ConfigStore::applyEdits(const Document& document, const std::vector<Edit>& edits) const {
    YAMLValue expected = document.value.isNull() ? YAMLValue::mapping({}) : document.value;
    for (const Edit& edit : edits) {
        expected.setValue(edit.path, edit.value);
    }

    std::optional<std::string> text;
    try {
        YAMLDocumentEditor editor(document.contents);
        for (const Edit& edit : edits) {
            editor.set(edit.path, YAMLValue::renderScalar(edit.value));
        }
        std::string edited = editor.text();
        // The editor only knows a subset of YAML: keep its text only when it reads back as
        // exactly the document we mean to write.
        if (YAMLValue::parse(edited) == expected) {
            text = std::move(edited);
        }
    } catch (const YAMLDocumentEditor::Failure&) {
    } catch (const YAMLValue::ParseError&) {
    }
    const std::string failure = "Unable to write config at " + path;
    if (!text) {
        text = YAMLValue::renderDocument(expected);
        // Some documents have no text that reads back as them (bytes that are not UTF-8, a
        // key too long for a reader to take without the explicit form). Writing one anyway
        // would leave a file that no longer parses or holds other settings than the caller's.
        bool readsBack = false;
        try {
            readsBack = sameAfterRewrite(YAMLValue::parse(*text), expected);
        } catch (const YAMLValue::ParseError&) {
        }
        if (!readsBack) {
            throw ConfigError(failure, path);
        }
    }

    try {
        AtomicFile::write(*text, path);
    } catch (const Error&) {
        throw ConfigError(failure, path);
    }
}

KorvaneConfig ConfigStore::selectEnvironment(std::string_view name) const {
    Document document = read();
    requireEnvironment(name, document.config);
    applyEdits(document, {Edit{{"current"}, YAMLValue::string(std::string(name))}});
    return load();
}

KorvaneConfig ConfigStore::saveSftpCredentials(std::string_view endpoint, std::string_view username,
                                               std::string_view password,
                                               std::optional<std::string_view> hostFingerprint,
                                               std::string_view environment) const {
    Document document = read();
    requireEnvironment(environment, document.config);
    const Path prefix = environmentPrefix(environment);
    std::vector<Edit> edits{
        {joined(prefix, {"sftp", "endpoint"}), YAMLValue::string(std::string(endpoint))},
        {joined(prefix, {"sftp", "username"}), YAMLValue::string(std::string(username))},
        {joined(prefix, {"sftp", "password"}), YAMLValue::string(std::string(password))},
    };
    if (hostFingerprint && !hostFingerprint->empty()) {
        edits.push_back(
            {joined(prefix, {"sftp", "hostFingerprint"}), YAMLValue::string(std::string(*hostFingerprint))});
    }

    // An empty or malformed credential would leave a file that neither program can read;
    // refuse it before anything is written.
    YAMLValue expected = document.value.isNull() ? YAMLValue::mapping({}) : document.value;
    for (const Edit& edit : edits) {
        expected.setValue(edit.path, edit.value);
    }
    validateConfig(expected, path);

    applyEdits(document, edits);
    return load();
}

} // namespace korvane
