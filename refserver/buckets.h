// Buckets and their metadata: "DMET" with field 102 (a data set or bucket name) answered with the display name
// (field 71), the bucket name (field 1010) and one "DMEF" per field; "BUCK" with field 3 (the bucket) and any
// number of field 9 conditions answered with one nested "DATS" record per row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "refserver/database.h"
#include "refserver/wire_record.h"

namespace refserver {

// One row condition, sent as the text "f<field>,<operator>,<value>": operator 88 means "greater than", any other
// "equal to".
struct BucketCondition {
    uint32_t field_id = 0;
    bool greater = false;
    std::string value;
};

// Parses a condition; nullopt for text that is not one, or names no field (such a condition is ignored).
std::optional<BucketCondition> ParseBucketCondition(std::string_view text);

// True when `value` satisfies the condition: numbers compare as numbers when both sides are numbers, otherwise
// texts compare (equality ignores case). A row without the field never matches.
bool ConditionHolds(const BucketCondition& condition, const SqlValue& value);

class Buckets {
public:
    explicit Buckets(Database& db) : db_(db) {}

    std::string Metadata(const std::string& name);  // "DMET" answer, "QERR" for an unknown name
    std::string Rows(const RecordReader& request);  // "ARAY" of "DATS" rows, "QERR" for an unknown bucket

private:
    Database& db_;
};

}  // namespace refserver
