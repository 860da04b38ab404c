// The value pools from many threads at once, as Excel's calculation threads use them: records and text
// buffers taken, filled, handed out and given back concurrently. Nothing here measures time; the tests
// check that every value keeps its own contents while it is out and that the counters add up. They are
// worth most in the ThreadSanitizer build (the tsan preset), which also checks the locking itself.
#include "xl/value_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "xl/excel_text.h"

namespace xl {
namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 150;
// More values out at once per thread than a list has slots, so lists fill up and overflow is freed.
constexpr int kHeld = static_cast<int>(ValuePools::kSlots) + 4;

std::uint32_t Counter(const ValuePools& pools, const char* name) { return pools.Counter(name).value(); }

// The characters value (thread, round, index) writes: a counted text that names it.
std::u16string Pattern(int thread, int round, int index, std::size_t length) {
    std::u16string text(length, u'\0');
    for (std::size_t i = 0; i < length; ++i) {
        text[i] = static_cast<char16_t>(u'A' + (thread * 7 + round * 3 + index + static_cast<int>(i)) % 26);
    }
    return text;
}

// Request sizes around the pooled size: the pool serves requests of 512 bytes or less.
constexpr std::size_t kRequestBytes[] = {2, 64, 510, 512, 513, 700, 2048};

TEST(ValuePoolStress, ConcurrentAllocateFillFreeKeepsEveryValueAndTheCounts) {
    ValuePools pools;
    std::latch start(kThreads);  // every thread begins once all are running, so they overlap
    std::atomic<int> corrupted{0};
    std::atomic<std::uint64_t> bufferRequests{0};
    std::atomic<std::uint64_t> pooledSizeRequests{0};

    auto work = [&](int thread) {
        std::vector<XLOPER12*> held;
        std::vector<std::u16string> expected;
        start.arrive_and_wait();
        for (int round = 0; round < kRounds; ++round) {
            held.clear();
            expected.clear();
            for (int index = 0; index < kHeld; ++index) {
                XLOPER12* value = pools.AllocResult12();
                const std::size_t bytes = kRequestBytes[(thread + round + index) % std::size(kRequestBytes)];
                // Every buffer holds at least max(bytes, 512) bytes: the counted text fills all of it.
                const std::size_t usable = (bytes < ValuePools::kMinTextBufferBytes ? ValuePools::kMinTextBufferBytes
                                                                                    : bytes) / sizeof(XCHAR);
                XCHAR* buffer = pools.AllocTextBuffer12(bytes);
                bufferRequests.fetch_add(1, std::memory_order_relaxed);
                if (bytes <= ValuePools::kMinTextBufferBytes) pooledSizeRequests.fetch_add(1);
                std::u16string text = Pattern(thread, round, index, usable - 1);
                buffer[0] = static_cast<XCHAR>(text.size());
                text.copy(buffer + 1, text.size());
                value->val.str = buffer;
                value->xltype = xltypeStr | xlbitDLLFree;
                held.push_back(value);
                expected.push_back(std::move(text));
            }
            // Whatever the other threads did meanwhile, every value still holds what this thread wrote.
            for (std::size_t i = 0; i < held.size(); ++i) {
                const XCHAR* str = held[i]->val.str;
                const std::size_t length = str[0];
                if (held[i]->xltype != (xltypeStr | xlbitDLLFree) || length != expected[i].size() ||
                    std::u16string(str + 1, length) != expected[i]) {
                    corrupted.fetch_add(1, std::memory_order_relaxed);
                }
            }
            // Give back in an order that differs between threads, as Excel frees values as it pleases.
            for (std::size_t i = 0; i < held.size(); ++i) {
                pools.Free12(held[(i * 7 + static_cast<std::size_t>(thread)) % held.size()]);
            }
        }
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
    for (auto& t : threads) t.join();

    EXPECT_EQ(corrupted.load(), 0);
    const std::uint64_t records = std::uint64_t{kThreads} * kRounds * kHeld;
    EXPECT_EQ(Counter(pools, "memory.xloper12.listhit") + std::uint64_t{Counter(pools, "memory.xloper12.listmiss")},
              records);
    EXPECT_EQ(Counter(pools, "memory.buffer.listhit") + std::uint64_t{Counter(pools, "memory.buffer.listmiss")},
              bufferRequests.load());
    // Only requests of the pooled size can hit; larger ones always miss.
    EXPECT_LE(Counter(pools, "memory.buffer.listhit"), pooledSizeRequests.load());
    EXPECT_GT(Counter(pools, "memory.xloper12.listhit"), 0u);
    // Some thread held more values than the lists have slots, and everything has come back: both lists are
    // full, never more.
    EXPECT_EQ(pools.PooledResults(), ValuePools::kSlots);
    EXPECT_EQ(pools.PooledTextBuffers(), ValuePools::kSlots);
}

// The add-in's own path on the process-wide pools: a PooledResult filled with SetResultText12, either
// released to Excel and given back through Free12 (what xlAutoFree12 does), or dropped unreleased.
TEST(ValuePoolStress, PooledResultsWithTextFromManyThreadsComeBackWhole) {
    ValuePools& pools = GlobalValuePools();
    auto records = [] {
        return std::uint64_t{MemoryCounter("memory.xloper12.listhit").value()} +
               MemoryCounter("memory.xloper12.listmiss").value();
    };
    const std::uint64_t recordsBefore = records();
    std::atomic<int> wrong{0};
    constexpr int kValues = 2000;
    std::latch start(kThreads);

    auto work = [&](int thread) {
        std::vector<XLOPER12*> handedOut;
        start.arrive_and_wait();
        for (int i = 0; i < kValues; ++i) {
            const std::string text = "t" + std::to_string(thread) + "/" + std::to_string(i) +
                                     std::string(static_cast<std::size_t>(i % 300), 'x');
            PooledResult result;
            if (SetResultText12(result.get(), text.c_str()) != static_cast<int>(text.size())) wrong.fetch_add(1);
            result->xltype |= xlbitDLLFree;
            if (i % 3 == 0) continue;  // dropped: the record and its buffer go back at once
            handedOut.push_back(result.release());
            if (handedOut.size() == 24) {
                for (XLOPER12* value : handedOut) {
                    if (TextFromValue12(value).rfind("t" + std::to_string(thread) + "/", 0) != 0) wrong.fetch_add(1);
                    pools.Free12(value);
                }
                handedOut.clear();
            }
        }
        for (XLOPER12* value : handedOut) pools.Free12(value);
    };

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(work, t);
    for (auto& t : threads) t.join();

    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(records() - recordsBefore, std::uint64_t{kThreads} * kValues);
    EXPECT_EQ(pools.PooledResults(), ValuePools::kSlots);
    EXPECT_EQ(pools.PooledTextBuffers(), ValuePools::kSlots);
}

}  // namespace
}  // namespace xl
