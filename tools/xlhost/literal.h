// Excel's literal notation, as the host prints results and reads sheet constants: numbers in their
// shortest round-trip form, "text" with inner quotes doubled, TRUE/FALSE, #N/A-style errors and
// {a,b;c,d} arrays.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/xlhost/value.h"

namespace xlhost {

// Shortest text that reads back to the same double; "0" for negative zero.
std::string FormatNumber(double number);
// The text Excel makes of a number when it needs text (15 significant digits, exponent when large/small).
std::string FormatNumberAsText(double number);
std::string QuoteText(std::string_view text);

// The literal form of a value. Nil and Missing print as nothing; a reference prints its A1 address.
std::string FormatLiteral(const Value& value);
// Texts raw, numbers shortest, nil and missing empty, everything else as its literal.
std::string FormatRaw(const Value& value);

// "#N/A" and friends, without regard to case.
std::optional<int> ParseErrorLiteral(std::string_view text);
// A number as a user types it (spaces around it allowed); nothing when the text is not one.
std::optional<double> ParseNumberText(std::string_view text);
// A constant in literal notation: number, "text", TRUE/FALSE, error, or empty (nil). Nothing otherwise.
std::optional<Value> ParseConstant(std::string_view text);
// What Excel stores when the text is typed into a cell: a constant as above, else the text itself.
Value ParseTypedEntry(std::string_view text);

}  // namespace xlhost
