/*
 * Packs and unpacks the two date/time field forms. The first is one 32-bit word holding the year
 * offset and the other fields in fixed bit widths. The second is a 15-byte little-endian
 * timestamp. Decoding reverses each form by shifting and masking, or by loading, at the same
 * positions.
 */
#include "net/compact_time.h"

#include "net/byte_range.h"

namespace net {

std::uint32_t EncodeCompactDateTime(int year, int month, int day, int hour, int minute, int second) {
    // The double modulo keeps the offset in 0..63 even before 2005, where % alone would go
    // negative: 2004 gives 63, which decodes as 2068.
    const std::uint32_t y = static_cast<std::uint32_t>(((year - 2005) % 64 + 64) % 64);
    std::uint32_t v = y;
    // Each multiply shifts left by the next field's width (4, 5, 5, 6, 6 bits), so the year offset
    // ends at bit 26.
    v = v * 16 + static_cast<std::uint32_t>(month);
    v = v * 32 + static_cast<std::uint32_t>(day);
    v = v * 32 + static_cast<std::uint32_t>(hour);
    v = v * 64 + static_cast<std::uint32_t>(minute);
    v = v * 64 + static_cast<std::uint32_t>(second);
    return v;
}

base::CalendarRecord DecodeCompactDateTime(std::uint32_t w) {
    base::CalendarRecord c;
    // The top 6 bits need no mask, since the shift leaves only them.
    c.year = static_cast<std::uint16_t>((w >> 26) + 2005);
    c.month = static_cast<std::uint16_t>((w >> 22) & 0x0F);
    c.day = static_cast<std::uint16_t>((w >> 17) & 0x1F);
    c.hour = static_cast<std::uint16_t>((w >> 12) & 0x1F);
    c.minute = static_cast<std::uint16_t>((w >> 6) & 0x3F);
    c.second = static_cast<std::uint16_t>(w & 0x3F);
    return c;
}

void EncodeTimestamp(const base::CalendarRecord& c, std::uint8_t (&out)[kTimestampSize]) {
    StoreU16(out, c.year);
    out[2] = static_cast<std::uint8_t>(c.month);
    out[3] = static_cast<std::uint8_t>(c.day);
    out[4] = static_cast<std::uint8_t>(c.hour);
    out[5] = static_cast<std::uint8_t>(c.minute);
    out[6] = static_cast<std::uint8_t>(c.second);
    StoreU16(out + 7, c.millisecond);
    out[9] = 'U';
    out[10] = 'T';
    out[11] = 'C';
    out[12] = out[13] = out[14] = 0;
}

// Only bytes 0 to 8 are read; the zone name and the zero bytes after it are not checked.
base::CalendarRecord DecodeTimestamp(const std::uint8_t* p) {
    base::CalendarRecord c;
    c.year = LoadU16(p);
    c.month = p[2];
    c.day = p[3];
    c.hour = p[4];
    c.minute = p[5];
    c.second = p[6];
    c.millisecond = LoadU16(p + 7);
    return c;
}

}  // namespace net
