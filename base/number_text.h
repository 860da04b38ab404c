// Small, locale-independent number <-> text helpers shared by the field readers and text forms.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace base {

// An optional "-" then decimal digits, read up to the first other character; no digits gives 0.
// No white space is skipped. Values beyond the 32-bit range saturate.
std::int32_t ParseLeadingInt32(std::string_view text);

// The usual decimal-number parsing of a text prefix: leading white space, an optional sign, digits
// with an optional point and exponent. Nothing readable gives 0.
double ParseLeadingDouble(std::string_view text);

// printf "%f" (six decimals) with "." as the decimal point whatever the process locale.
std::string FormatFixed6(double value);

}  // namespace base
