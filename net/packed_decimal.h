// Packed decimal ("#") fields: a descriptor byte, an optional count byte, the field id, then BCD digits.
//
// Descriptor D: bit 7 negative; bit 6 four-byte id; bit 5 long form.
//   short form: bits 4-3 = BCD bytes - 1 (1-4), bits 2-0 = integer digits (0-7); then the id.
//   long form:  bits 4-0 = integer digits (0-31); then C (low five bits = BCD bytes - 1, up to 32);
//               then the id.
// BCD bytes hold two digits each, high nibble first; the point is not stored and sits after the
// stated number of integer digits; an odd digit count ends with a zero nibble.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace net {

struct PackedDecimalLayout {
    bool negative = false;
    unsigned integerDigits = 0;
    unsigned bcdBytes = 0;
    std::uint32_t id = 0;
    std::size_t digitsOffset = 0;  // from the descriptor to the first BCD byte
    std::size_t size = 0;          // from the descriptor to the end of the digits
};

// Reads the layout of a packed decimal starting at its descriptor. False when the stated layout does
// not fit in the available bytes.
bool ParsePackedDecimal(const std::uint8_t* descriptor, std::size_t available, PackedDecimalLayout& out);

// The value of a packed decimal (descriptor at data): the digits written out with the point inserted
// (a leading "0" when there are no integer digits) and read as a decimal number, negated when the
// sign bit is set. A digit nibble above 9 ends the number there. 0 when the layout does not fit.
double PackedDecimalValue(const std::uint8_t* data, std::size_t size);

// Appends descriptor, count byte (long form), id and BCD bytes for a decimal text such as "-123.45".
// A leading "-" sets the sign; the integer digit count is the number of characters before the first
// "."; every other character is one digit (a non-digit becomes 0). The short form is used for at most
// 7 integer digits and 8 digits in all. The long form holds at most 31 integer digits and 64 digits;
// longer texts are cut.
void EncodePackedDecimal(std::string_view text, std::uint32_t id, std::string& out);

}  // namespace net
