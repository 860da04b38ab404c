// The user's locale as the protocol library needs it: the short date and time forms and the system's
// message texts.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// A date in the user's default short date form. Windows: the user's locale (GetDateFormatA with
// LOCALE_USER_DEFAULT). Linux: always "%02d/%02d/%04d" (day/month/year). An invalid date gives "".
std::string FormatUserShortDate(int year, int month, int day);

// A time of day in the user's default time form. Windows: the user's locale (GetTimeFormatA with
// LOCALE_USER_DEFAULT). Linux: always "%02d:%02d:%02d" (24-hour). An invalid time gives "".
std::string FormatUserTime(int hour, int minute, int second);

// The system's message text for an operating-system error code, without trailing line ends;
// "" when the system has none.
std::string SystemErrorText(std::uint32_t code);

}  // namespace platform
