// Chip results as old-style Excel values, by the value's type: a 64-bit integer of type 1, a floating value,
// money (260) and dates (5, 261) become numbers (a date its serial date); anything else, 32-bit integers
// included, the value's text form cut to 254 characters. "Bucket" gives the same values the same way.
#pragma once

#include <string>

#include "base/field_value.h"

namespace chips {

inline constexpr std::size_t kMaxLegacyText = 254;

struct LegacyCell {
    bool isNumber = false;
    double number = 0;
    std::string text;  // at most 254 characters
};

LegacyCell ToLegacyCell(const base::FieldValue& value);

}  // namespace chips
