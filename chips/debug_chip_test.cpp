#include "chips/debug_chip.h"

#include <gtest/gtest.h>

#include <regex>

#include "chips/chip_query.h"
#include "net/transport/byte_counters.h"
#include "pinboard/pinboard_performance.h"
#include "xl/value_pool.h"

namespace chips {
namespace {

// The counters the add-in registers when it starts.
void RegisterAddinCounters() {
    static const bool registered = [] {
        xl::RegisterMemoryCounters();
        net::RegisterNetworkCounters();
        pinboard::RegisterPinboardCounters();
        RegisterChipCounters();
        return true;
    }();
    (void)registered;
}

base::FieldValue Ask(std::string_view outputField, std::optional<std::int32_t> resultIndex = std::nullopt) {
    RegisterAddinCounters();
    net::KexoLibClient request;
    request.BeginRecord("CHPQ");
    request.AddString(110, "debug.self");
    request.AddString(111, outputField);
    if (resultIndex) request.AddInt(112, *resultIndex);
    base::FieldValue out;
    EXPECT_EQ(DebugChipValue(request, out), 1);
    return out;
}

TEST(DebugChipTest, VersionIsTheBuildTimeWhateverTheCase) {
    const std::regex form(R"([A-Z][a-z][a-z] [ 0-9][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2})");
    for (const char* name : {"version", "VERSION", "Version"}) {
        const base::FieldValue v = Ask(name);
        EXPECT_TRUE(v.IsBytes());
        EXPECT_TRUE(std::regex_match(v.Text(), form)) << v.Text();
        EXPECT_EQ(v.Text(), BuildTimeText());
    }
}

TEST(DebugChipTest, TestArrayOneIsResultIndexPlusOneAndUnknownNamesSaySo) {
    struct Case {
        const char* field;
        std::optional<std::int32_t> index;
        std::string text;
    } const cases[] = {
        {"testarray1", 4, "5"},
        {"TESTARRAY1", std::nullopt, "1"},
        {"testarray1", -1, "0"},
        {"no.such.field", 3, "?Unknown display name"},
        {"", std::nullopt, "?Unknown display name"},
    };
    for (const Case& c : cases) EXPECT_EQ(Ask(c.field, c.index).Text(), c.text) << c.field;
}

TEST(DebugChipTest, CountersAreIntegers) {
    ChipCallCount().store(41);
    ChipCallCount().fetch_add(1);
    const base::FieldValue calls = Ask("chip.callcount");
    EXPECT_TRUE(calls.IsInt32());
    EXPECT_EQ(calls.AsInt32(), 42);
    for (const char* name : {"pinboard.callcount", "memory.xloper12.listhit", "memory.buffer.listmiss",
                             "network.bytes.in", "network.bytes.out"}) {
        EXPECT_TRUE(Ask(name).IsInt32()) << name;
    }
}

TEST(DebugChipTest, ArrayHandlerGivesTenRowsOneToTen) {
    net::KexoLibClient request, answer;
    request.BeginRecord("CHPQ");
    ASSERT_EQ(DebugChipArray(request, answer, 100), 1);
    EXPECT_EQ(answer.AnswerType(), "ARAY");
    net::KexoLibClient row;
    int n = 0;
    for (; answer.FindNested("", n, row, true); ++n) {
        EXPECT_EQ(row.AnswerType(), "DATS");
        std::int32_t v = 0;
        EXPECT_TRUE(row.GetInt(100, v));
        EXPECT_EQ(v, n + 1);
    }
    EXPECT_EQ(n, 10);
}

}  // namespace
}  // namespace chips
