// The text form of a field value, as shown in cells and traces.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

#include "base/calendar.h"
#include "base/field_value.h"

namespace base {

// Writes the text form of the value into buffer (at most bufferLength - 1 characters, always
// terminated when bufferLength > 0) and returns the number of characters written. A date kept as an
// OLE date double (type 5) is converted to a calendar record in place first.
std::size_t ValueToText(FieldValue& value, char* buffer, std::size_t bufferLength);

// The same without a length limit.
std::string ValueToText(FieldValue& value);

// strftime-style "%d-%b-%Y %H:%M<sep>%S" with English month abbreviations, whatever the C locale;
// a month outside 1-12 shows as "?".
std::string FormatDayMonthName(int day, int month, int year, int hour, int minute, int second, char secondSeparator);

// The user's short date and time forms, "%s %s".
std::string FormatUserDateTime(const CalendarRecord& c);

}  // namespace base
