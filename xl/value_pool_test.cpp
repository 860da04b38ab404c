/*
 * Unit tests that drive records and text buffers through allocation and Free12, then check the
 * list sizes and the four named counters. Tests on the process-wide pools compare counter deltas
 * against readings taken at their start, since earlier tests leave counts behind. Tests on a local
 * ValuePools start from empty lists and can check exact counts.
 */
#include "xl/value_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "xl/excel_text.h"
#include "xl/value_pool.h"

namespace xl {
namespace {

// value() throws std::bad_optional_access for an unknown name, so a misspelt counter fails the
// test instead of reading as zero.
std::uint32_t Count(const char* name) { return MemoryCounter(name).value(); }

TEST(ValuePools, SeventeenTextResultsLeaveSixteenBuffersPooledAndFreeOne) {
    std::vector<xl::XLOPER12*> results;
    for (int i = 0; i < 17; ++i) {
        xl::XLOPER12* r = AllocResult12();
        SetResultText12(r, "pooled text");
        r->xltype |= xl::xlbitDLLFree;
        results.push_back(r);
    }
    // Giving back 17 values fills both 16-slot lists and frees the seventeenth of each, so the
    // lists end full whatever they held before.
    for (xl::XLOPER12* r : results) GlobalValuePools().Free12(r);
    EXPECT_EQ(GlobalValuePools().PooledTextBuffers(), 16u);
    EXPECT_EQ(GlobalValuePools().PooledResults(), 16u);

    // The next 17 requests find 16 in the lists and allocate one.
    const std::uint32_t hits = Count("memory.buffer.listhit");
    const std::uint32_t misses = Count("memory.buffer.listmiss");
    const std::uint32_t recordHits = Count("memory.xloper12.listhit");
    const std::uint32_t recordMisses = Count("memory.xloper12.listmiss");
    results.clear();
    for (int i = 0; i < 17; ++i) {
        xl::XLOPER12* r = AllocResult12();
        SetResultText12(r, "again");
        r->xltype |= xl::xlbitDLLFree;
        results.push_back(r);
    }
    EXPECT_EQ(Count("memory.buffer.listhit") - hits, 16u);
    EXPECT_EQ(Count("memory.buffer.listmiss") - misses, 1u);
    EXPECT_EQ(Count("memory.xloper12.listhit") - recordHits, 16u);
    EXPECT_EQ(Count("memory.xloper12.listmiss") - recordMisses, 1u);
    for (xl::XLOPER12* r : results) GlobalValuePools().Free12(r);
}

TEST(ValuePools, LargeBufferJoinsThePoolAndServesSmallRequestsOnly) {
    ValuePools pools;
    // A 300-character text result asks for 2 x 300 + 10 bytes.
    xl::XCHAR* big = pools.AllocTextBuffer12(610);
    EXPECT_EQ(pools.Counter("memory.buffer.listmiss"), 1u);
    xl::XLOPER12* record = pools.AllocResult12();
    record->val.str = big;
    record->xltype = xl::xltypeStr | xl::xlbitDLLFree;
    // Free12 puts the 610-byte buffer on the list even though it is larger than 512 bytes.
    pools.Free12(record);
    ASSERT_EQ(pools.PooledTextBuffers(), 1u);

    xl::XCHAR* tooBig = pools.AllocTextBuffer12(513);  // never served from the list
    EXPECT_NE(tooBig, big);
    EXPECT_EQ(pools.Counter("memory.buffer.listmiss"), 2u);
    // A 512-byte request may take the pooled buffer, which here is the 610-byte one and so more
    // than big enough.
    xl::XCHAR* reused = pools.AllocTextBuffer12(512);
    EXPECT_EQ(reused, big);
    EXPECT_EQ(pools.Counter("memory.buffer.listhit"), 1u);

    // Both buffers go back through records, as xlAutoFree12 would hand them, so nothing taken in
    // this test stays outstanding.
    for (xl::XCHAR* buffer : {tooBig, reused}) {
        xl::XLOPER12* r = pools.AllocResult12();
        r->val.str = buffer;
        r->xltype = xl::xltypeStr | xl::xlbitDLLFree;
        pools.Free12(r);
    }
}

TEST(ValuePools, ThreeHundredCharacterResultTakesAFreshBuffer) {
    const std::string text(300, 'x');
    const std::uint32_t misses = Count("memory.buffer.listmiss");
    xl::XLOPER12* r = AllocResult12();
    EXPECT_EQ(SetResultText12(r, text.c_str()), 300);
    EXPECT_EQ(Count("memory.buffer.listmiss") - misses, 1u);  // 610 bytes: above the pooled size
    // The first element holds the length, 300, and the characters follow it.
    EXPECT_EQ(r->val.str[0], 300);
    EXPECT_EQ(TextFromValue12(r), text);
    r->xltype |= xl::xlbitDLLFree;
    GlobalValuePools().Free12(r);
}

TEST(ValuePools, EmptyTextIsStaticAndNeverFreed) {
    ValuePools pools;
    // An empty string and a null pointer both give the static empty text.
    for (const char* empty : {"", static_cast<const char*>(nullptr)}) {
        xl::XLOPER12* r = pools.AllocResult12();
        EXPECT_EQ(SetResultText12(r, empty), 0);
        EXPECT_EQ(r->val.str, StaticEmptyText12());
        EXPECT_EQ(r->xltype, xl::xltypeStr);  // no ownership flag on the text itself
        r->xltype |= xl::xlbitDLLFree;          // the record came from the pool
        pools.Free12(r);
    }
    // The static text never joins the buffer list. The second record request reuses the first
    // record, so exactly one record is pooled.
    EXPECT_EQ(pools.PooledTextBuffers(), 0u);
    EXPECT_EQ(pools.PooledResults(), 1u);
    EXPECT_EQ(StaticEmptyText12()[0], 0);
}

TEST(ValuePools, CountersAreReadByName) {
    EXPECT_TRUE(MemoryCounter("memory.xloper12.listhit").has_value());
    EXPECT_TRUE(MemoryCounter("memory.buffer.listmiss").has_value());
    EXPECT_FALSE(MemoryCounter("memory.nothing").has_value());
}

TEST(ValuePools, PooledResultGoesBackUnlessReleased) {
    // A PooledResult takes a record and gives it back. With an empty list it allocates one and
    // returns it, leaving 1 pooled, hence the floor of 1.
    const std::size_t pooled = std::max<std::size_t>(GlobalValuePools().PooledResults(), 1);
    { PooledResult kept; }
    EXPECT_EQ(GlobalValuePools().PooledResults(), pooled);

    xl::XLOPER12* released = nullptr;
    {
        PooledResult r;
        r->val.err = xl::xlerrNA;
        r->xltype = xl::xltypeErr | xl::xlbitDLLFree;
        released = r.release();
    }
    // The released record stays out of the pool until Free12 returns it.
    EXPECT_EQ(GlobalValuePools().PooledResults(), pooled - 1);
    GlobalValuePools().Free12(released);
    EXPECT_EQ(GlobalValuePools().PooledResults(), pooled);
}

}  // namespace
}  // namespace xl
