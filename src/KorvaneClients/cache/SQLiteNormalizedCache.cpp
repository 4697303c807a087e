/*
 * Keeps each record as JSON text in one table row and serves lookups, merges and deletions over a
 * single SQLite connection held for the object's life. The constructor opens the connection and
 * creates the table, so the other methods rely on both. Reads go through load, which parses the
 * stored text; merge calls it inside a write transaction, so what it compares and what it rewrites
 * belong together. Failures while preparing or stepping a statement surface as StorageError.
 */
#include "KorvaneClients/cache/SQLiteNormalizedCache.h"

#include <sqlite3.h>

namespace korvane {

namespace {

// A prepared statement that finalises itself.
class Statement {
public:
    Statement(sqlite3* db, const char* sql)
        : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) {
            throw SQLiteNormalizedCache::StorageError(std::string("Cache database error: ") +
                                                      sqlite3_errmsg(db));
        }
    }
    // Must run before the connection closes, because sqlite3_close refuses a connection that still
    // has unfinalised statements.
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const std::string& text) {
        // SQLITE_TRANSIENT makes SQLite copy the text at once, which merge needs: it binds a
        // temporary string that is gone before step runs. Parameter indexes count from 1, while
        // the columns in text count from 0.
        sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    // True while a row is available.
    bool step() {
        int rc = sqlite3_step(statement_);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc == SQLITE_DONE) {
            return false;
        }
        throw SQLiteNormalizedCache::StorageError(std::string("Cache database error: ") +
                                                  sqlite3_errmsg(db_));
    }
    std::string text(int column) {
        // The text is fetched before its byte count, since fetching may convert the value and
        // change its length. Valid only after step has returned true.
        auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)))
                     : std::string();
    }

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

} // namespace

SQLiteNormalizedCache::SQLiteNormalizedCache(const std::filesystem::path& database) {
    int rc = sqlite3_open_v2(database.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle that holds the message, so it is read before
        // the close.
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StorageError("Cannot open the cache database: " + message);
    }
    try {
        // Reading the schema is what finds a file that is not a database.
        execute("CREATE TABLE IF NOT EXISTS records (key TEXT PRIMARY KEY NOT NULL, record TEXT NOT NULL)");
    } catch (...) {
        // The destructor does not run when a constructor throws, so the connection is closed here.
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

SQLiteNormalizedCache::~SQLiteNormalizedCache() {
    sqlite3_close(db_);
}

void SQLiteNormalizedCache::execute(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        throw StorageError("Cache database error: " + message);
    }
}

std::optional<JSONValue> SQLiteNormalizedCache::load(const std::string& key) {
    Statement select(db_, "SELECT record FROM records WHERE key = ?1");
    select.bind(1, key);
    if (!select.step()) {
        return std::nullopt;
    }
    auto record = JSONValue::fromJSONString(select.text(0));
    // A damaged row is an error and not a miss, so loadRecords fails as a whole if one of its keys
    // hits such a row.
    if (!record) {
        throw StorageError("Cache database error: a record is not JSON");
    }
    return record;
}

GraphQLRecordSet SQLiteNormalizedCache::loadRecords(const std::vector<std::string>& keys) {
    GraphQLRecordSet found;
    for (const auto& key : keys) {
        if (auto record = load(key)) {
            found.emplace(key, std::move(*record));
        }
    }
    return found;
}

std::set<std::string> SQLiteNormalizedCache::merge(const GraphQLRecordSet& records,
                                                   std::optional<std::uint64_t>) {
    std::set<std::string> changed;
    // IMMEDIATE takes the write lock up front, so no other connection can change a row between
    // load and the upsert. It stands outside the try: if it fails, there is no transaction to roll
    // back.
    execute("BEGIN IMMEDIATE");
    try {
        for (const auto& [key, record] : records) {
            std::optional<JSONValue> existing = load(key);
            JSONValue merged = existing ? *existing : record;
            // When mergeRecord returns false the row is left alone and its key stays out of the
            // result. With one new key and one such key, only the new one is returned.
            if (existing && !mergeRecord(merged, record)) {
                continue;
            }
            Statement upsert(db_, "INSERT INTO records (key, record) VALUES (?1, ?2) "
                                  "ON CONFLICT(key) DO UPDATE SET record = excluded.record");
            upsert.bind(1, key);
            upsert.bind(2, merged.compactJSONString());
            upsert.step();
            changed.insert(key);
        }
        execute("COMMIT");
    } catch (...) {
        // Called directly and not through execute, so a failing rollback cannot throw and replace
        // the error being passed on.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return changed;
}

void SQLiteNormalizedCache::removeRecord(const std::string& key) {
    Statement remove(db_, "DELETE FROM records WHERE key = ?1");
    remove.bind(1, key);
    remove.step();
}

void SQLiteNormalizedCache::removeRecords(const std::string& pattern) {
    // instr() rather than LIKE, so that a pattern holding % or _ means only itself.
    Statement remove(db_, "DELETE FROM records WHERE instr(key, ?1) > 0");
    remove.bind(1, pattern);
    remove.step();
}

void SQLiteNormalizedCache::clear() {
    execute("DELETE FROM records");
}

} // namespace korvane
