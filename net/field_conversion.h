// Converting a field's value by its type letter, as the getters do.
//
// To integer: "E", "I", "." the first 4 bytes as a signed integer (the low word of "I", the packed
// word of "."); "B" the byte; "i" the double truncated toward zero; "s" an optional "-" then decimal
// digits up to the first other character; "!" the first "B", "E" or "I" field inside, else the first
// text field inside, else 0. Decimal ("#") and numeric typed values ("j") give their number truncated
// toward zero. Anything else 0.
//
// To double: "#" the packed decimal; "i" as stored; "I" the whole 64-bit number; "s" decimal-number
// parsing; numeric typed values their number; other types through the integer rule.
#pragma once

#include <cstdint>

#include "net/kexo_field.h"

namespace net {

std::int32_t FieldToInt32(const KexoField& field);
// The integer rule with "I" and 64-bit typed values kept whole.
std::int64_t FieldToInt64(const KexoField& field);
double FieldToDouble(const KexoField& field);

}  // namespace net
