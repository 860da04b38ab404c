// RDateTime: the library's small date/time class, a calendar record with a text form.
#pragma once

#include <string>

#include "base/calendar.h"

namespace base {

class RDateTime {
public:
    RDateTime() = default;
    explicit RDateTime(const CalendarRecord& c) : record_(c) {}
    virtual ~RDateTime() = default;

    const CalendarRecord& record() const { return record_; }
    CalendarRecord& record() { return record_; }

    // "%d-%b-%Y %H:%M.%S", e.g. "05-Mar-2018 14:07.09": a period, not a colon, before the seconds.
    std::string ToText() const;

private:
    CalendarRecord record_;
};

}  // namespace base
