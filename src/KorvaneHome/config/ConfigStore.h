#pragma once

#include "KorvaneHome/config/KorvaneConfig.h"
#include "KorvaneHome/config/YAMLValue.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// One row of the environment list in the settings window.
struct EnvironmentSummary {
    std::string name;
    std::optional<std::string> apiHost;
    std::optional<std::string> webHost;
    bool current = false;

    bool operator==(const EnvironmentSummary&) const = default;
};

// Reads and changes config.yml. It keeps no copy: every call reads the file anew, so changes
// made by hand or by the command-line tool are seen at once, and every change validates the
// whole file before it writes. Calls block on file I/O and throw ConfigError.
class ConfigStore {
public:
    struct Document {
        std::string contents; // the file as UTF-8, bad sequences replaced; empty when missing
        bool exists = false;
        YAMLValue value;
        KorvaneConfig config;
    };

    // The file as the settings window shows it: SFTP passwords hidden.
    struct View {
        std::string contents;
        bool exists = false;
        std::string path;

        bool operator==(const View&) const = default;
    };

    struct Edit {
        std::vector<std::string> path;
        YAMLValue value;
    };

    std::string path;

    explicit ConfigStore(std::string path)
        : path(std::move(path)) {}

    Document read() const;
    KorvaneConfig load() const;
    ResolvedEnvironment resolvedEnvironment(std::optional<std::string_view> name) const;
    std::vector<EnvironmentSummary> listEnvironments() const;
    View view() const;

    // Fails when the group or others have any access to the file; a missing or
    // inaccessible file passes. Neither reads the content nor changes the mode.
    void checkPrivatePermissions() const;

    KorvaneConfig selectEnvironment(std::string_view name) const;
    KorvaneConfig saveSftpCredentials(std::string_view endpoint, std::string_view username,
                                      std::string_view password,
                                      std::optional<std::string_view> hostFingerprint,
                                      std::string_view environment) const;

    // "default" or the exact name of a configured environment.
    void requireEnvironment(std::string_view name, const KorvaneConfig& config) const;

    // Writes the document with the edits applied, line by line where the text allows it and
    // rendered anew where it does not. A document whose text would not read back as it is
    // not written: the file stays as it was and the write fails.
    void applyEdits(const Document& document, const std::vector<Edit>& edits) const;
};

} // namespace korvane
