// Date/time field values as Excel numbers and calendar fields.
//
// OLE Automation dates count days since 30 December 1899; the fraction is the time of day. Before
// that day the whole part is negative and the fraction still counts forward from midnight (-1.25 is
// 29 December 1899 06:00). From 1 March 1900 on an OLE date equals Excel's 1900-system serial date.
#pragma once

#include <ctime>

#include "base/calendar.h"
#include "base/field_value.h"

namespace base {

// The value as an Excel number: dates (calendar record, broken-down time, OLE date double) as OLE
// dates; numbers as themselves (money as the amount); text through decimal-number parsing; anything
// else 0.
double ValueToSerial(const FieldValue& value);

// Converts the value in place to calendar-record storage, keeping its type code. Calendar records
// stay as they are; doubles are OLE dates; texts of 1 to 79 characters are read as
// "year|month|day|hour|minute|second" with at least year, month and day present. Anything else
// fails and leaves the value unchanged.
bool ValueToCalendar(FieldValue& value);

// An OLE date to calendar fields, rounded to the nearest whole second; milliseconds are 0 and the
// day of week is 1 (Sunday) to 7. Always succeeds (dates beyond years 1-9999 are clamped).
bool OleDateToCalendar(double oleDate, CalendarRecord& out);

// Calendar fields (year, month, day, hour, minute, second; milliseconds and day of week ignored) to
// an OLE date. False, with out = 0, when the fields do not form a valid moment in years 1-9999.
bool CalendarToOleDate(const CalendarRecord& c, double& out);

// A broken-down time to a calendar record (years since 1900 + 1900, month + 1).
CalendarRecord BrokenDownToCalendar(const std::tm& tm);

}  // namespace base
