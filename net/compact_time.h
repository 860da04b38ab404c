// The two date/time field forms.
//
// "." compact date-time, one 32-bit word: bits 31-26 year - 2005 (years 2005-2068), 25-22 month,
//     21-17 day, 16-12 hour, 11-6 minute, 5-0 second.
// "y" full timestamp, 15 bytes: 2-byte year, 1-byte month, day, hour, minute and second, 2-byte
//     milliseconds, the zone name "UTC", then three zero bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/calendar.h"

namespace net {

inline constexpr std::size_t kTimestampSize = 15;

// ((((((year - 2005) mod 64) x 16 + month) x 32 + day) x 32 + hour) x 64 + minute) x 64 + second,
// computed in 32-bit unsigned arithmetic.
std::uint32_t EncodeCompactDateTime(int year, int month, int day, int hour, int minute, int second);
base::CalendarRecord DecodeCompactDateTime(std::uint32_t word);

void EncodeTimestamp(const base::CalendarRecord& utc, std::uint8_t (&out)[kTimestampSize]);
base::CalendarRecord DecodeTimestamp(const std::uint8_t* p);  // p holds kTimestampSize bytes

}  // namespace net
