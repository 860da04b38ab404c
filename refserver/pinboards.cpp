/*
 * Loads pinboard definitions from the pinboard table and turns their statements' results into wire
 * answers. Find or All yields a PinboardDef. Evaluate runs its value statement with the call's
 * parameters, and Resolve maps the resulting SQL value onto a field letter according to the
 * declared type, falling back to text. WriteTyped then emits that as a record field, or AnswerXml
 * renders it as XML. TableRecord, CatalogueRecord and Demographic each run their own query and
 * build their answer directly from the rows.
 */
#include "refserver/pinboards.h"
#include "net/wire_fields.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace refserver {

namespace {

// to_chars without a precision gives the shortest text that reads back to the same double.
std::string ShortestReal(double v) {
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// A value resolved to the field type that carries it.
struct Typed {
    // 'A' is the no-value state that WriteTyped turns into a null field; it stays 'A' only for a
    // NULL value.
    char letter = 'A';  // "A", "E", "I", "i", "s", "y"
    int64_t integer = 0;
    double real = 0;
    std::string text;
    int parts[6] = {0, 0, 0, 0, 0, 0};  // year, month, day, hour, minute, second
};

bool ParseTimestamp(const std::string& s, int (&p)[6]) {
    // Accepts "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS". A date alone means midnight. A partial time
    // such as "2024-05-01 10:30" scans 5 items and is rejected.
    int n = std::sscanf(s.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &p[0], &p[1], &p[2], &p[3], &p[4], &p[5]);
    if (n != 3 && n != 6) return false;
    if (n == 3) p[3] = p[4] = p[5] = 0;
    return p[0] >= 1 && p[0] <= 9999 && p[1] >= 1 && p[1] <= 12 && p[2] >= 1 && p[2] <= 31 && p[3] >= 0 && p[3] <= 23 &&
           p[4] >= 0 && p[4] <= 59 && p[5] >= 0 && p[5] <= 59;
}

// Text counts as a number only when the whole string parses, so "12abc", "" and " 5" give nullopt.
std::optional<double> AsNumber(const SqlValue& v) {
    if (auto* i = std::get_if<int64_t>(&v)) return double(*i);
    if (auto* d = std::get_if<double>(&v)) return *d;
    if (auto* s = std::get_if<std::string>(&v)) {
        double d = 0;
        auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), d);
        if (ec == std::errc() && end == s->data() + s->size() && !s->empty()) return d;
    }
    return std::nullopt;
}

std::string AsText(const SqlValue& v) {
    if (auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
    if (auto* d = std::get_if<double>(&v)) return ShortestReal(*d);
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return {};
}

bool FitsInt32(double d) { return std::isfinite(d) && d >= -2147483648.0 && d <= 2147483647.0; }

Typed Resolve(char declared, const SqlValue& v) {
    Typed t;
    if (std::holds_alternative<std::monostate>(v)) return t;
    // '*' picks the type from the value itself. An integer within 32 bits becomes 'E', a larger
    // integer or any real becomes 'i', and anything else becomes 's'.
    if (declared == '*') {
        if (auto* i = std::get_if<int64_t>(&v))
            declared = FitsInt32(double(*i)) ? 'E' : 'i';
        else if (std::holds_alternative<double>(v))
            declared = 'i';
        else
            declared = 's';
    }
    const auto num = AsNumber(v);
    switch (declared) {
        case 'E':
            // 'E' rounds, so 2.6 becomes 3. A number outside 32 bits is sent as a real instead,
            // and a value that is not numeric falls through to text.
            if (num && FitsInt32(std::round(*num))) {
                t.letter = 'E';
                t.integer = int64_t(std::llround(*num));
                return t;
            }
            if (num) {
                t.letter = 'i';
                t.real = *num;
                return t;
            }
            break;
        case 'I':
            // 'I' carries money in ten-thousandths: 12.34 becomes 123400. The 9e14 limit keeps the
            // scaled value under 9e18, inside int64.
            if (num && std::isfinite(*num) && std::fabs(*num) < 9.0e14) {
                t.letter = 'I';
                t.integer = std::llround(*num * 10000.0);
                return t;
            }
            break;
        case 'i':
            if (num) {
                t.letter = 'i';
                t.real = *num;
                return t;
            }
            break;
        case 'y':
            // Only text in timestamp form becomes 'y'; numbers fall through to text.
            if (auto* s = std::get_if<std::string>(&v); s && ParseTimestamp(*s, t.parts)) {
                t.letter = 'y';
                return t;
            }
            break;
        default: break;
    }
    // Any value that does not fit its declared type is sent as text; for example, declared 'E'
    // with "abc" gives 's' "abc".
    t.letter = 's';
    t.text = AsText(v);
    return t;
}

void WriteTyped(RecordWriter& w, uint32_t id, const Typed& t) {
    switch (t.letter) {
        case 'E': w.AddInt(id, int32_t(t.integer)); break;
        case 'I': w.AddInt64(id, t.integer); break;
        case 'i': w.AddDouble(id, t.real); break;
        case 's': w.AddString(id, t.text); break;
        case 'y': w.AddUtcTime(id, t.parts[0], t.parts[1], t.parts[2], t.parts[3], t.parts[4], t.parts[5], 0); break;
        default: w.AddNull(id); break;
    }
}

int ParamIndex(std::string_view key) {
    // "p3" or "P3" gives 3; "p7", "p10" and "x3" give 0.
    if (key.size() == 2 && (key[0] == 'p' || key[0] == 'P') && key[1] >= '1' && key[1] <= '6') return key[1] - '0';
    return 0;
}

}  // namespace

void AddValueField(RecordWriter& w, uint32_t id, char value_type, const SqlValue& v) {
    WriteTyped(w, id, Resolve(value_type, v));
}

// Later pieces overwrite earlier ones and empty values are not stored; values are kept as given.
// For example, "p1=a&x=1&P2=&p1=b" leaves p1 = "b" and no p2.
void ParseParameterString(std::string_view text, PinboardParams& params) {
    while (!text.empty()) {
        const auto amp = text.find('&');
        std::string_view piece = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        const auto eq = piece.find('=');
        if (eq == std::string_view::npos) continue;
        const int n = ParamIndex(piece.substr(0, eq));
        if (n == 0) continue;
        std::string value(piece.substr(eq + 1));
        if (!value.empty()) params["p" + std::to_string(n)] = std::move(value);
    }
}

// Only &, < and > are replaced, because the text goes into element content, not into attributes.
std::string XmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string XmlPinboardResponse(const std::string& fields) {
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<pinboard-response>" + fields + "</pinboard-response>\n";
}

namespace {
// Columns arrive in the order of kSelectPinboard, and callers check that at least 7 are present.
// An empty value_type defaults to 's', and a non-numeric local_mode becomes 0.
PinboardDef RowToDef(const SqlRow& r) {
    PinboardDef d;
    d.name = AsText(r[0]);
    d.description = AsText(r[1]);
    const std::string type = AsText(r[2]);
    d.value_type = type.empty() ? 's' : type[0];
    d.local_mode = int(AsNumber(r[3]).value_or(0));
    d.param_kinds = AsText(r[4]);
    d.value_sql = AsText(r[5]);
    d.table_sql = AsText(r[6]);
    return d;
}
const char* const kSelectPinboard =
    "SELECT name, description, value_type, local_mode, param_kinds, value_sql, table_sql FROM pinboard";
}  // namespace

std::optional<PinboardDef> Pinboards::Find(const std::string& name) {
    // The name is bound as a parameter. A failed query or no matching row gives nullopt; if
    // several rows match, the first one is used.
    auto r = db_.Query(std::string(kSelectPinboard) + " WHERE name = ?", {}, {SqlValue(name)});
    if (!r.ok || r.rows.empty() || r.rows[0].size() < 7) return std::nullopt;
    return RowToDef(r.rows[0]);
}

std::vector<PinboardDef> Pinboards::All() {
    std::vector<PinboardDef> out;
    auto r = db_.Query(std::string(kSelectPinboard) + " ORDER BY name");
    for (const auto& row : r.rows)
        if (row.size() >= 7) out.push_back(RowToDef(row));
    return out;
}

// The call's parameters go to the statement as named bindings. A failed query or an out-of-range
// row or column gives monostate, which AddValueField writes as a null field.
SqlValue Pinboards::Evaluate(const PinboardDef& def, const PinboardParams& params, int row, int column) {
    auto r = db_.Query(def.value_sql, params);
    if (!r.ok || row < 0 || column < 0 || size_t(row) >= r.rows.size() || size_t(column) >= r.rows[row].size())
        return std::monostate{};
    return r.rows[row][column];
}

std::string Pinboards::AnswerRecord(const PinboardDef& def, const PinboardParams& params, int row, int column) {
    RecordWriter w("PINR");
    AddValueField(w, 3, def.value_type, Evaluate(def, params, row, column));
    // Field 60 comes after the value: clients take field 3 and stop at the first field they do not expect.
    if (def.local_mode >= 1 && def.local_mode <= 3) w.AddInt(net::wire::pinb::kLocalProcessing, def.local_mode);
    return w.Take();
}

std::string Pinboards::AnswerXml(const PinboardDef& def, const PinboardParams& params) {
    // The text form always takes row 0, column 0 of the statement.
    const Typed t = Resolve(def.value_type, Evaluate(def, params, 0, 0));
    std::string field;
    switch (t.letter) {
        case 'E': field = "<f3_E>" + std::to_string(t.integer) + "</f3_E>"; break;
        // The text form has no 64-bit type: money travels as its real value, which clients show alike.
        case 'I': field = "<f3_i>" + ShortestReal(double(t.integer) / 10000.0) + "</f3_i>"; break;
        case 'i': field = "<f3_i>" + ShortestReal(t.real) + "</f3_i>"; break;
        case 's': field = "<f3_s>" + XmlEscape(t.text) + "</f3_s>"; break;
        case 'y': {
            static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
            char buf[64];
            // For example, 2024-03-05 14:07:09 becomes "05-Mar-2024 14:07.09". ParseTimestamp has
            // already checked that the month lies in 1–12, which keeps the kMonths index in range.
            std::snprintf(buf, sizeof buf, "%02d-%s-%04d %02d:%02d.%02d", t.parts[2], kMonths[t.parts[1] - 1],
                          t.parts[0], t.parts[3], t.parts[4], t.parts[5]);
            field = std::string("<f3_s>") + buf + "</f3_s>";
            break;
        }
        default: break;  // no value: no field 3
    }
    return XmlPinboardResponse(field);
}

std::string Pinboards::TableRecord(const PinboardDef& def, const PinboardParams& params) {
    // An empty string means this pinboard has no table; the mode check also keeps the kTypes index
    // within 1–3.
    if (def.local_mode < 1 || def.local_mode > 3 || def.table_sql.empty()) return {};
    auto r = db_.Query(def.table_sql, params);
    static const char* const kTypes[] = {"", "CAC1", "CAC2", "CAC3"};
    RecordWriter w(kTypes[def.local_mode]);
    // Field 101 is the query's row count capped at 2^30, not the number of CROW records; rows
    // skipped below are still counted. A failed query gives 0 and no rows.
    w.AddInt(101, r.ok ? int32_t(std::min<size_t>(r.rows.size(), 1u << 30)) : 0);
    if (!r.ok) return w.Take();
    for (const auto& row : r.rows) {
        // Each row needs a key and a value. The key must be numeric and fit 32 bits, and is
        // rounded, so 7.6 becomes key 8.
        if (row.size() < 2) continue;
        const auto key = AsNumber(row[0]);
        if (!key || !FitsInt32(*key)) continue;
        w.OpenNested("CROW");
        w.AddInt(21, int32_t(std::llround(*key)));
        if (def.local_mode == 1) {
            // Mode 1 keeps the declared type. Mode 2 sends a 32-bit integer, with 0 for a value
            // that is not numeric or too large. Mode 3 sends a real.
            AddValueField(w, 3, def.value_type, row[1]);
        } else if (def.local_mode == 2) {
            const auto v = AsNumber(row[1]).value_or(0);
            w.AddInt(net::wire::pinb::kValue, FitsInt32(std::round(v)) ? int32_t(std::llround(v)) : 0);
        } else {
            w.AddDouble(net::wire::pinb::kValue, AsNumber(row[1]).value_or(0));
        }
        w.CloseNested();
    }
    return w.Take();
}

std::optional<std::string> Pinboards::Demographic(const std::string& address) {
    // Picks the town whose name appears in the address, ignoring case. The longest such name wins,
    // so a town whose name contains another town's name is preferred. The output is cut at 255
    // characters.
    auto r = db_.Query(
        "SELECT t.name, g.name, t.population, t.median_age, t.households, t.median_income FROM town t "
        "JOIN region g ON g.id = t.region_id WHERE instr(lower(?), lower(t.name)) > 0 "
        "ORDER BY length(t.name) DESC LIMIT 1",
        {}, {SqlValue(address)});
    if (!r.ok || r.rows.empty()) return std::nullopt;
    const auto& row = r.rows[0];
    char buf[256];
    std::snprintf(buf, sizeof buf, "%s, %s: population %lld, median age %.1f, %lld households, median income $%lld",
                  AsText(row[0]).c_str(), AsText(row[1]).c_str(), (long long)AsNumber(row[2]).value_or(0),
                  AsNumber(row[3]).value_or(0), (long long)AsNumber(row[4]).value_or(0),
                  (long long)AsNumber(row[5]).value_or(0));
    return std::string(buf);
}

namespace {
// Splits "a,b,c" into at most six pieces.
std::vector<std::string> SplitComma(const std::string& text) {
    // Empty text gives no pieces. "a,,b" gives "a", "", "b"; "a," gives "a", ""; a seventh piece
    // and any after it are dropped.
    std::vector<std::string> out;
    size_t start = 0;
    while (out.size() < 6 && start <= text.size() && !text.empty()) {
        const size_t comma = text.find(',', start);
        out.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}
}  // namespace

std::string Pinboards::CatalogueRecord(const std::string& pattern) {
    // Each matching pinboard is built as its own DMPB record and then nested. Kinds are cut to 6
    // characters. Names go to fields 11–16, and only the non-empty ones are written. Domains are
    // always written as fields 21–26, with 0 where a domain is missing or not a number.
    auto r = db_.Query(
        "SELECT name, description, status, param_kinds, param_names, param_domains FROM pinboard "
        "WHERE name LIKE ? ORDER BY name",
        {}, {SqlValue(pattern)});
    RecordWriter w("ARAY");
    for (const auto& row : r.rows) {
        if (row.size() < 6) continue;
        RecordWriter d("DMPB");
        d.AddString(3, AsText(row[0]));
        d.AddString(4, AsText(row[1]));
        d.AddInt(41, int32_t(AsNumber(row[2]).value_or(0)));
        const std::string kinds = AsText(row[3]);
        if (!kinds.empty()) d.AddString(20, kinds.substr(0, 6));
        const auto names = SplitComma(AsText(row[4]));
        for (size_t i = 0; i < names.size(); ++i)
            if (!names[i].empty()) d.AddString(uint32_t(11 + i), names[i]);
        const auto domains = SplitComma(AsText(row[5]));
        for (size_t i = 0; i < 6; ++i) {
            int domain = 0;
            if (i < domains.size()) std::from_chars(domains[i].data(), domains[i].data() + domains[i].size(), domain);
            d.AddInt(uint32_t(21 + i), domain);
        }
        w.AddNestedRecord(d.bytes());
    }
    return w.Take();
}

}  // namespace refserver
