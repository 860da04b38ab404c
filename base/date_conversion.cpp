/*
 * Converts between OLE dates, calendar records, broken-down times and field values through one
 * proleptic Gregorian day count whose day 0 is 1970-01-01. DaysFromCivil and CivilFromDays map
 * dates to that count and back. An OLE day number is that count minus the count for 30 December
 * 1899, clamped to years 1-9999. ValueToSerial and ValueToCalendar dispatch on a FieldValue's
 * storage and reuse the two OLE converters, and ValueToCalendar also parses bar-separated text.
 */
#include "base/date_conversion.h"

#include <cmath>
#include <cstdint>

#include "base/number_text.h"

namespace base {

namespace {

// Days from 1 January of year 0 (proleptic Gregorian) style arithmetic: the count of days from
// 1970-01-01 for a civil date, valid for any year that fits an int.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Treats January and February as months of the previous year, so a leap day falls at the end
    // of the counted year. For example, 1970-01-01 gives y 1969, era 4, yoe 369, doy 306 and doe
    // 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    // Floors the division for negative years too, so yoe stays in 0-399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Counts the day within a March-based year: 1 March gives 0 and 1 January gives 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    // Undoes DaysFromCivil. The shift makes 1 March of year 0 the count's zero; the code then
    // finds the 400-year era, the year within it (correcting for leap days), and the March-based
    // month and day.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

// Definition order within this file makes this constant ready before kFirstDay and kLastDay use
// it.
const std::int64_t kOleEpoch = DaysFromCivil(1899, 12, 30);  // day 0 of OLE dates
// OLE day numbers of 1 January 0001 and 31 December 9999.
const std::int64_t kFirstDay = DaysFromCivil(1, 1, 1) - kOleEpoch;
const std::int64_t kLastDay = DaysFromCivil(9999, 12, 31) - kOleEpoch;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Reads up to six "|"-separated integers as sscanf's "%d|%d|%d|%d|%d|%d" would; returns how many.
int ScanBarSeparated(std::string_view text, int (&out)[6]) {
    std::size_t i = 0;
    int count = 0;
    while (count < 6) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                                   text[i] == '\f' || text[i] == '\v')) {
            ++i;
        }
        bool negative = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
            negative = text[i] == '-';
            ++i;
        }
        if (i >= text.size() || text[i] < '0' || text[i] > '9') break;
        std::int64_t v = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            // Stops taking digits once the value passes 10^11, already beyond the int range, so a
            // long run of digits cannot overflow and is clamped below.
            if (v < 100000000000LL) v = v * 10 + (text[i] - '0');
        }
        if (negative) v = -v;
        out[count++] = static_cast<int>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
        // Anything but a bar after a number ends the scan, so "2018|3|5" yields 3 and "2018|3 x"
        // yields 2.
        if (count == 6 || i >= text.size() || text[i] != '|') break;
        ++i;
    }
    return count;
}

}  // namespace

bool OleDateToCalendar(double d, CalendarRecord& out) {
    if (std::isnan(d)) d = 0.0;
    // Moving half a second away from zero before truncating rounds the time to the nearest second.
    // For negative dates the subtraction grows the forward-counting fraction: -1.25 becomes whole
    // -1 with a fraction just over 0.25.
    const double kHalfSecond = 0.5 / 86400.0;
    d = d > 0 ? d + kHalfSecond : d - kHalfSecond;
    double whole = std::trunc(d);
    std::int64_t n;
    double fraction = std::fabs(d - whole);
    // The range checks are made on the double before any cast, so values such as 1e300 never reach
    // an out-of-range conversion; a clamped date gets midnight.
    if (whole < static_cast<double>(kFirstDay)) {
        n = kFirstDay;
        fraction = 0;
    } else if (whole > static_cast<double>(kLastDay)) {
        n = kLastDay;
        fraction = 0;
    } else {
        n = static_cast<std::int64_t>(whole);
    }
    std::int64_t y;
    unsigned m, day;
    CivilFromDays(n + kOleEpoch, y, m, day);
    out.year = static_cast<std::uint16_t>(y);
    out.month = static_cast<std::uint16_t>(m);
    out.day = static_cast<std::uint16_t>(day);
    // The offset is 6 modulo 7, so n = 0 (30 December 1899) gives 7 and n = 1 gives 1. It also
    // keeps the sum non-negative for every n down to kFirstDay, so % never sees a negative
    // operand.
    out.dayOfWeek = static_cast<std::uint16_t>(((n + 693958) % 7) + 1);
    auto s = static_cast<std::int64_t>(fraction * 86400.0);
    // Guards against the product rounding up to 86400, which would give hour 24.
    if (s > 86399) s = 86399;
    out.hour = static_cast<std::uint16_t>(s / 3600);
    out.minute = static_cast<std::uint16_t>((s / 60) % 60);
    out.second = static_cast<std::uint16_t>(s % 60);
    out.millisecond = 0;
    return true;
}

bool CalendarToOleDate(const CalendarRecord& c, double& out) {
    out = 0.0;
    if (c.year < 1 || c.year > 9999 || c.month < 1 || c.month > 12 || c.day < 1 ||
        c.day > DaysInMonth(c.year, c.month) || c.hour > 23 || c.minute > 59 || c.second > 59) {
        return false;
    }
    const std::int64_t days = DaysFromCivil(c.year, c.month, c.day) - kOleEpoch;
    const double fraction = (c.hour * 3600.0 + c.minute * 60.0 + c.second) / 86400.0;
    // Before day 0 the fraction is subtracted, so 29 December 1899 06:00 gives -1 - 0.25 = -1.25,
    // which is how OleDateToCalendar reads it.
    out = days >= 0 ? static_cast<double>(days) + fraction : static_cast<double>(days) - fraction;
    return true;
}

CalendarRecord BrokenDownToCalendar(const std::tm& tm) {
    CalendarRecord c;
    c.year = static_cast<std::uint16_t>(tm.tm_year + 1900);
    c.month = static_cast<std::uint16_t>(tm.tm_mon + 1);
    c.day = static_cast<std::uint16_t>(tm.tm_mday);
    c.hour = static_cast<std::uint16_t>(tm.tm_hour);
    c.minute = static_cast<std::uint16_t>(tm.tm_min);
    c.second = static_cast<std::uint16_t>(tm.tm_sec);
    return c;
}

double ValueToSerial(const FieldValue& value) {
    double serial = 0.0;
    switch (value.storage()) {
        case Storage::Calendar:
            // The result flag is ignored; on invalid fields CalendarToOleDate leaves serial at 0,
            // so such a value yields 0.0.
            CalendarToOleDate(value.Calendar(), serial);
            return serial;
        case Storage::BrokenDown:
            CalendarToOleDate(BrokenDownToCalendar(value.BrokenDown()), serial);
            return serial;
        case Storage::Double:
        case Storage::Int32:
        case Storage::Int64:
            return value.AsReal();
        case Storage::Bytes:
            return ParseLeadingDouble(value.Bytes());
        default:
            return 0.0;
    }
}

bool ValueToCalendar(FieldValue& value) {
    switch (value.storage()) {
        case Storage::Calendar:
            return true;
        case Storage::Double: {
            CalendarRecord c;
            OleDateToCalendar(value.AsReal(), c);
            value.SetCalendar(c);
            return true;
        }
        case Storage::Bytes: {
            const std::string& text = value.Bytes();
            // Missing hour, minute or second stay 0, and the fields are copied without range
            // checks.
            if (text.empty() || text.size() > 79) return false;
            int parts[6] = {0, 0, 0, 0, 0, 0};
            if (ScanBarSeparated(text, parts) < 3) return false;
            CalendarRecord c;
            c.year = static_cast<std::uint16_t>(parts[0]);
            c.month = static_cast<std::uint16_t>(parts[1]);
            c.day = static_cast<std::uint16_t>(parts[2]);
            c.hour = static_cast<std::uint16_t>(parts[3]);
            c.minute = static_cast<std::uint16_t>(parts[4]);
            c.second = static_cast<std::uint16_t>(parts[5]);
            value.SetCalendar(c);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace base
