// Local tables read from many threads at once, as Excel's calculation threads read them, while tables are
// published and entries marked: readers take no lock, so a table must become visible only complete and
// never change afterwards. Nothing here measures time; the tests check that every answer is the right one
// and that an answer, once given, keeps being given. They are worth most in the ThreadSanitizer build.
#include "pinboard/local_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/app_services_test_util.h"
#include "net/kexo_client.h"
#include "net/transport/ref_server_test_util.h"
#include "net/transport/server_list.h"
#include "net/transport/servers_def.h"
#include "pinboard/local_tables_test_util.h"
#include "pinboard/pinboard_test_util.h"
#include "pinboard/table_fetch_queue.h"
#include "xl/excel_text.h"
#include "xl/value_pool.h"

namespace pinboard {
namespace {

using testing::Result;

constexpr int kReaders = 6;
constexpr std::int32_t kKeys = 120;  // rows 1..kKeys; higher keys are absent

net::KexoLibClient Describe(std::string_view name, std::string_view p1, std::string_view p2 = {}) {
    return testing::Describe(name, {p1, p2});
}

// What department d's table holds for key k.
double Expected(int mode, std::size_t department, std::int32_t key) {
    if (key < 1 || key > kKeys) return 0.0;  // absent keys answer 0
    const double base = static_cast<double>(department) * 1000.0 + key;
    return mode == 2 ? base : base + 0.25;
}

std::vector<std::uint8_t> NumberTable(int mode, std::size_t department) {
    net::KexoLibClient c;
    c.BeginRecord(mode == 2 ? "CAC2" : "CAC3");
    c.AddInt(101, kKeys);
    for (std::int32_t key = 1; key <= kKeys; ++key) {
        c.OpenNested("CROW");
        c.AddInt(21, key);
        if (mode == 2) {
            c.AddInt(3, static_cast<std::int32_t>(Expected(mode, department, key)));
        } else {
            c.AddDouble(3, Expected(mode, department, key));
        }
        c.CloseNested();
    }
    auto b = c.TxBuffer();
    return {b.begin(), b.end()};
}

std::vector<std::uint8_t> NameTable(const char* prefix) {
    net::KexoLibClient c;
    c.BeginRecord("CAC1");
    c.AddInt(101, kKeys);
    for (std::int32_t key = 1; key <= kKeys; ++key) {
        c.OpenNested("CROW");
        c.AddInt(21, key);
        c.AddString(3, prefix + std::to_string(key));
        c.CloseNested();
    }
    auto b = c.TxBuffer();
    return {b.begin(), b.end()};
}

// Lets the readers make progress before the next step: waits (without a clock) until they have done
// `passes` more passes in all.
void WaitForPasses(const std::atomic<long>& counter, long passes) {
    const long target = counter.load() + passes;
    while (counter.load() < target) std::this_thread::yield();
}

constexpr std::array<const char*, 6> kDepartments = {"GRO", "FRS", "DAI", "BAK", "MEA", "LIQ"};
constexpr std::array<std::int32_t, 5> kProbeKeys = {1, 2, kKeys / 2, kKeys, kKeys + 1};

// Modes 2 and 3: readers answer every department while a worker publishes one table per department (the
// first fills the entry's first table, the others are chained behind it) and another thread marks the
// entry's mode again and adds entries for other servers at the head of the definition's list.
class ChainedTablesStress : public ::testing::TestWithParam<int> {};

TEST_P(ChainedTablesStress, ReadersSeeOnlyCompleteTablesWhileTablesArePublishedAndEntriesMarked) {
    const int mode = GetParam();
    KexoLibPinboardDefinition def;
    def.useCount = 1;  // calls would queue fetches, but local processing is off: nothing is queued
    net::ServersDef server;
    server.SetAddress("tables.example:8080");
    PinboardServerEntry* entry = FindServerEntry(def, server, true);
    ASSERT_NE(entry, nullptr);
    SetLocalMode(*entry, mode);

    std::atomic<bool> published{false};
    std::atomic<int> wrong{0};
    std::atomic<int> lost{0};
    std::atomic<long> answered{0};
    std::atomic<long> passes{0};

    auto reader = [&](int thread) {
        // Each call describes itself, as each worksheet call does.
        std::vector<std::vector<net::KexoLibClient>> requests(kDepartments.size());
        for (std::size_t d = 0; d < kDepartments.size(); ++d) {
            for (std::int32_t key : kProbeKeys) {
                requests[d].push_back(Describe("dept.units", std::to_string(key), kDepartments[d]));
            }
        }
        std::array<bool, kDepartments.size()> seen{};
        bool last = false;
        for (int round = 0; !last; ++round, passes.fetch_add(1)) {
            last = published.load(std::memory_order_acquire);  // one full pass after the worker is done
            for (std::size_t i = 0; i < kDepartments.size(); ++i) {
                const std::size_t d = (i + static_cast<std::size_t>(thread + round)) % kDepartments.size();
                PinboardServerEntry* found = FindServerEntry(def, server, false);
                if (found != entry) {
                    wrong.fetch_add(1);
                    continue;
                }
                for (std::size_t k = 0; k < kProbeKeys.size(); ++k) {
                    Result result;
                    if (!TryLocalAnswer(*found, result.get(), requests[d][k])) {
                        if (seen[d]) lost.fetch_add(1);  // a table, once visible, stays visible
                        continue;
                    }
                    seen[d] = true;
                    answered.fetch_add(1, std::memory_order_relaxed);
                    if (result.get()->xltype != (xl::xltypeNum | xl::xlbitDLLFree) ||
                        result.get()->val.num != Expected(mode, d, kProbeKeys[k])) {
                        wrong.fetch_add(1);
                    }
                }
            }
        }
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < kReaders; ++t) threads.emplace_back(reader, t);
    // The marker: the same mode reported again by answers, and other servers' entries created meanwhile.
    std::atomic<bool> marking{true};
    std::thread marker([&] {
        std::vector<net::ServersDef> others(24);
        for (std::size_t i = 0; marking.load(std::memory_order_acquire); ++i) {
            SetLocalMode(*entry, mode);
            if (i < others.size()) {
                others[i].SetAddress("other" + std::to_string(i) + ".example:81");
                RecordLocalProcessingMode(def, others[i], mode);
            }
            std::this_thread::yield();
        }
    });
    // The worker: one table per department, in order, each while the readers are busy; a mode-1 answer for
    // the filled first table is refused.
    for (std::size_t d = 0; d < kDepartments.size(); ++d) {
        WaitForPasses(passes, 2 * kReaders);
        EXPECT_TRUE(PublishFetchedTable(*entry, NumberTable(mode, d), Describe("dept.units", "1", kDepartments[d])));
        if (d == 0) {
            EXPECT_FALSE(PublishFetchedTable(*entry, NameTable("late "), Describe("dept.units", "1")));
        }
    }
    WaitForPasses(passes, 2 * kReaders);
    published.store(true, std::memory_order_release);
    for (auto& t : threads) t.join();
    marking.store(false, std::memory_order_release);
    marker.join();

    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(lost.load(), 0);
    // The last pass of every reader answered everything.
    EXPECT_GE(answered.load(), static_cast<long>(kReaders * kDepartments.size() * kProbeKeys.size()));
    // One chain of six complete tables, the first one the entry's own.
    std::size_t tables = 0;
    for (const PinboardLocalTable* t = &entry->firstTable; t != nullptr; t = t->next.load()) {
        EXPECT_TRUE(t->filled());
        EXPECT_EQ(t->parameterKey, std::string("&20=p2=") + kDepartments[tables]);
        EXPECT_EQ((t->flags.load() & PinboardLocalTable::kAdditional) != 0, tables != 0);
        ++tables;
    }
    EXPECT_EQ(tables, kDepartments.size());
    EXPECT_TRUE(entry->firstTable.recordMap.empty());  // the refused mode-1 answer left no trace
    EXPECT_EQ(entry->mode.load(), mode);
}

INSTANTIATE_TEST_SUITE_P(IntegerAndRealTables, ChainedTablesStress, ::testing::Values(2, 3));

// Mode 1: readers ask before and after the table arrives; a second answer for the same table comes in
// while they read it and is refused, so every reader sees one table, complete, and only that one.
TEST(LocalTablesStress, ModeOneReadersSeeOneCompleteTableWhileALaterAnswerIsRefused) {
    KexoLibPinboardDefinition def;
    net::ServersDef server;
    server.SetAddress("names.example");
    PinboardServerEntry* entry = FindServerEntry(def, server, true);
    ASSERT_NE(entry, nullptr);
    SetLocalMode(*entry, 1);

    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::atomic<int> lost{0};
    std::atomic<long> answered{0};
    std::atomic<long> passes{0};

    auto reader = [&](int thread) {
        std::vector<net::KexoLibClient> requests;
        for (std::int32_t key : kProbeKeys) requests.push_back(Describe("shop.name.local", std::to_string(key)));
        bool seen = false;
        bool last = false;
        for (int round = 0; !last; ++round, passes.fetch_add(1)) {
            last = done.load(std::memory_order_acquire);
            const std::size_t k = static_cast<std::size_t>(thread + round) % kProbeKeys.size();
            Result result;
            if (!TryLocalAnswer(*entry, result.get(), requests[k])) {
                if (seen) lost.fetch_add(1);
                continue;
            }
            seen = true;
            answered.fetch_add(1, std::memory_order_relaxed);
            const std::int32_t key = kProbeKeys[k];
            if (key > kKeys) {
                // An absent key is answered by leaving the caller's error in place.
                if (result.get()->xltype != (xl::xltypeErr | xl::xlbitDLLFree)) wrong.fetch_add(1);
            } else if (xl::TextFromValue12(result.get()) != "shop " + std::to_string(key)) {
                wrong.fetch_add(1);
            }
        }
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < kReaders; ++t) threads.emplace_back(reader, t);
    WaitForPasses(passes, 20 * kReaders);  // asked before the table is there
    EXPECT_TRUE(PublishFetchedTable(*entry, NameTable("shop "), Describe("shop.name.local", "1")));
    for (int i = 0; i < 10; ++i) {
        WaitForPasses(passes, 10 * kReaders);
        EXPECT_FALSE(PublishFetchedTable(*entry, NameTable("renamed "), Describe("shop.name.local", "1")));
    }
    WaitForPasses(passes, 10 * kReaders);
    done.store(true, std::memory_order_release);
    for (auto& t : threads) t.join();

    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(lost.load(), 0);
    EXPECT_GE(answered.load(), kReaders);
    EXPECT_EQ(entry->firstTable.recordMap.size(), static_cast<std::size_t>(kKeys));
    EXPECT_EQ(entry->firstTable.next.load(), nullptr);
}

// The real path against the reference server: many threads call a mode-2 pinboard for several departments
// at once, queueing fetches that the fetch workers answer and publish while the others keep reading.
class LocalTablesServerStress : public testing::LocalProcessingServerTest {
protected:
    LocalTablesServerStress() : LocalProcessingServerTest({"--no-discovery"}) {}
};

TEST_F(LocalTablesServerStress, ManyCallersQueueAndReadTablesWhileWorkersPublishThem) {
    KexoLibPinboardDefinition def;
    def.useCount = 1;
    PinboardServerEntry* entry = FindServerEntry(def, *def_, true);
    SetLocalMode(*entry, 2);
    constexpr std::array<const char*, 4> kAsked = {"GRO", "DAI", "BAK", "FRS"};
    constexpr std::array<const char*, 3> kShops = {"1", "2", "3"};
    // Answers per thread, department and shop; -1 until answered locally.
    std::vector<std::array<std::array<double, kShops.size()>, kAsked.size()>> answers(kReaders);
    std::atomic<int> lost{0};

    auto caller = [&](int thread) {
        auto& mine = answers[static_cast<std::size_t>(thread)];
        for (auto& row : mine) row.fill(-1.0);
        // Bounded: the fetches are one at a time per entry and each takes one exchange with the server.
        for (int round = 0; round < 4000; ++round) {
            bool all = true;
            for (std::size_t d = 0; d < kAsked.size(); ++d) {
                for (std::size_t s = 0; s < kShops.size(); ++s) {
                    Result result;
                    if (TryLocalAnswer(*entry, result.get(), Describe("dept.units", kShops[s], kAsked[d]))) {
                        mine[d][s] = result.get()->val.num;
                    } else {
                        if (mine[d][s] >= 0.0) lost.fetch_add(1);
                        all = false;
                    }
                }
            }
            if (all) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < kReaders; ++t) threads.emplace_back(caller, t);
    for (auto& t : threads) t.join();
    // A caller that looked just before a table appeared may have queued that department once more: that fetch
    // ends before the server goes away.
    for (int i = 0; i < 1000 && entry->fetching.load() != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    EXPECT_EQ(lost.load(), 0);
    // Every caller got every answer, and all callers got the same ones.
    for (int t = 0; t < kReaders; ++t) {
        for (std::size_t d = 0; d < kAsked.size(); ++d) {
            for (std::size_t s = 0; s < kShops.size(); ++s) {
                EXPECT_GE(answers[static_cast<std::size_t>(t)][d][s], 0.0) << "thread " << t << " " << kAsked[d];
                EXPECT_EQ(answers[static_cast<std::size_t>(t)][d][s], answers[0][d][s]) << kAsked[d];
            }
        }
    }
    std::size_t tables = 0;
    for (const PinboardLocalTable* t = &entry->firstTable; t != nullptr; t = t->next.load()) ++tables;
    EXPECT_GE(tables, kAsked.size());  // a department fetched twice has two tables: the first one answers
    EXPECT_EQ(entry->fetching.load(), 0);
}

}  // namespace
}  // namespace pinboard
