// The Linux workbench has no per-user date settings: dates and times use one fixed form, day/month/
// year and a 24-hour clock ("17/09/2018" and "10:55:45"), so traces read the same on every machine.
#include <cstdio>
#include <cstring>

#include "platform/locale.h"

namespace platform {

namespace {
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysIn(int y, int m) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}
}  // namespace

std::string FormatUserShortDate(int year, int month, int day) {
    // The same range the Windows date formatter accepts.
    if (year < 1601 || year > 30827 || month < 1 || month > 12 || day < 1 || day > DaysIn(year, month)) return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", day, month, year);
    return buf;
}

std::string FormatUserTime(int hour, int minute, int second) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return {};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour, minute, second);
    return buf;
}

std::string SystemErrorText(std::uint32_t code) {
    char buf[512];
    const char* text = strerror_r(static_cast<int>(code), buf, sizeof buf);  // GNU form
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

}  // namespace platform
