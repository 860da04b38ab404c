/*
 * Answers a named look-up by finding its kind in a fixed table and running that entry's statement
 * with the request's value bound. Each result row becomes a nested QROW record.
 */
#include "refserver/named_queries.h"

#include "refserver/fault_modes.h"
#include "refserver/pinboards.h"

namespace refserver {

namespace {
struct NamedQuery {
    const char* kind;  // compared ignoring case
    const char* sql;   // one positional parameter: the value
};
constexpr NamedQuery kQueries[] = {
    {"geo.iatacode", "SELECT country, city, name FROM iata_code WHERE code = upper(?)"},
    {"loadbucketdetail", "SELECT description FROM bucket WHERE name = ?"},
};
}  // namespace

std::string AnswerNamedQuery(Database& db, const RecordReader& request) {
    const std::string kind = LowerAscii(request.Text(1).value_or(""));
    const std::string value = request.Text(2).value_or("");
    for (const auto& q : kQueries) {
        // The kinds in the table are lower case, so lowering the request's kind first makes the
        // match ignore case.
        if (kind != q.kind) continue;
        auto rows = db.Query(q.sql, {}, {SqlValue(value)});
        RecordWriter w("ARAY");
        for (const auto& row : rows.rows) {
            w.OpenNested("QROW");
            // Column c is sent as field c + 1, typed by the value's own kind.
            for (size_t c = 0; c < row.size(); ++c) AddValueField(w, uint32_t(c + 1), '*', row[c]);
            w.CloseNested();
        }
        return w.Take();
    }
    return EmptyRecord("QERR");
}

}  // namespace refserver
