// A test fixture for timing counters: a clock that moves only when the test says so.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "base/performance_counter.h"

namespace base::testing {

class CounterTest : public ::testing::Test {
protected:
    void SetUp() override {
        Now() = 1000;
        VtsPerformanceCounter::SetTickSourceForTest(&FakeTicks);
    }
    void TearDown() override { VtsPerformanceCounter::SetTickSourceForTest(nullptr); }

    // One finished activity of the given duration.
    static void Run(VtsPerformanceCounter& c, std::uint32_t ms, std::string_view evidence) {
        VtsPerformanceActivity a(c);
        a.SetEvidence(evidence);
        Now() += ms;
    }

    static std::uint32_t& Now() {
        static std::uint32_t now = 0;
        return now;
    }

private:
    static std::uint32_t FakeTicks() { return Now(); }
};

}  // namespace base::testing
