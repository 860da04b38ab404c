/*
 * Tests for the local-table layer: building request parameter strings, filling tables from encoded
 * records, answering lookups from filled tables, and fetching tables in the background from a
 * reference server. The first tests build table records by hand with KexoLibClient and pass them
 * straight to FillTable. The server tests start the server through the fixture, whose arguments
 * include a fault option for "shop.name" that the last test relies on. Fetches run on background
 * workers, so those tests poll the entry's fetching counter before they check results.
 */
#include "pinboard/local_tables.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/app_services_test_util.h"
#include "net/kexo_client.h"
#include "net/transport/ref_server_test_util.h"
#include "net/transport/server_list.h"
#include "pinboard/local_tables_test_util.h"
#include "pinboard/pinboard_test_util.h"
#include "pinboard/table_fetch_queue.h"
#include "xl/excel_text.h"
#include "xl/value_pool.h"

namespace pinboard {
namespace {

using testing::Describe;
using testing::Result;

// Builds the encoded bytes of one table record: the record type, then field 101 with value 20 only
// when hint is set, then whatever fields the rows callback adds. The result is a copy of the
// client's transmit buffer.
std::vector<std::uint8_t> Table(const char* type, bool hint, void (*rows)(net::KexoLibClient&)) {
    net::KexoLibClient c;
    c.BeginRecord(type);
    if (hint) c.AddInt(101, 20);
    rows(c);
    auto b = c.TxBuffer();
    return {b.begin(), b.end()};
}

TEST(LocalTablesTest, ParameterStringLeavesOutP1AndEmptyParameters) {
    // P1 ("7") is always left out and empty parameters are skipped, so only P3 and P5 remain, each
    // written as "p<position>=<value>": the first follows "&20=" and later ones follow "&". With
    // nothing left, the string is empty.
    EXPECT_EQ(RequestParameterString(Describe("x", {"7", "", "B", "", "D"})), "&20=p3=B&p5=D");
    EXPECT_EQ(RequestParameterString(Describe("x", {"7"})), "");
    EXPECT_EQ(RequestParameterString(Describe("x", {"", "A"})), "&20=p2=A");
}

TEST(LocalTablesTest, FillsEachTableKindAndRejectsOthers) {
    std::string type;
    PinboardLocalTable counts;
    // A CAC2 record maps the integer in field 21 (key) to the integer in field 3 (value). Key 1
    // appears twice, so the three rows give two entries.
    ASSERT_TRUE(FillTable(counts, Table("CAC2", false, [](net::KexoLibClient& c) {
                              const int rows[3][2] = {{1, 10}, {2, 20}, {1, 30}};
                              for (const auto& row : rows) {
                                  c.OpenNested("CROW");
                                  c.AddInt(21, row[0]);
                                  c.AddInt(3, row[1]);
                              }
                          }),
                          type));
    EXPECT_GE(counts.integerMap.bucket_count(), kDefaultTableSize);  // no field 101
    EXPECT_EQ(counts.integerMap.size(), 2u);
    EXPECT_EQ(counts.integerMap.at(1), 30);  // a later key replaces an earlier one

    PinboardLocalTable reals;
    // A CAC3 record with the size hint stores real values in numberMap instead.
    ASSERT_TRUE(FillTable(reals, Table("CAC3", true, [](net::KexoLibClient& c) {
                              c.OpenNested("CROW");
                              c.AddInt(21, 4);
                              c.AddDouble(3, 2.5);
                          }),
                          type));
    EXPECT_EQ(reals.numberMap.at(4), 2.5);

    PinboardLocalTable other;
    // A record of another type is refused, and so is an empty buffer.
    EXPECT_FALSE(FillTable(other, Table("PINR", true, [](net::KexoLibClient& c) { c.AddInt(3, 1); }), type));
    EXPECT_FALSE(FillTable(other, {}, type));
}

TEST(LocalTablesTest, ModeOneAnswersPresentKeysAndLeavesTheErrorForAbsentOnes) {
    KexoLibPinboardDefinition def;
    net::ServersDef server;
    server.SetAddress("tables.example:81");
    // With create set, the entry is added and keyed by the server's address text. A second lookup
    // without create returns the same pointer.
    PinboardServerEntry* entry = FindServerEntry(def, server, true);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->serverKey, "tables.example:81");
    EXPECT_EQ(FindServerEntry(def, server, false), entry);
    SetLocalMode(*entry, 1);
    std::string type;
    // The table is filled directly, so kFilled must be set by hand; no fetch ever runs to set it.
    ASSERT_TRUE(FillTable(entry->firstTable, Table("CAC1", true, [](net::KexoLibClient& c) {
                              c.OpenNested("CROW");
                              c.AddInt(21, 3);
                              c.AddString(3, "Wellington Central");
                          }),
                          type));
    entry->firstTable.flags = PinboardLocalTable::kFilled;

    Result hit;
    // In mode 1 a present key answers with its text, marked for DLL freeing. An absent key still
    // counts as answered, but the value is an error.
    EXPECT_TRUE(TryLocalAnswer(*entry, hit.get(), Describe("shop.name.local", {"3"})));
    EXPECT_EQ(xl::TextFromValue12(hit.get()), "Wellington Central");
    EXPECT_NE(hit.get()->xltype & xl::xlbitDLLFree, 0u);
    Result miss;
    EXPECT_TRUE(TryLocalAnswer(*entry, miss.get(), Describe("shop.name.local", {"4"})));
    EXPECT_EQ(miss.get()->xltype, xl::xltypeErr | xl::xlbitDLLFree);
}

// Background fetches against the reference server, through the default server of the list.
class LocalTablesServerTest : public testing::LocalProcessingServerTest {
protected:
    // Local processing is switched on in SetUp; the fault option makes the server answer
    // "shop.name" with something other than a table.
    LocalTablesServerTest() : LocalProcessingServerTest({"--no-discovery", "--fault-pinboard", "shop.name:wrong-table"}) {}
    // Polls every 10 ms, for up to about 10 s, until no fetch is running. The result reports
    // whether the entry really became idle.
    static bool WaitIdle(const PinboardServerEntry& e) {
        for (int i = 0; i < 1000 && e.fetching.load() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return e.fetching.load() == 0;
    }
    // Returns the numeric field of the result whatever its type, so the value only means something
    // when the call answered with a number.
    static double Local(PinboardServerEntry& e, std::string_view name, std::array<std::string_view, 6> p, bool* answered) {
        Result r;
        *answered = TryLocalAnswer(e, r.get(), Describe(name, p));
        return r.get()->val.num;
    }
};

// Mode 2 keeps one table per distinct parameter string, chained from firstTable through next.
TEST_F(LocalTablesServerTest, ModeTwoFetchesOneTablePerParameterString) {
    KexoLibPinboardDefinition def;
    def.useCount = 1;
    PinboardServerEntry* entry = FindServerEntry(def, *def_, true);
    SetLocalMode(*entry, 2);
    bool answered = true;
    Local(*entry, "dept.units", {"3", "GRO"}, &answered);
    EXPECT_FALSE(answered);
    // The fetch path carries the pinboard name, field 60 and the same parameter string that keys
    // the table.
    EXPECT_EQ(TableFetchPath(*entry, Describe("dept.units", {"3", "GRO"})), "/kexo/b/pinb?19=dept.units&60=1&20=p2=GRO");
    Local(*entry, "dept.units", {"3", "DAI"}, &answered);  // queues nothing while the first fetch runs
    EXPECT_FALSE(answered);
    ASSERT_TRUE(WaitIdle(*entry));
    EXPECT_EQ(entry->firstTable.parameterKey, "&20=p2=GRO");
    EXPECT_EQ(entry->firstTable.next.load(), nullptr);

    const double gro = Local(*entry, "dept.units", {"3", "GRO"}, &answered);
    EXPECT_TRUE(answered);
    EXPECT_GT(gro, 0.0);
    // In a filled numeric table, a key that is not present answers 0 instead of leaving the call
    // unanswered.
    EXPECT_EQ(Local(*entry, "dept.units", {"99999", "GRO"}, &answered), 0.0);  // absent key: 0
    EXPECT_TRUE(answered);

    Local(*entry, "dept.units", {"3", "DAI"}, &answered);  // now a second table is fetched
    EXPECT_FALSE(answered);
    ASSERT_TRUE(WaitIdle(*entry));
    PinboardLocalTable* second = entry->firstTable.next.load();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->parameterKey, "&20=p2=DAI");
    // A chained table carries kAdditional besides kFilled; fetching it leaves the first table's
    // answers unchanged.
    EXPECT_EQ(second->flags.load(), PinboardLocalTable::kFilled | PinboardLocalTable::kAdditional);
    Local(*entry, "dept.units", {"3", "DAI"}, &answered);
    EXPECT_TRUE(answered);
    EXPECT_EQ(Local(*entry, "dept.units", {"3", "GRO"}, &answered), gro);
}

// Two entries in modes 1 and 3 each queue a fetch on their first lookup. Both are answered after
// they go idle, using no more workers than kMaxFetchWorkers.
TEST_F(LocalTablesServerTest, ModeOneAndModeThreeTablesAnswerLocally) {
    KexoLibPinboardDefinition names, sales;
    names.useCount = sales.useCount = 1;
    PinboardServerEntry* n = FindServerEntry(names, *def_, true);
    PinboardServerEntry* s = FindServerEntry(sales, *def_, true);
    SetLocalMode(*n, 1);
    SetLocalMode(*s, 3);
    bool answered = true;
    Local(*n, "shop.name.local", {"1"}, &answered);
    EXPECT_FALSE(answered);
    Local(*s, "dept.sales", {"1", "FRS"}, &answered);
    EXPECT_FALSE(answered);
    ASSERT_TRUE(WaitIdle(*n));
    ASSERT_TRUE(WaitIdle(*s));
    Result name;
    ASSERT_TRUE(TryLocalAnswer(*n, name.get(), Describe("shop.name.local", {"1"})));
    EXPECT_FALSE(xl::TextFromValue12(name.get()).empty());
    EXPECT_GT(Local(*s, "dept.sales", {"1", "FRS"}, &answered), 0.0);
    EXPECT_TRUE(answered);
    EXPECT_GE(FetchWorkerCount(), 1);
    EXPECT_LE(FetchWorkerCount(), kMaxFetchWorkers);
}

// When the server answers with something that is not a table, the entry stays unfilled and its
// fetching mark is never cleared. No later lookup can queue another fetch, so the pinboard keeps
// going to the server.
TEST_F(LocalTablesServerTest, UnusableAnswersLeaveThePinboardWithTheServer) {
    KexoLibPinboardDefinition wrong;  // answered "PINR" instead of a table
    wrong.useCount = 1;
    PinboardServerEntry* e = FindServerEntry(wrong, *def_, true);
    SetLocalMode(*e, 1);
    bool answered = true;
    Local(*e, "shop.name", {"1"}, &answered);
    EXPECT_FALSE(answered);
    // Waits for the queue to drain, then waits a further 300 ms so the worker can finish handling
    // the bad answer.
    for (int i = 0; i < 100 && QueuedFetchCount() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(e->fetching.load(), 1);  // stays set: never fetched again
    EXPECT_FALSE(e->firstTable.filled());
    Local(*e, "shop.name", {"1"}, &answered);
    EXPECT_FALSE(answered);

    // With runOptions cleared, a lookup neither answers nor queues a fetch, so fetching stays 0.
    app_.runOptions = 0;  // local processing off: nothing is queued
    KexoLibPinboardDefinition off;
    off.useCount = 1;
    PinboardServerEntry* o = FindServerEntry(off, *def_, true);
    SetLocalMode(*o, 1);
    Local(*o, "shop.name.local", {"1"}, &answered);
    EXPECT_FALSE(answered);
    EXPECT_EQ(o->fetching.load(), 0);
}

}  // namespace
}  // namespace pinboard
