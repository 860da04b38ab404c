/*
 * Reads the wall-clock time from the system, local or UTC, and copies each SYSTEMTIME field one to
 * one into a ClockReading.
 */
#include <windows.h>

#include "platform/clock.h"

namespace platform {

namespace {
ClockReading FromSystemTime(const SYSTEMTIME& st) {
    ClockReading r;
    r.year = st.wYear;
    r.month = st.wMonth;
    r.dayOfWeek = st.wDayOfWeek;
    r.day = st.wDay;
    r.hour = st.wHour;
    r.minute = st.wMinute;
    r.second = st.wSecond;
    r.millisecond = st.wMilliseconds;
    return r;
}
}  // namespace

// Local time has the machine's time zone and daylight saving applied.
ClockReading LocalNow() {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return FromSystemTime(st);
}

ClockReading UtcNow() {
    SYSTEMTIME st;
    GetSystemTime(&st);
    return FromSystemTime(st);
}

}  // namespace platform
