/*
 * Reads and writes the packed decimal ("#") field layout described in the header.
 * ParsePackedDecimal only measures a field and checks that it fits in the bytes given.
 * PackedDecimalValue uses that layout to spell the BCD nibbles out as text and read a double from
 * it. EncodePackedDecimal goes the other way, from decimal text to bytes, and picks the short or
 * long form. Encoder and parser share the descriptor bit meanings, so a change to one must be made
 * in the other as well.
 */
#include "net/packed_decimal.h"

#include "base/number_text.h"
#include "net/byte_range.h"

namespace net {

bool ParsePackedDecimal(const std::uint8_t* p, std::size_t available, PackedDecimalLayout& out) {
    if (available < 1) return false;
    const std::uint8_t d = p[0];
    std::size_t pos = 1;
    out.negative = (d & 0x80) != 0;
    // Long form: bits 4-0 give the integer digits and the next byte's low five bits give BCD bytes
    // - 1; D=0x28 with C=0x03 gives 8 integer digits and 4 BCD bytes.
    if (d & 0x20) {
        if (available < 2) return false;
        out.integerDigits = d & 0x1F;
        out.bcdBytes = (p[1] & 0x1F) + 1u;
        pos = 2;
    } else {
        out.integerDigits = d & 0x07;
        out.bcdBytes = ((d >> 3) & 0x03) + 1u;
    }
    // Here pos is 1 or 2 and has already been checked against available, so the subtractions below
    // cannot wrap.
    const unsigned idWidth = (d & 0x40) ? 4 : 1;
    if (available - pos < idWidth) return false;
    out.id = LoadUN(p + pos, idWidth);
    pos += idWidth;
    if (available - pos < out.bcdBytes) return false;
    out.digitsOffset = pos;
    // For the short form with a one-byte id and 3 BCD bytes, size is 1 + 1 + 3 = 5.
    out.size = pos + out.bcdBytes;
    return true;
}

double PackedDecimalValue(const std::uint8_t* data, std::size_t size) {
    PackedDecimalLayout layout;
    if (!ParsePackedDecimal(data, size, layout)) return 0.0;
    const std::uint8_t* bcd = data + layout.digitsOffset;
    const unsigned digitCount = layout.bcdBytes * 2;
    // A stated integer digit count larger than the stored digits is clamped, so neither loop reads
    // past bcdBytes.
    const unsigned integerDigits = layout.integerDigits < digitCount ? layout.integerDigits : digitCount;
    std::string text;
    text.reserve(digitCount + 2);
    auto digit = [&](unsigned i) {
        unsigned nibble = (i % 2 == 0) ? (bcd[i / 2] >> 4) : (bcd[i / 2] & 0x0F);
        // A nibble above 9 becomes '?', where the text stops reading as a number; bytes 1A 34 50
        // with 3 integer digits give "1?3.450", read as 1.
        return nibble <= 9 ? static_cast<char>('0' + nibble) : '?';
    };
    if (integerDigits == 0) text += '0';
    for (unsigned i = 0; i < integerDigits; ++i) text += digit(i);
    text += '.';
    for (unsigned i = integerDigits; i < digitCount; ++i) text += digit(i);
    const double value = base::ParseLeadingDouble(text);
    return layout.negative ? -value : value;
}

void EncodePackedDecimal(std::string_view text, std::uint32_t id, std::string& out) {
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    std::size_t point = text.find('.');
    std::size_t integerDigits = point == std::string_view::npos ? text.size() : point;
    std::string digits;
    digits.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i != point) digits += text[i];
    }
    // For "123.45", integerDigits is 3 and digits is "12345" (5 characters), so the short form is
    // used.
    const bool shortForm = integerDigits <= 7 && digits.size() <= 8;
    if (!shortForm) {
        // The long form's fields have only 5 bits for integer digits and 5 bits for BCD bytes - 1,
        // so the text is cut to fit them.
        if (integerDigits > 31) integerDigits = 31;
        if (digits.size() > 64) digits.resize(64);
    }
    // The digit count is rounded up to whole bytes, so an odd count leaves a zero low nibble, and
    // empty text still gets one zero byte.
    std::size_t bcdBytes = (digits.size() + 1) / 2;
    if (bcdBytes == 0) bcdBytes = 1;

    std::uint8_t d = negative ? 0x80 : 0;
    if (id > 255) d |= 0x40;
    if (shortForm) {
        // BCD bytes - 1 goes in bits 4-3 and integer digits in bits 2-0: "123.45" gives (2 << 3) |
        // 3 = 0x13.
        d |= static_cast<std::uint8_t>(((bcdBytes - 1) << 3) | integerDigits);
        out += static_cast<char>(d);
    } else {
        // 0x20 marks the long form; "12345678" gives 0x28 followed by the count byte 3.
        d |= static_cast<std::uint8_t>(0x20 | integerDigits);
        out += static_cast<char>(d);
        out += static_cast<char>(bcdBytes - 1);
    }
    // Ids above 255 are written as four bytes and flagged by bit 6, which is the width
    // ParsePackedDecimal reads back.
    if (id > 255) {
        std::uint8_t b[4];
        StoreU32(b, id);
        out.append(reinterpret_cast<const char*>(b), 4);
    } else {
        out += static_cast<char>(id);
    }
    auto nibble = [&](std::size_t i) -> unsigned {
        if (i >= digits.size()) return 0;
        char c = digits[i];
        // A non-digit packs as 0, and the padding nibble past the last digit is also 0.
        return c >= '0' && c <= '9' ? static_cast<unsigned>(c - '0') : 0;
    };
    for (std::size_t i = 0; i < bcdBytes; ++i) out += static_cast<char>((nibble(2 * i) << 4) | nibble(2 * i + 1));
}

}  // namespace net
