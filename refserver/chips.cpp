/*
 * Answers chip requests from the chip and chip_value tables. Catalogue and Details share
 * DefinitionRecord, which maps the first four columns of kSelectChip onto fields and, for Details
 * only, adds one record per chip value. Query looks up the chip and picks one stored value
 * statement. It runs that statement with the request's inputs as named parameters and returns a
 * single cell of its result.
 */
#include "refserver/chips.h"

#include <cmath>

#include "net/wire_fields.h"
#include "refserver/pinboards.h"

namespace refserver {

namespace {
// DefinitionRecord relies on this column order for indices 0-3, and Query relies on it for index
// 4, cacheable.
constexpr const char kSelectChip[] = "SELECT name, description, publisher, attribution, cacheable FROM chip";
constexpr int kMaxInputs = 6;  // inputs 150 … 155 are bound as :p1 … :p6
}  // namespace

// chip must be a row selected by kSelectChip.
std::string Chips::DefinitionRecord(const SqlRow& chip, bool with_values) {
    RecordWriter d("DMRD");
    d.AddString(net::wire::chpq::kChipName, SqlText(chip[0]));
    d.AddString(net::wire::chpq::kOutputField, SqlText(chip[1]));
    d.AddString(net::wire::chpq::kResultIndex, SqlText(chip[2]));
    d.AddString(113, SqlText(chip[3]));
    if (with_values) {
        // chip[0], the chip name, binds as the positional parameter.
        auto values = db_.Query("SELECT name, description, flags FROM chip_value WHERE chip = ? ORDER BY position", {},
                                {chip[0]});
        for (const auto& v : values.rows) {
            d.OpenNested("VALU");
            d.AddString(120, SqlText(v[0]));
            d.AddString(121, SqlText(v[1]));
            d.AddInt(123, int32_t(SqlNumber(v[2]).value_or(0)));
            d.CloseNested();
        }
    }
    return d.Take();
}

std::string Chips::Catalogue() {
    // Catalogue entries leave the values out; only Details includes them.
    auto chips = db_.Query(std::string(kSelectChip) + " ORDER BY name");
    RecordWriter w("ARAY");
    for (const auto& c : chips.rows) w.AddNestedRecord(DefinitionRecord(c, false));
    return w.Take();
}

std::string Chips::Details(const RecordReader& request) {
    RecordWriter w("ARAY");
    const auto name = request.Text(net::wire::chpq::kChipName);
    if (name) {
        auto chip = db_.Query(std::string(kSelectChip) + " WHERE name = ?", {}, {SqlValue(*name)});
        // An absent name or an unknown chip yields an empty "ARAY", not "QERR".
        if (!chip.rows.empty()) w.AddNestedRecord(DefinitionRecord(chip.rows[0], true));
    }
    return w.Take();
}

std::string Chips::Query(const RecordReader& request) {
    const auto name = request.Text(net::wire::chpq::kChipName);
    if (!name) return EmptyRecord("QERR");
    auto chip = db_.Query(std::string(kSelectChip) + " WHERE name = ?", {}, {SqlValue(*name)});
    if (chip.rows.empty()) return EmptyRecord("QERR");
    // Only a stored 1 counts; NULL, 0 or a text such as "yes" do not.
    const bool cacheable = SqlNumber(chip.rows[0][4]).value_or(0) == 1;

    // The value asked for; without an output field, the chip's first value.
    const std::string output = request.Text(net::wire::chpq::kOutputField).value_or("");
    auto value = output.empty() ? db_.Query("SELECT value_sql FROM chip_value WHERE chip = ? ORDER BY position LIMIT 1",
                                            {}, {chip.rows[0][0]})
                                : db_.Query("SELECT value_sql FROM chip_value WHERE chip = ? AND name = ?", {},
                                            {chip.rows[0][0], SqlValue(output)});
    RecordWriter w("CHPR");
    // An output name with no matching value leaves the "CHPR" empty, without a "DATS".
    if (!value.rows.empty()) {
        std::map<std::string, std::string> params;
        for (int i = 0; i < kMaxInputs; ++i) {
            // Example: field 152 holding "x" binds "x" as :p3; inputs that are not sent stay NULL.
            if (const auto input = request.Text(150 + i)) params["p" + std::to_string(i + 1)] = *input;
        }
        const int64_t index = request.Integer(net::wire::chpq::kResultIndex).value_or(0);
        auto result = db_.Query(SqlText(value.rows[0][0]), params);
        SqlValue v;
        // A failed statement, a negative or out-of-range index, or an empty row leaves v empty.
        // With index 2 and three rows, the first cell of the third row is sent.
        if (result.ok && index >= 0 && uint64_t(index) < result.rows.size() && !result.rows[size_t(index)].empty())
            v = result.rows[size_t(index)][0];
        RecordWriter dats("DATS");
        AddValueField(dats, 1, '*', v);
        w.AddNestedRecord(dats.bytes());
        if (cacheable) {
            RecordWriter darc("DARC");
            darc.AddInt(net::wire::chpq::kCacheable, 1);
            w.AddNestedRecord(darc.bytes());
        }
    }
    return w.Take();
}

}  // namespace refserver
