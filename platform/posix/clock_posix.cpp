/*
 * Reads the wall clock with gettimeofday and splits it into calendar fields, in local time or UTC.
 */
#include <sys/time.h>

#include <ctime>

#include "platform/clock.h"

namespace platform {

namespace {
ClockReading Read(bool utc) {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::time_t t = tv.tv_sec;
    std::tm tm{};
    if (utc) {
        gmtime_r(&t, &tm);
    } else {
        localtime_r(&t, &tm);
    }
    ClockReading r;
    // struct tm counts years from 1900 and months from 0, hence the offsets.
    r.year = tm.tm_year + 1900;
    r.month = tm.tm_mon + 1;
    r.dayOfWeek = tm.tm_wday;
    r.day = tm.tm_mday;
    r.hour = tm.tm_hour;
    r.minute = tm.tm_min;
    r.second = tm.tm_sec > 59 ? 59 : tm.tm_sec;  // a leap second is shown as :59
    // Microseconds are truncated: 999999 µs gives 999.
    r.millisecond = static_cast<int>(tv.tv_usec / 1000);
    return r;
}
}  // namespace

ClockReading LocalNow() { return Read(false); }
ClockReading UtcNow() { return Read(true); }

}  // namespace platform
