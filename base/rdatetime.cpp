#include "base/rdatetime.h"

#include "base/field_text.h"

namespace base {

std::string RDateTime::ToText() const {
    return FormatDayMonthName(record_.day, record_.month, record_.year, record_.hour, record_.minute, record_.second,
                              '.');
}

}  // namespace base
