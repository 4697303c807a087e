#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane::LogFiles {

// The programs whose log files share the log folder.
inline const std::vector<std::string> knownApps = {"cli", "desktop", "mac"};

struct File {
    std::string name;
    std::string path;
    std::int64_t bytes = 0;
    std::chrono::system_clock::time_point modifiedAt;

    bool operator==(const File&) const = default;
};

struct Listing {
    std::string directory;
    std::vector<File> files;

    std::int64_t totalBytes() const;
    bool operator==(const Listing&) const = default;
};

struct PurgeFailure {
    std::string name;
    std::string reason;

    bool operator==(const PurgeFailure&) const = default;
};

struct PurgeResult {
    std::string directory;
    std::vector<std::string> removed;
    std::vector<PurgeFailure> failed;
    std::int64_t bytes = 0;

    bool operator==(const PurgeResult&) const = default;
};

struct ParsedName {
    std::string app;
    std::int64_t number = 0;

    bool operator==(const ParsedName&) const = default;
};

// "<app>.<number>.log", case-insensitive; the app comes back lower-cased.
std::optional<ParsedName> parseName(std::string_view fileName);
// The app of a log file name whose program is one of `knownApps`.
std::optional<std::string> knownApp(std::string_view fileName);

// The log files of the known programs (or of one of them), sorted by name. A missing folder
// gives an empty listing; a folder that cannot be read throws POSIXFailure.
Listing list(const std::string& directory, const std::optional<std::string>& app = std::nullopt);
// Removes what `list` finds; files that cannot be removed are reported, not thrown.
PurgeResult purge(const std::string& directory, const std::optional<std::string>& app = std::nullopt);
// The path of the highest-numbered file of the program, whether known or not.
std::optional<std::string> newestFile(const std::string& directory, std::string_view app);

std::string joinPath(std::string_view directory, std::string_view name);

} // namespace korvane::LogFiles
