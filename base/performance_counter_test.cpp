#include "base/performance_counter.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/performance_counter_test_util.h"

namespace base {
namespace {

using CounterTest = base::testing::CounterTest;

TEST_F(CounterTest, NameIsCutAndDefaulted) {
    VtsPerformanceCounter longName(std::string(60, 'c'));
    EXPECT_EQ(std::string(longName.name()), std::string(47, 'c'));
    VtsPerformanceCounter unnamed;
    EXPECT_EQ(std::string(unnamed.name()).rfind("Unnamed.", 0), 0u);
}

TEST_F(CounterTest, SlowestAndInteresting) {
    VtsPerformanceCounter c("t");
    Run(c, 0, "zero");
    EXPECT_EQ(c.slowestTicks(), 0u);  // a call of 0 ms never becomes the slowest
    EXPECT_EQ(c.slowestEvidence(), "");

    VtsPerformanceCounter d("d");
    Run(d, 20, "first");
    Run(d, 10, "second");
    Run(d, 15, "third");
    EXPECT_EQ(d.slowestTicks(), 20u);
    EXPECT_EQ(d.slowestEvidence(), "first");
    EXPECT_EQ(d.interestingEvidence(), "third");  // average 15 is not below the previous 15
    EXPECT_EQ(d.interestingTicks(), 15u);
    EXPECT_EQ(d.count(), 3);
    EXPECT_EQ(d.ticks(), 45u);
    EXPECT_EQ(d.returnState(0), 3);
    EXPECT_EQ(d.active(), 0);
}

TEST_F(CounterTest, SlotsAndDisabledActivities) {
    VtsPerformanceCounter c("slots");
    std::vector<std::unique_ptr<VtsPerformanceActivity>> running;
    for (int i = 0; i < 3; ++i) running.push_back(std::make_unique<VtsPerformanceActivity>(c));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.slot(i), running[static_cast<std::size_t>(i)].get());
    Now() = 7 * 200 + 2;  // tick % 7 != 1: no slot for a fourth
    running.push_back(std::make_unique<VtsPerformanceActivity>(c));
    EXPECT_EQ(c.slot(3), nullptr);
    Now() = 7 * 200 + 1;
    running.push_back(std::make_unique<VtsPerformanceActivity>(c));
    EXPECT_EQ(c.slot(3), running.back().get());
    EXPECT_EQ(c.maxActive(), 5);
    running[0]->SetReturnState(VtsPerformanceActivity::kDisabled);
    running[1]->SetReturnState(42);  // out of range: counted as state 0
    running.clear();
    EXPECT_EQ(c.count(), 4);
    EXPECT_EQ(c.returnState(0), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.slot(i), nullptr);
}

}  // namespace
}  // namespace base
