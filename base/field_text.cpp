/*
 * Turns a FieldValue into display text. TextOf chooses by type code first (timestamps, dates, text
 * types) and by storage otherwise. It may convert a double date to calendar storage in place,
 * which is why it takes a non-const value. The two ValueToText overloads return that text as a
 * string or copy it into a caller's buffer.
 */
#include "base/field_text.h"

#include <cstdio>
#include <cstring>

#include "base/date_conversion.h"
#include "base/number_text.h"
#include "platform/locale.h"

namespace base {

namespace {

std::string MoneyText(std::int64_t tenThousandths) {
    // The magnitude is taken unsigned so that the smallest 64-bit value has one too.
    const bool negative = tenThousandths < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(tenThousandths) : static_cast<std::uint64_t>(tenThousandths);
    char buf[48];
    // For example, -12345678 gives "-1234.5678" and 5 gives "0.0005"; the four-digit part is
    // zero-padded.
    std::snprintf(buf, sizeof buf, "%s%llu.%04llu", negative ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 10000), static_cast<unsigned long long>(magnitude % 10000));
    return buf;
}

std::string BrokenDownText(const std::tm& tm) {
    return FormatDayMonthName(tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec, ':');
}

std::string CalendarText(const CalendarRecord& c) {
    char buf[96];
    // Gives day-month-year with unpadded date parts, such as 5-3-2018 14:07:09; it is reached only
    // for calendar storage that the date rules above did not handle.
    std::snprintf(buf, sizeof buf, "%d-%d-%d %2.2d:%2.2d:%2.2d", c.day, c.month, c.year, c.hour, c.minute, c.second);
    return buf;
}

std::string TextOf(FieldValue& value) {
    const Storage storage = value.storage();
    if (storage == Storage::Empty || storage == Storage::Null) return {};

    const std::uint32_t type = value.type();
    if (type == type_code::kTimestamp && storage == Storage::Calendar) return FormatUserDateTime(value.Calendar());

    if (type == type_code::kDate) {
        // Changes the caller's value from a double to calendar storage; a double always converts,
        // so the calendar branch below then formats it.
        if (value.storage() == Storage::Double) ValueToCalendar(value);
        if (value.storage() == Storage::BrokenDown) return BrokenDownText(value.BrokenDown());
        if (value.storage() == Storage::Calendar) return FormatUserDateTime(value.Calendar());
    }

    // Only Bytes storage is returned raw here; a number with a text type code falls through to the
    // switch.
    if (type_code::IsText(type) && value.storage() == Storage::Bytes) return value.Bytes();

    switch (value.storage()) {
        case Storage::Int32:
            return std::to_string(value.AsInt32());
        case Storage::Int64:
            // Money is a count of ten-thousandths; every other 64-bit code shows as a plain decimal.
            if (type == type_code::kMoney) return MoneyText(value.AsInt64());
            return std::to_string(value.AsInt64());
        case Storage::Double:
            return FormatFixed6(value.AsReal());
        case Storage::BrokenDown:
            return BrokenDownText(value.BrokenDown());
        case Storage::Calendar:
            return CalendarText(value.Calendar());
        case Storage::Bytes:
            return value.Bytes();
        default:
            return {};
    }
}

}  // namespace

std::string FormatDayMonthName(int day, int month, int year, int hour, int minute, int second, char secondSeparator) {
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* name = month >= 1 && month <= 12 ? kMonths[month - 1] : "?";
    char buf[96];
    // For example, 17, 9, 2018, 10, 55, 45 and ':' give "17-Sep-2018 10:55:45"; a month outside
    // 1-12 shows as "?".
    std::snprintf(buf, sizeof buf, "%02d-%s-%d %02d:%02d%c%02d", day, name, year, hour, minute, secondSeparator, second);
    return buf;
}

std::string FormatUserDateTime(const CalendarRecord& c) {
    return platform::FormatUserShortDate(c.year, c.month, c.day) + " " +
           platform::FormatUserTime(c.hour, c.minute, c.second);
}

std::string ValueToText(FieldValue& value) { return TextOf(value); }

std::size_t ValueToText(FieldValue& value, char* buffer, std::size_t bufferLength) {
    // The text is built, and any in-place conversion made, even when there is no buffer to receive
    // it.
    std::string text = TextOf(value);
    if (buffer == nullptr || bufferLength == 0) return 0;
    // Copies at most bufferLength - 1 characters and always terminates the buffer. For example,
    // "Hello" into 4 bytes gives "Hel" and returns 3, the length without the terminator.
    std::size_t n = text.size() < bufferLength - 1 ? text.size() : bufferLength - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return n;
}

}  // namespace base
