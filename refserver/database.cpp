/*
 * Owns one SQLite connection. On first start Open builds the file from kSampleSql, and then it
 * opens the finished file. Query prepares one statement, binds named parameters from a map and
 * positional ones from a list, and converts every result row into SqlValue variants. It does all
 * of this under a mutex, so concurrent callers run one at a time. SqlText and SqlNumber read those
 * values as text or as numbers.
 */
#include "refserver/database.h"

#include <sqlite3.h>

#include <charconv>
#include <filesystem>

namespace refserver {

namespace {
// Lets unique_ptr finalize a prepared statement on every return path of Query, the error returns
// included.
struct StatementCloser {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;
}  // namespace

std::unique_ptr<Database> Database::Open(const std::string& data_dir, std::string& error) {
    std::error_code ec;
    // Errors here are ignored; a folder that cannot be made shows up as an open failing below.
    std::filesystem::create_directories(data_dir, ec);
    const std::string path = (std::filesystem::path(data_dir) / "vts-sample.sqlite").string();
    // The database counts as fresh only when the final file is absent; a leftover ".new" file is
    // removed and rebuilt.
    const bool fresh = !std::filesystem::exists(path, ec);
    const std::string building = path + ".new";
    sqlite3* raw = nullptr;
    if (fresh) {
        // Build the sample in a side file and move it into place only when complete, so an interrupted first start
        // never leaves a half-filled database behind.
        std::filesystem::remove(building, ec);
        if (sqlite3_open_v2(building.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
            error = "cannot create " + building + ": " + (raw ? sqlite3_errmsg(raw) : "out of memory");
            sqlite3_close(raw);
            return nullptr;
        }
        char* msg = nullptr;
        // One transaction, so the script is either applied in full or leaves nothing committed.
        const std::string script = std::string("BEGIN;\n") + kSampleSql + "\nCOMMIT;";
        if (sqlite3_exec(raw, script.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
            error = std::string("sample data: ") + (msg ? msg : "error");
            sqlite3_free(msg);
            sqlite3_close(raw);
            std::filesystem::remove(building, ec);
            return nullptr;
        }
        sqlite3_close(raw);
        raw = nullptr;
        std::filesystem::rename(building, path, ec);
        if (ec) {
            error = "cannot move " + building + " into place: " + ec.message();
            return nullptr;
        }
    }
    // Opened without SQLITE_OPEN_CREATE, so the file must exist by now; FULLMUTEX lets the handle
    // be used from several threads.
    if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        error = "cannot open " + path + ": " + (raw ? sqlite3_errmsg(raw) : "out of memory");
        sqlite3_close(raw);
        return nullptr;
    }
    // A locked database is retried for up to 2000 ms before a statement fails as busy.
    sqlite3_busy_timeout(raw, 2000);
    return std::unique_ptr<Database>(new Database(raw, path));
}

Database::~Database() { sqlite3_close(db_); }

QueryResult Database::Query(const std::string& sql, const std::map<std::string, std::string>& params,
                            const std::vector<SqlValue>& positional) {
    QueryResult result;
    // Held through prepare, bind and every step, so the result rows come from one uninterrupted
    // run.
    std::lock_guard lock(mutex_);
    sqlite3_stmt* raw = nullptr;
    // Only the first statement in sql is compiled; any text after it never runs.
    if (sqlite3_prepare_v2(db_, sql.c_str(), int(sql.size()), &raw, nullptr) != SQLITE_OK) {
        result.error = sqlite3_errmsg(db_);
        return result;
    }
    Statement stmt(raw);
    const int count = sqlite3_bind_parameter_count(raw);
    size_t next_positional = 0;
    for (int i = 1; i <= count; ++i) {
        const char* name = sqlite3_bind_parameter_name(raw, i);
        // SQLite reports names with their prefix, so ":p1" is looked up as "p1". Names beginning
        // with '?', such as "?2", fall through and take the next positional value, as a plain "?"
        // does.
        if (name && (name[0] == ':' || name[0] == '@' || name[0] == '$')) {
            auto it = params.find(name + 1);
            if (it != params.end())
                sqlite3_bind_text(raw, i, it->second.data(), int(it->second.size()), SQLITE_TRANSIENT);
            continue;  // absent: stays NULL
        }
        // Positional values are taken in parameter order; a monostate value, or a list that runs
        // out, leaves the parameter NULL.
        if (next_positional < positional.size()) {
            const SqlValue& v = positional[next_positional++];
            if (auto* n = std::get_if<int64_t>(&v))
                sqlite3_bind_int64(raw, i, *n);
            else if (auto* d = std::get_if<double>(&v))
                sqlite3_bind_double(raw, i, *d);
            else if (auto* s = std::get_if<std::string>(&v))
                sqlite3_bind_text(raw, i, s->data(), int(s->size()), SQLITE_TRANSIENT);
        }
    }
    for (;;) {
        const int rc = sqlite3_step(raw);
        if (rc == SQLITE_DONE) break;
        // On a step error the rows read so far stay in result, but ok remains false.
        if (rc != SQLITE_ROW) {
            result.error = sqlite3_errmsg(db_);
            return result;
        }
        SqlRow row;
        const int cols = sqlite3_column_count(raw);
        for (int c = 0; c < cols; ++c) {
            switch (sqlite3_column_type(raw, c)) {
                case SQLITE_INTEGER: row.emplace_back(int64_t(sqlite3_column_int64(raw, c))); break;
                case SQLITE_FLOAT: row.emplace_back(sqlite3_column_double(raw, c)); break;
                case SQLITE_NULL: row.emplace_back(std::monostate{}); break;
                default: {
                    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(raw, c));
                    // The length comes from sqlite3_column_bytes, read after sqlite3_column_text,
                    // so embedded zero bytes are kept; blobs also land here as text.
                    row.emplace_back(std::string(t ? t : "", size_t(sqlite3_column_bytes(raw, c))));
                }
            }
        }
        result.rows.push_back(std::move(row));
    }
    result.ok = true;
    return result;
}

std::string SqlText(const SqlValue& v) {
    if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v)) {
        char buf[64];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *d);
        // to_chars gives the shortest text that reads back as the same double, so 0.1 gives "0.1".
        return ec == std::errc() ? std::string(buf, end) : std::string("0");
    }
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return {};
}

std::optional<double> SqlNumber(const SqlValue& v) {
    // Integers beyond 2^53 lose precision here.
    if (auto* i = std::get_if<int64_t>(&v)) return double(*i);
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* s = std::get_if<std::string>(&v)) {
        double d = 0;
        auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), d);
        // The whole string must be a number: "12", "1e3" and "-0.5" pass, while "", "12 " and "
        // 12" do not.
        if (ec == std::errc() && end == s->data() + s->size() && !s->empty()) return d;
    }
    return std::nullopt;
}

}  // namespace refserver
