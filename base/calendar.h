// The calendar record: a date and time broken into fields, laid out like the platform's 16-byte
// system-time record so it can be handed to the platform's date functions unchanged.
#pragma once

#include <cstdint>

namespace base {

struct CalendarRecord {
    std::uint16_t year = 0;         // full year, e.g. 2018
    std::uint16_t month = 0;        // 1-12
    std::uint16_t dayOfWeek = 0;    // 1 = Sunday ... 7 = Saturday when set by OleDateToCalendar
    std::uint16_t day = 0;          // 1-31
    std::uint16_t hour = 0;         // 0-23
    std::uint16_t minute = 0;       // 0-59
    std::uint16_t second = 0;       // 0-59
    std::uint16_t millisecond = 0;  // 0-999

    friend bool operator==(const CalendarRecord&, const CalendarRecord&) = default;
};
static_assert(sizeof(CalendarRecord) == 16, "the calendar record keeps the system-time layout");

}  // namespace base
