/*
 * Runs one counter once, sets its first user counter to 3 and writes it to a fresh client. It then
 * reads back the record type, the name (field 110), the call count (field 111) and the user
 * counter (field 160).
 */
#include "net/performance_statistics.h"

#include <gtest/gtest.h>

#include <string>

#include "base/performance_counter_test_util.h"
#include "net/kexo_field.h"

namespace net {
namespace {

using CounterTest = base::testing::CounterTest;

TEST_F(CounterTest, StatisticsRecord) {
    base::VtsPerformanceCounter c("stats");
    // A single Run, so a count of 1 is expected in field 111.
    Run(c, 5, "e");
    c.AddUserCounter(0, 3);
    KexoLibClient r;
    WriteCounterStatistics(c, r);
    EXPECT_EQ(RecordType(r.TxRecord()), "GSTA");
    std::string name;
    ASSERT_TRUE(r.GetText(110, 0, name, false));
    EXPECT_EQ(name, "stats");
    std::int32_t count = 0;
    ASSERT_TRUE(r.GetInt(111, count));
    EXPECT_EQ(count, 1);
    std::int64_t local = 0;
    ASSERT_TRUE(r.GetInt64(160, 0, local));
    EXPECT_EQ(local, 3);
}

}  // namespace
}  // namespace net
