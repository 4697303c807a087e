#pragma once

#include "KorvaneHome/config/ConfigError.h"
#include "KorvaneHome/config/LogLevel.h"
#include "KorvaneHome/config/YAMLValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// SFTP server and login for photo uploads.
struct SftpSettings {
    std::optional<std::string> endpoint;
    std::optional<std::string> username;
    std::optional<std::string> password;
    std::optional<std::string> hostFingerprint;

    // Each field of this over the same field of `fallback`.
    SftpSettings merged(const SftpSettings& fallback) const;

    bool operator==(const SftpSettings&) const = default;
};

struct MetadataSettings {
    std::optional<std::int64_t> concurrency;

    bool operator==(const MetadataSettings&) const = default;
};

// What the logger falls back to for unset fields is its own business.
struct LoggingSettings {
    std::optional<LogLevel> level;
    std::optional<bool> file;
    std::optional<std::string> directory;
    std::optional<std::int64_t> maxFileSize;
    std::optional<std::int64_t> maxFiles;
    std::optional<std::vector<std::string>> redact;
    std::optional<bool> stderr_; // the file's key `stderr`; the name is a macro of <cstdio>

    // Each field of this over `fallback`; the redact lists are joined, fallback first,
    // without repeats.
    LoggingSettings merged(const LoggingSettings& fallback) const;

    bool operator==(const LoggingSettings&) const = default;
};

// The settings of one environment; the top level of config.yml is the environment "default".
struct EnvironmentSettings {
    std::optional<std::string> apiHost;
    std::optional<std::string> webHost;
    std::optional<SftpSettings> sftp;
    std::optional<MetadataSettings> metadata;
    std::optional<LoggingSettings> logging;

    // Validates one settings mapping. Every finding is appended to `issues` with its key path
    // under `prefix`; a value that fails its check is left unset.
    static EnvironmentSettings fromYAML(const std::vector<YAMLValue::Entry>& entries,
                                        const std::vector<std::string>& prefix,
                                        std::vector<ConfigIssue>& issues);

    bool operator==(const EnvironmentSettings&) const = default;
};

} // namespace korvane
