// Pinboards: named values computed by the server's own parameterised statements over the sample data, their
// answers in record and XML form, and the tables sent for local processing.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "refserver/database.h"
#include "refserver/wire_record.h"

namespace refserver {

struct PinboardDef {
    std::string name;
    std::string description;
    char value_type = 's';  // "E", "I", "i", "s", "y" or "*" (by the value's own kind)
    int local_mode = 0;     // 0 none, 1-3 local processing modes
    std::string param_kinds;
    std::string value_sql;
    std::string table_sql;
};

// Parameters of one call: "p1" … "p6" -> text (absent when not given).
using PinboardParams = std::map<std::string, std::string>;

// Splits a parameter string "p1=a&p2=b" (or "&p2=b") into `params`; pieces that are not "pN=" with N 1–6 are ignored.
void ParseParameterString(std::string_view text, PinboardParams& params);

class Pinboards {
public:
    explicit Pinboards(Database& db) : db_(db) {}

    std::optional<PinboardDef> Find(const std::string& name);
    std::vector<PinboardDef> All();

    // The value at (row, column) of the pinboard's statement; monostate when there is none.
    SqlValue Evaluate(const PinboardDef& def, const PinboardParams& params, int row, int column);

    // The native answer "PINR": field 3 (the value), then field 60 for locally processed pinboards.
    std::string AnswerRecord(const PinboardDef& def, const PinboardParams& params, int row, int column);
    // The XML text form of the same answer, for the HTTP pinboard query.
    std::string AnswerXml(const PinboardDef& def, const PinboardParams& params);
    // The local-processing table: "CAC1" (mode 1), "CAC2" (mode 2) or "CAC3" (mode 3); empty when the pinboard has
    // none.
    std::string TableRecord(const PinboardDef& def, const PinboardParams& params);

    // The catalogue answer "ARAY": one nested "DMPB" per pinboard whose name matches `pattern` (a LIKE pattern;
    // "%" lists them all), with name, description, status, parameter kinds, names and reference domains.
    std::string CatalogueRecord(const std::string& pattern);

    // The demographic text for an address (a town named in it), or nullopt.
    std::optional<std::string> Demographic(const std::string& address);

private:
    Database& db_;
};

// Writes a value as a field of the given declared type ("A" for no value).
void AddValueField(RecordWriter& w, uint32_t id, char value_type, const SqlValue& v);
// "<?xml ...?>" and "<pinboard-response>" around the given field elements.
std::string XmlPinboardResponse(const std::string& fields);
std::string XmlEscape(std::string_view text);

}  // namespace refserver
