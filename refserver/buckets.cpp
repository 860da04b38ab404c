/*
 * Answers bucket requests from the server's own tables. Metadata resolves a name through the
 * dataset table first, then the bucket table, and lists the bucket's fields in position order.
 * Rows runs the bucket's stored row statement and then filters its rows in memory with conditions
 * parsed from the request. Each result column gets the field id at the same position in
 * bucket_field, and that id is used both to find a condition's value and to tag each field of the
 * nested records that are written.
 */
#include "refserver/buckets.h"

#include <charconv>
#include <vector>

#include "net/wire_fields.h"
#include "refserver/fault_modes.h"
#include "refserver/pinboards.h"

namespace refserver {

namespace {
// The one operator code that makes a condition "greater than"; every other code that parses as an
// integer means equality.
constexpr int kGreaterThan = 88;
// Cap on rows written per answer, counted after filtering.
constexpr size_t kMaxRows = 100000;
// Cap on conditions kept; texts that do not parse are skipped and do not count toward it.
constexpr size_t kMaxConditions = 64;
}  // namespace

// Example: "f12,88,100" gives field 12, greater, value "100". Everything after the second comma is
// the value, so "f3,1,a,b" compares against "a,b".
std::optional<BucketCondition> ParseBucketCondition(std::string_view text) {
    if (text.empty() || text[0] != 'f') return std::nullopt;
    text.remove_prefix(1);
    const auto c1 = text.find(',');
    if (c1 == std::string_view::npos) return std::nullopt;
    const auto c2 = text.find(',', c1 + 1);
    if (c2 == std::string_view::npos) return std::nullopt;
    const std::string_view field = text.substr(0, c1);
    const std::string_view op = text.substr(c1 + 1, c2 - c1 - 1);
    BucketCondition c;
    auto [fend, fec] = std::from_chars(field.data(), field.data() + field.size(), c.field_id);
    // A field id of 0 or trailing characters, as in "12x", reject the whole condition.
    if (field.empty() || fec != std::errc() || fend != field.data() + field.size() || c.field_id == 0)
        return std::nullopt;
    long code = 0;
    auto [oend, oec] = std::from_chars(op.data(), op.data() + op.size(), code);
    // The operator must be a whole integer, but any integer is accepted.
    if (oec != std::errc() || oend != op.data() + op.size()) return std::nullopt;
    c.greater = code == kGreaterThan;
    c.value = std::string(text.substr(c2 + 1));
    return c;
}

bool ConditionHolds(const BucketCondition& condition, const SqlValue& value) {
    // A missing field (no such column, or NULL) fails every condition, so the row is dropped.
    if (std::holds_alternative<std::monostate>(value)) return false;
    const auto left = SqlNumber(value);
    const auto right = SqlNumber(SqlValue(condition.value));
    // Both sides count as numbers only when wholly numeric: with greater, "10" against "9" holds
    // here, whereas as text "10" > "9" is false.
    if (left && right) return condition.greater ? *left > *right : *left == *right;
    const std::string text = SqlText(value);
    // Text "greater than" is a byte-wise comparison that keeps case.
    if (condition.greater) return text > condition.value;
    return LowerAscii(text) == LowerAscii(condition.value);
}

std::string Buckets::Metadata(const std::string& name) {
    // A data set name first, then a bucket name (shown by the data set's display name when one names it).
    auto set = db_.Query("SELECT display_name, bucket FROM dataset WHERE name = ?", {}, {SqlValue(name)});
    std::string display, bucket;
    if (!set.rows.empty()) {
        display = SqlText(set.rows[0][0]);
        bucket = SqlText(set.rows[0][1]);
    } else {
        auto b = db_.Query(
            "SELECT b.name, IFNULL((SELECT display_name FROM dataset WHERE bucket = b.name), b.name) FROM bucket b "
            "WHERE b.name = ?",
            {}, {SqlValue(name)});
        if (b.rows.empty()) return EmptyRecord("QERR");
        bucket = SqlText(b.rows[0][0]);
        display = SqlText(b.rows[0][1]);
    }
    RecordWriter w("DMET");
    w.AddString(net::wire::dmet::kDisplayName, display);
    w.AddString(net::wire::dmet::kBucketName, bucket);
    auto fields = db_.Query("SELECT name, second_name, field_id FROM bucket_field WHERE bucket = ? ORDER BY position",
                            {}, {SqlValue(bucket)});
    for (const auto& f : fields.rows) {
        w.OpenNested("DMEF");
        w.AddString(162, SqlText(f[0]));
        // The second name is sent only when non-empty; a NULL reads as empty.
        if (!SqlText(f[1]).empty()) w.AddString(163, SqlText(f[1]));
        // A NULL or non-numeric field id is sent as 0.
        w.AddInt(10, int32_t(SqlNumber(f[2]).value_or(0)));
        w.CloseNested();
    }
    return w.Take();
}

std::string Buckets::Rows(const RecordReader& request) {
    const auto name = request.Text(net::wire::buck::kName);
    if (!name) return EmptyRecord("QERR");
    auto bucket = db_.Query("SELECT row_sql FROM bucket WHERE name = ?", {}, {SqlValue(*name)});
    if (bucket.rows.empty()) return EmptyRecord("QERR");
    auto fields =
        db_.Query("SELECT field_id FROM bucket_field WHERE bucket = ? ORDER BY position", {}, {SqlValue(*name)});
    std::vector<uint32_t> ids;
    // ids[k] is the field id of column k of the row statement, so both must list columns in the
    // same order.
    for (const auto& f : fields.rows) ids.push_back(uint32_t(SqlNumber(f[0]).value_or(0)));

    // Conditions are applied here to the rows of the bucket's own statement; their texts never reach SQL.
    std::vector<BucketCondition> conditions;
    // Reading stops at the first missing index or at the cap.
    for (size_t i = 0; conditions.size() < kMaxConditions; ++i) {
        const auto text = request.Text(net::wire::buck::kCondition, i);
        if (!text) break;
        if (auto c = ParseBucketCondition(*text)) conditions.push_back(std::move(*c));
    }
    // Runs with no parameters; a failing statement gives no rows and so an empty "ARAY".
    auto rows = db_.Query(SqlText(bucket.rows[0][0]));
    RecordWriter w("ARAY");
    size_t sent = 0;
    for (const auto& row : rows.rows) {
        if (sent >= kMaxRows) break;
        bool keep = true;
        for (const auto& c : conditions) {
            SqlValue v;
            // When several columns carry the field, the last one decides.
            for (size_t col = 0; col < ids.size() && col < row.size(); ++col)
                if (ids[col] == c.field_id) v = row[col];
            if (!ConditionHolds(c, v)) {
                keep = false;
                break;
            }
        }
        if (!keep) continue;
        w.OpenNested("DATS");
        for (size_t col = 0; col < ids.size() && col < row.size(); ++col) {
            if (std::holds_alternative<std::monostate>(row[col])) continue;  // no value: no field
            AddValueField(w, ids[col], '*', row[col]);
        }
        w.CloseNested();
        ++sent;
    }
    return w.Take();
}

}  // namespace refserver
