/*
 * Manages the on-disk files of one cache version, named from a shared prefix and the version
 * number. prepare() ties the steps together: it creates the folder, clears out other versions,
 * reads the owner marker and then decides whether the database may stay. It can delete the
 * database, so it belongs before the database is opened. Creating the folder and reading or
 * writing the marker report failures as FileError, while removals are best effort and ignore
 * errors.
 */
#include "KorvaneCore/cache/GraphQLCacheFiles.h"

#include "KorvaneHome/files/AtomicFile.h"
#include "KorvaneHome/text/WhiteSpace.h"
#include "Text/Text.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>

namespace korvane {

namespace fs = std::filesystem;

namespace {

std::string baseName(int version) {
    return std::string(GraphQLCacheFiles::prefix) + std::to_string(version);
}

// The version a file name belongs to: the digits between the prefix and the first dot after it.
std::optional<std::string> versionOf(const std::string& name) {
    std::string_view prefix = GraphQLCacheFiles::prefix;
    if (name.compare(0, prefix.size(), prefix) != 0) {
        return std::nullopt;
    }
    std::size_t dot = name.find('.', prefix.size());
    // At least one digit and a dot are needed: "graphql-cache-v2.sqlite-wal" gives "2", while
    // "graphql-cache-v.sqlite" and "graphql-cache-v2" give none and are left alone by the
    // clean-up.
    if (dot == std::string::npos || dot == prefix.size()) {
        return std::nullopt;
    }
    std::string version = name.substr(prefix.size(), dot - prefix.size());
    if (!std::all_of(version.begin(), version.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return version;
}

} // namespace

fs::path GraphQLCacheFiles::databaseURL() const {
    return directory / (baseName(version) + ".sqlite");
}

fs::path GraphQLCacheFiles::ownerURL() const {
    return directory / (baseName(version) + ".owner");
}

std::optional<std::string> GraphQLCacheFiles::prepare() const {
    std::error_code ec;
    fs::create_directories(directory, ec);
    if (ec) {
        throw FileError("Cannot create the cache folder " + directory.string() + ": " + ec.message());
    }
    removeStaleVersions();
    // Read before the database is touched, so a marker that cannot be read throws here and leaves
    // the database in place.
    std::optional<std::string> owner = readOwner();
    if (!owner) {
        // Without an owner, the records cannot be tied to an account, so they must not be handed
        // to the next one.
        removeDatabase();
    } else if (databaseSize() > sizeLimit) {
        // A file of exactly sizeLimit bytes stays; one byte more removes it. The marker is kept,
        // so the owner is still returned.
        removeDatabase();
    }
    return owner;
}

std::optional<std::string> GraphQLCacheFiles::readOwner() const {
    fs::path path = ownerURL();
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        // A failed check is kept apart from a missing marker, because prepare() answers a missing
        // marker by deleting the database.
        if (ec && ec != std::errc::no_such_file_or_directory) {
            throw FileError("Cannot read " + path.string() + ": " + ec.message());
        }
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) {
        throw FileError("Cannot read " + path.string());
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        throw FileError("Cannot read " + path.string());
    }
    const std::string text = Text::repairedUTF8(bytes);
    // This view points into `text`, which therefore has to be a named local that outlives it; the
    // return below makes a copy.
    const std::string_view owner = trimWhiteSpaceAndNewlines(text);
    if (owner.empty()) {
        return std::nullopt;
    }
    return std::string(owner);
}

void GraphQLCacheFiles::writeOwner(const std::string& account) const {
    try {
        AtomicFile::write(std::string_view(account), ownerURL().string());
    } catch (const std::exception& e) {
        throw FileError(std::string("Cannot write the cache owner: ") + e.what(), std::current_exception());
    }
}

void GraphQLCacheFiles::removeOwner() const noexcept {
    std::error_code ec;
    fs::remove(ownerURL(), ec);
}

void GraphQLCacheFiles::removeDatabase() const noexcept {
    std::error_code ec;
    fs::path database = databaseURL();
    fs::remove(database, ec);
    // SQLite could take a leftover journal or write-ahead log for part of a new database of the
    // same name. The suffix is appended with +=, since /= would add a path separator.
    for (const char* companion : {"-journal", "-wal", "-shm"}) {
        fs::path path = database;
        path += companion;
        fs::remove(path, ec);
    }
}

void GraphQLCacheFiles::removeStaleVersions() const noexcept {
    std::error_code ec;
    fs::directory_iterator it(directory, ec);
    if (ec) {
        return;
    }
    const std::string current = std::to_string(version);
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            return;
        }
        auto found = versionOf(it->path().filename().string());
        // Versions are compared as text, so long digit runs cannot overflow and "02" counts as
        // different from "2".
        if (found && *found != current) {
            // A separate error code keeps one failed removal from ending the loop.
            std::error_code removeError;
            fs::remove_all(it->path(), removeError);
        }
    }
}

std::int64_t GraphQLCacheFiles::databaseSize() const noexcept {
    std::error_code ec;
    std::uintmax_t size = fs::file_size(databaseURL(), ec);
    if (ec) {
        return 0;
    }
    if (size > static_cast<std::uintmax_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return static_cast<std::int64_t>(size);
}

} // namespace korvane
