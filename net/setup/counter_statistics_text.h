// "Show Stats": the performance counters that have counted something, cheapest first.
#pragma once

#include <string>

namespace net {

// One line per counter with a non-zero count, in ascending order of total ticks (ties in the counters' own
// order): "%s Cnt=%ld Local=%ld Ticks=%ld  Ave=%ld\n" (name, count, local answers, total ticks, ticks per call).
std::string CounterStatisticsText();

}  // namespace net
