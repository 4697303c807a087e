#pragma once

#include "Base/Error.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace korvane {

// The catalog's thin layer over SQLite: one connection, one prepared statement per SQL text,
// values always bound (never written into the SQL), and the schema brought to its version.
// Not thread-safe: the catalog store is its only caller, one operation at a time.
class LocalCatalogDatabase {
public:
    struct Null {
        bool operator==(const Null&) const = default;
    };
    using Value = std::variant<std::int64_t, double, std::string, Null>;

    struct Row {
        std::shared_ptr<const std::map<std::string, int>> columns;
        std::vector<Value> values;

        std::optional<std::string> string(const std::string& column) const;
        std::optional<std::int64_t> integer(const std::string& column) const;
        std::optional<double> real(const std::string& column) const;

    private:
        const Value* find(const std::string& column) const;
    };

    // SQLite's failure, described by its message.
    class Failure : public Error {
    public:
        explicit Failure(std::string message)
            : Error(std::move(message)) {}
    };

    explicit LocalCatalogDatabase(const std::string& path);
    ~LocalCatalogDatabase();
    LocalCatalogDatabase(const LocalCatalogDatabase&) = delete;
    LocalCatalogDatabase& operator=(const LocalCatalogDatabase&) = delete;

    bool isOpen() const noexcept { return handle_ != nullptr; }
    // SQL without values: pragmas, the schema script, transaction words.
    void exec(const std::string& sql);
    std::vector<Row> query(const std::string& sql, const std::vector<Value>& values = {});
    // The number of rows the statement changed.
    int execute(const std::string& sql, const std::vector<Value>& values = {});
    void close();

    int userVersion();
    // Brings a new file to version 1 in one transaction; refuses a file of a newer version
    // untouched.
    void migrate();

    static const std::string& schemaV1();

private:
    sqlite3_stmt* prepare(const std::string& sql);
    void bind(sqlite3_stmt* statement, const std::vector<Value>& values);
    [[noreturn]] void fail();

    sqlite3* handle_ = nullptr;
    std::map<std::string, sqlite3_stmt*> statements_;
};

} // namespace korvane
