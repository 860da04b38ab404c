/*
 * Formats dates, times and system error codes as text in the user's default locale through the
 * narrow-character Windows APIs. Each function returns an empty string when the API reports
 * failure.
 */
#include <windows.h>

#include "platform/locale.h"

namespace platform {

std::string FormatUserShortDate(int year, int month, int day) {
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    char buf[128];
    int n = GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buf, sizeof buf);
    // The count returned includes the terminating NUL, so n - 1 characters are kept.
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n - 1)) : std::string();
}

std::string FormatUserTime(int hour, int minute, int second) {
    SYSTEMTIME st{};
    // Only the time fields are formatted, but the structure still carries a valid calendar date.
    st.wYear = 2000;
    st.wMonth = 1;
    st.wDay = 1;
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
    char buf[128];
    int n = GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n - 1)) : std::string();
}

std::string SystemErrorText(std::uint32_t code) {
    char buf[1024];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buf,
                             sizeof buf, nullptr);
    // FormatMessageA returns 0 on failure, which gives an empty string; system texts end in a line
    // break, which the loop strips.
    std::string s(buf, n);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

}  // namespace platform
