// The server's SQLite database: opened (and created from the bundled sample on first start) in the data folder.
// Statements are the server's own; values from clients only ever reach them as bound parameters.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

namespace refserver {

using SqlValue = std::variant<std::monostate, int64_t, double, std::string>;
using SqlRow = std::vector<SqlValue>;

struct QueryResult {
    bool ok = false;
    std::string error;
    std::vector<SqlRow> rows;
};

class Database {
public:
    // Opens DIR/vts-sample.sqlite, creating it from the bundled sample when the file does not exist yet.
    static std::unique_ptr<Database> Open(const std::string& data_dir, std::string& error);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Runs one statement; named parameters (":p1", ":name") are bound from `params` by name, positional ones ("?")
    // from `positional`; parameters without a value are bound as NULL.
    QueryResult Query(const std::string& sql, const std::map<std::string, std::string>& params = {},
                      const std::vector<SqlValue>& positional = {});

    const std::string& path() const { return path_; }

private:
    Database(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
    sqlite3* db_;
    std::string path_;
    std::mutex mutex_;
};

// A value as text (numbers in decimal, NULL as empty) and as a number (text only when it is wholly a number).
std::string SqlText(const SqlValue& v);
std::optional<double> SqlNumber(const SqlValue& v);

// The bundled sample (SQL text compiled into the server).
extern const char* const kSampleSql;

}  // namespace refserver
