// The platform clock's reading as a calendar record.
#pragma once

#include "base/calendar.h"
#include "platform/clock.h"

namespace base {

// Copies the reading field by field rather than relying on matching layouts, narrowing each value
// to 16 bits with static_cast and checking no ranges.
inline CalendarRecord CalendarFromClock(const platform::ClockReading& r) {
    CalendarRecord c;
    c.year = static_cast<std::uint16_t>(r.year);
    c.month = static_cast<std::uint16_t>(r.month);
    // The day-of-week numbering is whatever the clock reports; the 1 = Sunday rule holds only for
    // OleDateToCalendar.
    c.dayOfWeek = static_cast<std::uint16_t>(r.dayOfWeek);
    c.day = static_cast<std::uint16_t>(r.day);
    c.hour = static_cast<std::uint16_t>(r.hour);
    c.minute = static_cast<std::uint16_t>(r.minute);
    c.second = static_cast<std::uint16_t>(r.second);
    c.millisecond = static_cast<std::uint16_t>(r.millisecond);
    return c;
}

// The local time now.
inline CalendarRecord LocalNowCalendar() { return CalendarFromClock(platform::LocalNow()); }

}  // namespace base
