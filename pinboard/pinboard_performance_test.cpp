/*
 * Checks QueryPinboardPerformance with two definitions given 1000000 and 900000 ticks. It covers
 * lookup by name, each measure, unknown names and measures, the "slowest" ranking and an absent
 * subject.
 */
#include "pinboard/pinboard_performance.h"

#include <gtest/gtest.h>

#include <string>

#include "base/performance_counter.h"
#include "base/performance_counter_test_util.h"
#include "pinboard/pinboard_definition.h"

namespace pinboard {
namespace {

using CounterTest = base::testing::CounterTest;

TEST_F(CounterTest, QueryPinboardPerformance) {
    KexoLibPinboardDefinition& big = FindOrCreatePinboardDefinition("perf.big");
    KexoLibPinboardDefinition& small = FindOrCreatePinboardDefinition("perf.small");
    // big gets more ticks than small, so "slowest" ranks perf.big first and perf.small second.
    Run(*big.counter, 1000000, "b");
    Run(*small.counter, 900000, "s");
    small.counter->AddUserCounter(0, 2);

    auto ask = [](std::string_view which, std::string_view what, int position) {
        base::CounterQuery q;
        if (!which.empty()) q.subject = std::string(which);
        if (!what.empty()) q.measure = std::string(what);
        if (position) q.position = position;
        base::FieldValue v;
        if (!QueryPinboardPerformance(q, v)) return std::string("<none>");
        return v.Text();
    };
    EXPECT_EQ(ask("PERF.BIG extra words", "", 0), "1000000");
    EXPECT_EQ(ask("perf.small", "localcount", 0), "2");
    EXPECT_EQ(ask("perf.small", "Name", 0), "perf.small");
    EXPECT_EQ(ask("perf.small", "bogus", 0), "? What counter ?");
    EXPECT_EQ(ask("nobody", "", 0), "? Which Pinboard ?");
    EXPECT_EQ(ask("slowest", "name", 0), "perf.big");
    EXPECT_EQ(ask("Slowest", "name", 2), "perf.small");
    // No counter ranks that far down, so the query has no answer.
    EXPECT_EQ(ask("slowest", "name", 100000), "<none>");
    EXPECT_EQ(ask("", "", 0), "<none>");
}

}  // namespace
}  // namespace pinboard
