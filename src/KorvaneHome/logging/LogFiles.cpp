/*
 * Lists, removes and picks log files in a folder, judging them by name. parseName decides which
 * names count, knownApp narrows that to the known programs, and purge removes only what list
 * returned. newestFile relies on parseName alone. Nothing is kept between calls, so a file may
 * vanish between reading the folder and using its entry, and the code allows for that.
 */
#include "KorvaneHome/logging/LogFiles.h"

#include "KorvaneHome/files/POSIX.h"
#include "Text/ASCIICase.h"

#include <algorithm>
#include <cerrno>
#include <charconv>

namespace korvane::LogFiles {

namespace {

// Unlike std::isalpha, this ignores the locale and is well defined for negative char values.
bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::chrono::system_clock::time_point timePoint(double secondsSince1970) {
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(secondsSince1970)));
}

// Treats a folder that cannot be read as empty, where list would throw.
std::vector<std::string> namesOrEmpty(const std::string& directory) {
    try {
        return POSIX::listDirectory(directory);
    } catch (const POSIXFailure&) {
        return {};
    }
}

} // namespace

std::string joinPath(std::string_view directory, std::string_view name) {
    std::string path(directory);
    if (path.empty() || path.back() != '/') {
        path.push_back('/');
    }
    path.append(name);
    return path;
}

std::int64_t Listing::totalBytes() const {
    std::int64_t total = 0;
    for (const auto& file : files) {
        total += file.bytes;
    }
    return total;
}

std::optional<ParsedName> parseName(std::string_view name) {
    constexpr std::string_view suffix = ".log";
    if (name.size() < suffix.size() ||
        Text::asciiLowercased(name.substr(name.size() - suffix.size())) != suffix) {
        return std::nullopt;
    }
    std::string_view stem = name.substr(0, name.size() - suffix.size());
    // The last point splits the stem: "cli.12.log" gives "cli" and "12", while "cli.1.2.log" gives
    // "cli.1", which fails the letter, digit and hyphen check below.
    std::size_t point = stem.rfind('.');
    if (point == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view app = stem.substr(0, point);
    std::string_view digits = stem.substr(point + 1);
    if (app.empty() || !isLetter(app.front()) || digits.empty()) {
        return std::nullopt;
    }
    if (!std::all_of(app.begin(), app.end(), [](char c) { return isLetter(c) || isDigit(c) || c == '-'; })) {
        return std::nullopt;
    }
    // Checked before from_chars, which would accept a leading minus and let "cli.-1.log" through.
    if (!std::all_of(digits.begin(), digits.end(), isDigit)) {
        return std::nullopt;
    }
    std::int64_t number = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // A number too large for 64 bits is rejected here instead of wrapping. Leading zeros pass, so
    // "cli.007.log" has number 7.
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return ParsedName{Text::asciiLowercased(app), number};
}

std::optional<std::string> knownApp(std::string_view fileName) {
    auto parsed = parseName(fileName);
    if (!parsed || std::find(knownApps.begin(), knownApps.end(), parsed->app) == knownApps.end()) {
        return std::nullopt;
    }
    return parsed->app;
}

Listing list(const std::string& directory, const std::optional<std::string>& app) {
    Listing listing{directory, {}};
    std::vector<std::string> names;
    try {
        names = POSIX::listDirectory(directory);
    } catch (const POSIXFailure& failure) {
        if (failure.isNotFound()) {
            return listing;
        }
        throw;
    }
    // This is text order, not number order: "cli.10.log" comes before "cli.2.log".
    std::sort(names.begin(), names.end());
    std::optional<std::string> filter = app ? std::optional(Text::asciiLowercased(*app)) : std::nullopt;
    for (const auto& name : names) {
        auto known = knownApp(name);
        if (!known || (filter && *known != *filter)) {
            continue;
        }
        std::string path = joinPath(directory, name);
        POSIX::FileStatus status;
        try {
            status = POSIX::fileStatus(path, true);
        } catch (const POSIXFailure&) {
            // A file whose status cannot be read, for example because it was just deleted, is left
            // out instead of failing the whole listing.
            continue;
        }
        // Keeps a directory named like a log file out of the listing, and so out of purge.
        if (!status.isRegularFile) {
            continue;
        }
        listing.files.push_back(File{name, path, status.size, timePoint(status.modified)});
    }
    return listing;
}

PurgeResult purge(const std::string& directory, const std::optional<std::string>& app) {
    // Outside the try, so a folder that cannot be read still throws; below, one failed removal
    // does not stop the rest.
    Listing listing = list(directory, app);
    PurgeResult result{directory, {}, {}, 0};
    for (const auto& file : listing.files) {
        try {
            // A file removed by someone else first is as good as removed by us.
            POSIX::removeFile(file.path);
            result.removed.push_back(file.name);
            // Counts the size seen when listing, not the size at removal.
            result.bytes += file.bytes;
        } catch (const POSIXFailure& failure) {
            result.failed.push_back(PurgeFailure{file.name, failure.what()});
        }
    }
    return result;
}

std::optional<std::string> newestFile(const std::string& directory, std::string_view app) {
    std::string wanted = Text::asciiLowercased(app);
    std::optional<std::string> newest;
    std::int64_t newestNumber = 0;
    for (const auto& name : namesOrEmpty(directory)) {
        auto parsed = parseName(name);
        if (!parsed || parsed->app != wanted) {
            continue;
        }
        // Compares numbers, so 10 beats 9. The first match is taken whatever its number, which
        // lets a lone file numbered 0 win; on equal numbers, as with "cli.1.log" and "cli.01.log",
        // the one met first stays.
        if (!newest || parsed->number > newestNumber) {
            newest = name;
            newestNumber = parsed->number;
        }
    }
    if (!newest) {
        return std::nullopt;
    }
    return joinPath(directory, *newest);
}

} // namespace korvane::LogFiles
