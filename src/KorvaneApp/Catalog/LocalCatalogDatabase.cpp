/*
 * Wraps one SQLite connection to the local photo catalog: it opens the file, creates the schema,
 * and runs statements with bound values. query() and execute() both take a compiled statement from
 * prepare(), which caches it by its SQL text, bind the values, step it to the end and reset it for
 * the next use. Rows are copied out of SQLite, so they outlive the statement, and convert their
 * values when read. Opening does not create the tables: migrate() has to run before a new file is
 * used. SQLite errors are thrown as Failure, while a missing or unconvertible value reads as
 * nullopt.
 */
#include "KorvaneApp/Catalog/LocalCatalogDatabase.h"

#include "KorvaneApp/Catalog/LocalCatalogRecords.h"
#include "Text/Text.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <sqlite3.h>

namespace korvane {

namespace {

constexpr const char* closedText = "The local catalog is closed";

std::string shortestText(double value) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, end);
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) {
        text += ".0";
    }
    return text;
}

} // namespace

// Returns null for an unknown column or one beyond the row's values, so the typed readers treat a
// misspelt name just like an SQL NULL. The pointer is into this row and lasts no longer than its
// values.
const LocalCatalogDatabase::Value* LocalCatalogDatabase::Row::find(const std::string& column) const {
    if (!columns) {
        return nullptr;
    }
    auto found = columns->find(column);
    if (found == columns->end() || found->second >= static_cast<int>(values.size())) {
        return nullptr;
    }
    return &values[static_cast<std::size_t>(found->second)];
}

std::optional<std::string> LocalCatalogDatabase::Row::string(const std::string& column) const {
    const Value* value = find(column);
    if (!value) {
        return std::nullopt;
    }
    if (auto* i = std::get_if<std::int64_t>(value)) {
        return std::to_string(*i);
    }
    if (auto* d = std::get_if<double>(value)) {
        return shortestText(*d);
    }
    if (auto* s = std::get_if<std::string>(value)) {
        return *s;
    }
    return std::nullopt;
}

std::optional<std::int64_t> LocalCatalogDatabase::Row::integer(const std::string& column) const {
    const Value* value = find(column);
    if (!value) {
        return std::nullopt;
    }
    if (auto* i = std::get_if<std::int64_t>(value)) {
        return *i;
    }
    if (auto* d = std::get_if<double>(value)) {
        // A cast outside the range of int64 is undefined behaviour; 9e18 lies just below the limit
        // of about 9.22e18.
        if (std::isfinite(*d) && std::fabs(*d) < 9e18) {
            return static_cast<std::int64_t>(std::trunc(*d));
        }
        return std::nullopt;
    }
    if (auto* s = std::get_if<std::string>(value)) {
        std::string_view text = *s;
        // from_chars does not take a leading plus sign, so it is dropped first and "+5" reads as
        // 5.
        if (!text.empty() && text.front() == '+') {
            text.remove_prefix(1);
        }
        std::int64_t parsed = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        // Refuses an empty text, an overflow and trailing characters, such as "12a".
        if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
            return std::nullopt;
        }
        return parsed;
    }
    return std::nullopt;
}

std::optional<double> LocalCatalogDatabase::Row::real(const std::string& column) const {
    const Value* value = find(column);
    if (!value) {
        return std::nullopt;
    }
    if (auto* i = std::get_if<std::int64_t>(value)) {
        return static_cast<double>(*i);
    }
    if (auto* d = std::get_if<double>(value)) {
        return *d;
    }
    if (auto* s = std::get_if<std::string>(value)) {
        if (s->empty() || std::isspace(static_cast<unsigned char>(s->front()))) {
            return std::nullopt;
        }
        double parsed = 0;
        auto [end, error] = std::from_chars(s->data(), s->data() + s->size(), parsed);
        // The whole text has to be used up: "1.5" is read, "1.5 mm" is not, and a number out of
        // range gives nullopt too.
        if (error != std::errc() || end != s->data() + s->size()) {
            return std::nullopt;
        }
        return parsed;
    }
    return std::nullopt;
}

LocalCatalogDatabase::LocalCatalogDatabase(const std::string& path) {
    sqlite3* connection = nullptr;
    const int result =
        sqlite3_open_v2(path.c_str(), &connection,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    // SQLite can hand back a connection even when opening fails. It carries the error text and
    // still has to be closed.
    if (result != SQLITE_OK || !connection) {
        const std::string detail =
            connection ? std::string(sqlite3_errmsg(connection)) : "SQLite error " + std::to_string(result);
        if (connection) {
            sqlite3_close_v2(connection);
        }
        throw Failure("The local catalog could not be opened: " + detail);
    }
    handle_ = connection;
    sqlite3_busy_timeout(handle_, 5000);
    try {
        // Foreign keys are set for each connection and not stored in the file; without them the ON
        // DELETE CASCADE clauses of the schema would do nothing.
        exec("PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;");
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the connection is
        // closed here.
        close();
        throw;
    }
}

LocalCatalogDatabase::~LocalCatalogDatabase() {
    close();
}

void LocalCatalogDatabase::fail() {
    throw Failure(handle_ ? sqlite3_errmsg(handle_) : closedText);
}

// Runs every statement in the text, stopping at the first error, whereas prepare() compiles a
// single one. Scripts such as the schema therefore go through here. It takes no values and drops
// any rows.
void LocalCatalogDatabase::exec(const std::string& sql) {
    if (!handle_) {
        throw Failure(closedText);
    }
    char* message = nullptr;
    const int result = sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, &message);
    if (result != SQLITE_OK) {
        // Copied before the message is freed; SQLite allocated it, so sqlite3_free has to release
        // it.
        std::string text = message ? message : sqlite3_errmsg(handle_);
        sqlite3_free(message);
        throw Failure(text);
    }
}

// The returned statement belongs to the cache and must not be finalized by the caller. A second
// call with the same SQL gives back the same statement, reset, so one text cannot be stepped in
// two places at once.
sqlite3_stmt* LocalCatalogDatabase::prepare(const std::string& sql) {
    // close() empties the cache, so a hit means the connection is still open and the check for a
    // closed one can wait.
    if (auto found = statements_.find(sql); found != statements_.end()) {
        sqlite3_reset(found->second);
        sqlite3_clear_bindings(found->second);
        return found->second;
    }
    if (!handle_) {
        throw Failure(closedText);
    }
    sqlite3_stmt* statement = nullptr;
    // A text without any statement, such as a lone comment, compiles to SQLITE_OK and a null
    // statement, which counts as a failure as well.
    if (sqlite3_prepare_v2(handle_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) !=
            SQLITE_OK ||
        !statement) {
        fail();
    }
    statements_.emplace(sql, statement);
    return statement;
}

void LocalCatalogDatabase::bind(sqlite3_stmt* statement, const std::vector<Value>& values) {
    // SQLite numbers parameters from 1. A value too many fails with a range error, while a
    // parameter left without a value reads as NULL.
    int index = 1;
    for (const Value& value : values) {
        int result = SQLITE_OK;
        if (auto* i = std::get_if<std::int64_t>(&value)) {
            result = sqlite3_bind_int64(statement, index, *i);
        } else if (auto* d = std::get_if<double>(&value)) {
            result = sqlite3_bind_double(statement, index, *d);
        } else if (auto* s = std::get_if<std::string>(&value)) {
            // Up to the first NUL, copied by SQLite now.
            result = sqlite3_bind_text(statement, index, s->c_str(), -1, SQLITE_TRANSIENT);
        } else {
            result = sqlite3_bind_null(statement, index);
        }
        if (result != SQLITE_OK) {
            // The text is copied first, as later SQLite calls may overwrite it. The reset leaves
            // the cached statement ready for another try.
            const std::string text = sqlite3_errmsg(handle_);
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
            throw Failure(text);
        }
        ++index;
    }
}

std::vector<LocalCatalogDatabase::Row> LocalCatalogDatabase::query(const std::string& sql,
                                                                   const std::vector<Value>& values) {
    sqlite3_stmt* statement = prepare(sql);
    bind(statement, values);
    const int count = sqlite3_column_count(statement);
    // One map from name to index serves all rows of the result, instead of a copy in each row.
    auto columns = std::make_shared<std::map<std::string, int>>();
    for (int i = 0; i < count; ++i) {
        if (const char* name = sqlite3_column_name(statement, i)) {
            // emplace keeps the first of two equal names: after "SELECT a.id, b.id" with both
            // columns named "id", a lookup finds a.id.
            columns->emplace(name, i);
        }
    }
    std::vector<Row> rows;
    for (;;) {
        const int step = sqlite3_step(statement);
        if (step == SQLITE_ROW) {
            Row row{columns, {}};
            row.values.reserve(static_cast<std::size_t>(count));
            for (int i = 0; i < count; ++i) {
                switch (sqlite3_column_type(statement, i)) {
                case SQLITE_INTEGER:
                    row.values.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(statement, i)));
                    break;
                case SQLITE_FLOAT:
                    row.values.emplace_back(sqlite3_column_double(statement, i));
                    break;
                case SQLITE_TEXT: {
                    // Fetched before the byte count, so that the count is that of the UTF-8 form.
                    // Using the count rather than the terminator also keeps any NUL inside the
                    // text.
                    const unsigned char* text = sqlite3_column_text(statement, i);
                    row.values.emplace_back(
                        text ? Text::repairedUTF8(std::string_view(
                                   reinterpret_cast<const char*>(text),
                                   static_cast<std::size_t>(sqlite3_column_bytes(statement, i))))
                             : std::string());
                    break;
                }
                // Blobs end up here together with NULL, so a blob column reads as having no value.
                default:
                    row.values.emplace_back(Null{});
                }
            }
            rows.push_back(std::move(row));
            continue;
        }
        // Done and failed steps share this exit: the message is saved, the statement is reset and
        // its bindings are dropped before the result is returned or the failure thrown.
        const std::string text = step == SQLITE_DONE ? "" : (handle_ ? sqlite3_errmsg(handle_) : closedText);
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (step != SQLITE_DONE) {
            throw Failure(text);
        }
        return rows;
    }
}

int LocalCatalogDatabase::execute(const std::string& sql, const std::vector<Value>& values) {
    sqlite3_stmt* statement = prepare(sql);
    bind(statement, values);
    int step = SQLITE_ROW;
    // Steps past any rows the statement returns, so that it runs to completion; their contents are
    // ignored.
    while (step == SQLITE_ROW) {
        step = sqlite3_step(statement);
    }
    const std::string text = step == SQLITE_DONE ? "" : sqlite3_errmsg(handle_);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (step != SQLITE_DONE) {
        throw Failure(text);
    }
    // Counts the rows changed directly by the latest INSERT, UPDATE or DELETE. Rows removed by a
    // cascade are left out: deleting one folder that has 20 folder_images entries gives 1.
    return sqlite3_changes(handle_);
}

// Finalizes the statements first, because SQLite keeps a connection alive while any of its
// statements exist. A second call finds an empty cache and a null handle and does nothing.
void LocalCatalogDatabase::close() {
    for (auto& [sql, statement] : statements_) {
        sqlite3_finalize(statement);
    }
    statements_.clear();
    if (handle_) {
        sqlite3_close_v2(handle_);
    }
    handle_ = nullptr;
}

// SQLite reports 0 for a file whose version was never set, which is how migrate() recognises a new
// catalog.
int LocalCatalogDatabase::userVersion() {
    const auto rows = query("PRAGMA user_version");
    if (rows.empty()) {
        return 0;
    }
    return static_cast<int>(rows.front().integer("user_version").value_or(0));
}

// Brings a version 0 file to version 1, leaves version 1 alone and refuses anything higher, so
// that this code does not write to a layout it does not know.
void LocalCatalogDatabase::migrate() {
    const int version = userVersion();
    if (version >= 2) {
        throw LocalCatalogError("The local photo catalog was created by a newer version of Korvane. Update "
                                "Korvane to browse your local photos.");
    }
    if (version == 1) {
        return;
    }
    // Outside the try block, since a BEGIN that fails leaves nothing to roll back. The tables and
    // the version number are written in one transaction, so a failure part way leaves the file at
    // version 0 and the next run can start over.
    exec("BEGIN");
    try {
        exec(schemaV1());
        exec("COMMIT");
    } catch (...) {
        try {
            exec("ROLLBACK");
        } catch (...) {
            // The original failure is rethrown; a failed rollback ends with the connection.
        }
        throw;
    }
}

const std::string& LocalCatalogDatabase::schemaV1() {
    // Built once, on the first call. The script's last statement sets user_version to 1, which
    // keeps migrate() from running it again. An edit here therefore reaches new catalogs only;
    // files already at version 1 would need a migration step of their own.
    static const std::string script = [] {
        const char* lines[] = {
            "CREATE TABLE folders (",
            "  id TEXT PRIMARY KEY,",
            "  name TEXT NOT NULL,",
            "  path TEXT NOT NULL UNIQUE,",
            "  last_scanned_at TEXT,",
            "  available INTEGER NOT NULL DEFAULT 1",
            ");",
            "CREATE TABLE images (",
            "  id TEXT PRIMARY KEY,",
            "  canonical_path TEXT NOT NULL UNIQUE,",
            "  filename TEXT NOT NULL,",
            "  extension TEXT NOT NULL,",
            "  size_bytes INTEGER NOT NULL,",
            "  mtime_ms REAL NOT NULL,",
            "  file_type TEXT,",
            "  mime_type TEXT,",
            "  is_raw INTEGER NOT NULL,",
            "  width INTEGER,",
            "  height INTEGER,",
            "  captured_at TEXT,",
            "  orientation INTEGER NOT NULL DEFAULT 1,",
            "  camera_make TEXT,",
            "  camera_model TEXT,",
            "  lens_make TEXT,",
            "  lens_model TEXT,",
            "  focal_length TEXT,",
            "  exposure_time TEXT,",
            "  aperture TEXT,",
            "  iso TEXT,",
            "  latitude REAL,",
            "  longitude REAL,",
            "  exif_json TEXT NOT NULL DEFAULT '{}',",
            "  metadata_error TEXT",
            ");",
            "CREATE TABLE folder_images (",
            "  folder_id TEXT NOT NULL REFERENCES folders(id) ON DELETE CASCADE,",
            "  image_id TEXT NOT NULL REFERENCES images(id) ON DELETE CASCADE,",
            "  relative_path TEXT NOT NULL,",
            "  scan_generation TEXT NOT NULL,",
            "  PRIMARY KEY (folder_id, image_id)",
            ");",
            "CREATE TABLE remote_presence (",
            "  account_id TEXT NOT NULL,",
            "  image_id TEXT NOT NULL REFERENCES images(id) ON DELETE CASCADE,",
            "  status TEXT NOT NULL,",
            "  remote_image_id INTEGER,",
            "  checked_at TEXT NOT NULL,",
            "  PRIMARY KEY (account_id, image_id)",
            ");",
            "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);",
            "CREATE INDEX local_images_capture ON images(captured_at DESC);",
            "CREATE INDEX local_folder_images_folder ON folder_images(folder_id);",
            "PRAGMA user_version = 1;",
        };
        std::string text = "\n";
        bool first = true;
        for (const char* line : lines) {
            if (!first) {
                text += "\n";
            }
            text += line;
            first = false;
        }
        return text + "\n    ";
    }();
    return script;
}

} // namespace korvane
