/*
 * Collects every counter with a non-zero count through ForEachCounter's callback and sorts them by
 * total ticks. The sort is stable, so counters with equal ticks keep the order in which they were
 * visited. It then prints one line per counter.
 */
#include "net/setup/counter_statistics_text.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/performance_counter.h"

namespace net {
namespace {

struct Line {
    std::string name;
    long count;
    long local;
    unsigned long ticks;
};

}  // namespace

std::string CounterStatisticsText() {
    std::vector<Line> lines;
    base::ForEachCounter(
        [](base::VtsPerformanceCounter& c, void* context) {
            // Skipping zero counts also keeps the average below from dividing by zero.
            if (c.count() == 0) return;
            static_cast<std::vector<Line>*>(context)->push_back(
                {c.name(), static_cast<long>(c.count()), static_cast<long>(c.userCounter(0)), c.ticks()});
        },
        &lines);
    // A stable sort keeps counters with equal ticks in ForEachCounter's visiting order.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.ticks < b.ticks; });
    std::string text;
    for (const Line& l : lines) {
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, "%s Cnt=%ld Local=%ld Ticks=%ld  Ave=%ld\n", l.name.c_str(), l.count,
                      l.local, static_cast<long>(l.ticks), static_cast<long>(l.ticks / static_cast<unsigned long>(l.count)));
        text += buffer;
    }
    return text;
}

}  // namespace net
