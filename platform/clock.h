// The wall clock, read as calendar fields.
#pragma once

namespace platform {

struct ClockReading {
    int year = 0;
    int month = 0;      // 1-12
    int dayOfWeek = 0;  // 0 = Sunday
    int day = 0;        // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

ClockReading LocalNow();
ClockReading UtcNow();

}  // namespace platform
