#pragma once

#include "Base/Error.h"
#include "KorvaneClients/graphql/NormalizedCache.h"

#include <filesystem>
#include <memory>

struct sqlite3;

namespace korvane {

// Records kept in an SQLite file, one row per record key holding the record's JSON.
class SQLiteNormalizedCache final : public NormalizedCache {
public:
    class StorageError : public Error {
    public:
        using Error::Error;
    };

    // Opens (or creates) the database and its table. Blocks; throws StorageError when the file
    // cannot be opened or is not a database.
    explicit SQLiteNormalizedCache(const std::filesystem::path& database);
    ~SQLiteNormalizedCache() override;
    SQLiteNormalizedCache(const SQLiteNormalizedCache&) = delete;
    SQLiteNormalizedCache& operator=(const SQLiteNormalizedCache&) = delete;

    GraphQLRecordSet loadRecords(const std::vector<std::string>& keys) override;
    std::set<std::string> merge(const GraphQLRecordSet& records,
                                std::optional<std::uint64_t> writeGeneration) override;
    void removeRecord(const std::string& key) override;
    void removeRecords(const std::string& pattern) override;
    void clear() override;

private:
    void execute(const char* sql);
    std::optional<JSONValue> load(const std::string& key);

    sqlite3* db_ = nullptr;
};

} // namespace korvane
