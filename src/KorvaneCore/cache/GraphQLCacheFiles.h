#pragma once

#include "Base/Error.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace korvane {

// The files of the GraphQL response cache kept on disk: the database (with SQLite's companions)
// and the owner marker naming the account whose records the database holds. All calls block.
struct GraphQLCacheFiles {
    class FileError : public Error {
    public:
        using Error::Error;
    };

    static constexpr const char* prefix = "graphql-cache-v";

    std::filesystem::path directory;
    int version = 2;
    std::int64_t sizeLimit = 67'108'864;

    std::filesystem::path databaseURL() const;
    std::filesystem::path ownerURL() const;

    // Makes the folder, drops other versions' files and a database that belongs to nobody or has
    // grown too large, and answers the recorded owner. Throws FileError.
    std::optional<std::string> prepare() const;
    // The marker's trimmed text; none without a marker or when it holds only white space.
    std::optional<std::string> readOwner() const;
    // Replaces the marker atomically.
    void writeOwner(const std::string& account) const;
    void removeOwner() const noexcept;
    void removeDatabase() const noexcept;
    void removeStaleVersions() const noexcept;
    // The database file's size; 0 when it cannot be read.
    std::int64_t databaseSize() const noexcept;
};

} // namespace korvane
