#include "net/setup/counter_statistics_text.h"

#include <gtest/gtest.h>

#include "base/performance_counter_test_util.h"

namespace net {
namespace {

using StatisticsText = base::testing::CounterTest;

// Counters live for the process, so the names are this test's own and only its lines are looked at.
TEST_F(StatisticsText, CountedCountersCheapestFirst) {
    static base::VtsPerformanceCounter slow("stats.slow"), quick("stats.quick"), idle("stats.idle"),
        tie("stats.tie");
    base::EnterCounter(slow);
    base::EnterCounter(quick);
    base::EnterCounter(idle);
    base::EnterCounter(tie);
    Run(slow, 90, "");
    Run(slow, 30, "");
    Run(quick, 7, "");
    Run(tie, 7, "");
    quick.AddUserCounter(0, 1);

    std::string ours;
    const std::string text = CounterStatisticsText();
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start + 1);
        if (line.rfind("stats.", 0) == 0) ours += line;
        start = end + 1;
    }
    // Ties keep the counters' own (name) order.
    EXPECT_EQ(ours,
              "stats.quick Cnt=1 Local=1 Ticks=7  Ave=7\n"
              "stats.tie Cnt=1 Local=0 Ticks=7  Ave=7\n"
              "stats.slow Cnt=2 Local=0 Ticks=120  Ave=60\n");
}

}  // namespace
}  // namespace net
