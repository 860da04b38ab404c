/*
 * Dispatches one request record by its four-character type to the pinboard, chip, bucket,
 * catalogue and named-query code and wraps the reply in an Answer. Only pinboard requests fill in
 * the pinboard name, which callers pass to the fault plan so that a pinboard's own fault can apply
 * to its reply.
 */
#include "refserver/exchanges.h"

#include "net/wire_fields.h"
#include "refserver/fault_modes.h"
#include "refserver/named_queries.h"
#include "refserver/wire_record.h"

namespace refserver {

// The three codes are written as integer fields in a fixed order, and the finished record is
// returned as one string.
std::string KxerRecord(int logical_error, int base_error, int os_error) {
    RecordWriter w("KXER");
    w.AddInt(net::wire::kxer::kLogicalError, logical_error);
    w.AddInt(net::wire::kxer::kBaseError, base_error);
    w.AddInt(net::wire::kxer::kOsError, os_error);
    return w.Take();
}

Answer Exchanges::Handle(std::string_view request) {
    RecordReader rec(request);
    // An unparsable record gets the same "QERR" as an unknown type, with no pinboard name, so
    // callers fall back to the global fault.
    if (!rec.valid()) return {EmptyRecord("QERR"), {}};
    const std::string_view type = rec.type();
    if (type == "PINB") return Pinboard(rec);
    if (type == "DATI") return {EmptyRecord("QEOF"), {}};  // named points: accepted, nothing to answer
    if (type == "DMET") return {Metadata(rec), {}};
    if (type == "CHPQ") return {chips_.Query(rec), {}};
    if (type == "DMRL") return {chips_.Catalogue(), {}};
    if (type == "DMRD") return {chips_.Details(rec), {}};
    if (type == "BUCK") return {buckets_.Rows(rec), {}};
    if (type == "QURY") return {AnswerNamedQuery(db_, rec), {}};
    return {EmptyRecord("QERR"), {}};
}

// When a request carries both fields, the catalogue pattern wins; with neither field the reply is
// "QERR".
std::string Exchanges::Metadata(const RecordReader& rec) {
    // Field 17 asks for the pinboard catalogue ("%" for every pinboard); field 102 for one data set's metadata.
    if (const auto pattern = rec.Text(net::wire::dmet::kCataloguePattern)) return pinboards_.CatalogueRecord(*pattern);
    if (const auto name = rec.Text(net::wire::dmet::kMetadataName)) return buckets_.Metadata(*name);
    return EmptyRecord("QERR");
}

Answer Exchanges::Pinboard(const RecordReader& rec) {
    Answer a;
    // The name is recorded before any check, so an unknown pinboard (see below) still gets its own
    // fault applied to the "QERR" reply.
    a.pinboard = rec.Text(net::wire::pinb::kName).value_or("");
    if (a.pinboard.empty()) {
        a.bytes = EmptyRecord("QERR");
        return a;
    }
    // This name is matched ignoring ASCII case and is answered without a pinboard lookup. Part 1
    // is echoed back under field 70, and the demographic text is added only when the lookup finds
    // one, so a reply may carry neither field.
    if (LowerAscii(a.pinboard) == "address.demographic") {
        RecordWriter w("PINR");
        const auto p1 = rec.Text(net::wire::pinb::kAddressPart1);
        if (p1) w.AddString(70, *p1);
        if (const auto address = rec.Text(net::wire::pinb::kAddressPart2)) {
            if (const auto text = pinboards_.Demographic(*address)) w.AddString(net::wire::pinb::kAddressPart2, *text);
        }
        a.bytes = w.Take();
        return a;
    }
    const auto def = pinboards_.Find(a.pinboard);
    if (!def) {
        a.bytes = EmptyRecord("QERR");
        return a;
    }
    PinboardParams params;
    ParseParameterString(rec.Text(net::wire::pinb::kParameters).value_or(""), params);
    // A missing row or column counts as 0; any value outside 0..999999 becomes -1 before the
    // narrowing to int. For example, row 1000000 becomes -1 and row 12 stays 12.
    const int64_t row = rec.Integer(net::wire::pinb::kRow).value_or(0);
    const int64_t column = rec.Integer(net::wire::pinb::kColumn).value_or(0);
    a.bytes = pinboards_.AnswerRecord(*def, params, row >= 0 && row < 1000000 ? int(row) : -1,
                                      column >= 0 && column < 1000000 ? int(column) : -1);
    return a;
}

}  // namespace refserver
