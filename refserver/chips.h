// Chips: the chip catalogue ("DMRL"), one chip's details ("DMRD") and chip queries ("CHPQ"), answered from the
// server's own chip tables. Inputs reach the statements only as bound parameters.
#pragma once

#include <string>

#include "refserver/database.h"
#include "refserver/wire_record.h"

namespace refserver {

class Chips {
public:
    explicit Chips(Database& db) : db_(db) {}

    // "ARAY" with one nested "DMRD" (fields 110-113) per chip.
    std::string Catalogue();
    // "ARAY" with one nested "DMRD" for the chip named by field 110, holding its "VALU" sub-records; no sub-record
    // for an unknown chip.
    std::string Details(const RecordReader& request);
    // "CHPR" with a nested "DATS" whose field 1 is the value (field 111 names it, field 112 picks the row, fields
    // 150 onward are the inputs), then a nested "DARC" with field 110 = 1 when the chip's answers may be cached.
    // "QERR" for an unknown chip.
    std::string Query(const RecordReader& request);

private:
    std::string DefinitionRecord(const SqlRow& chip, bool with_values);
    Database& db_;
};

}  // namespace refserver
