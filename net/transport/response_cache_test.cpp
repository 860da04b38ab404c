/*
 * Tests ResponseCache through its public calls only. It covers byte-sum collisions that share a
 * chain but not an answer, and the 1..kMaxPairBytes bound on both sides of a pair. It also covers
 * oldest-first eviction in a full chain, answers that stay valid after Clear, and HitTotal's -1
 * before any insert and after Clear.
 */
#include "net/transport/response_cache.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace net {
namespace {

// Views the string's bytes without copying, so the string must outlive the span; temporaries
// passed in live until the end of the calling expression.
std::span<const std::uint8_t> B(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(ResponseCache, SameByteSumSharesAChainButNotAnAnswer) {
    ResponseCache cache;
    std::string a = "PINBac", b = "PINBbb";  // 'a'+'c' == 'b'+'b'
    ASSERT_EQ(ResponseCache::ChainOf(B(a)), ResponseCache::ChainOf(B(b)));
    // -1 here, since no insert has created the table yet.
    EXPECT_EQ(cache.HitTotal(), -1);
    ASSERT_TRUE(cache.Insert(B(a), B("answer-a")));
    EXPECT_EQ(cache.LookUp(B(b)), std::nullopt);
    const auto hit = cache.LookUp(B(a));
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(std::string(hit->begin(), hit->end()), "answer-a");
    cache.LookUp(B(a));
    // Two hits on the same entry; the missed LookUp of b added nothing.
    EXPECT_EQ(cache.HitTotal(), 2);
}

TEST(ResponseCache, PairSizeLimits) {
    ResponseCache cache;
    // 8192 is kMaxPairBytes, the largest size allowed on either side; 8193 is one over.
    std::string max(8192, 'x'), over(8193, 'x');
    EXPECT_FALSE(cache.Insert(B(over), B("a")));
    EXPECT_FALSE(cache.Insert(B("q"), B(over)));
    EXPECT_FALSE(cache.Insert(B(""), B("a")));
    EXPECT_FALSE(cache.Insert(B("q"), B("")));
    EXPECT_EQ(cache.LookUp(B(over)), std::nullopt);
    EXPECT_TRUE(cache.Insert(B(max), B(max)));
    EXPECT_NE(cache.LookUp(B(max)), std::nullopt);
}

TEST(ResponseCache, ChainsAreBoundedDroppingTheOldest) {
    ResponseCache cache;
    // Requests of n bytes of 0 and one byte 257: all land in the same chain.
    auto request = [](std::size_t n) {
        // request(n) is n-1 zero bytes followed by a 1, so every request sums to 1 and lands in
        // chain 1, while their lengths keep them distinct.
        std::string r(n, '\0');
        r.back() = 1;
        return r;
    };
    // kMaxChainEntries + 1 inserts into one chain force exactly one eviction.
    for (std::size_t n = 1; n <= ResponseCache::kMaxChainEntries + 1; ++n) {
        ASSERT_TRUE(cache.Insert(B(request(n)), B("a")));
    }
    EXPECT_EQ(cache.LookUp(B(request(1))), std::nullopt);  // the oldest went
    EXPECT_NE(cache.LookUp(B(request(2))), std::nullopt);
    EXPECT_NE(cache.LookUp(B(request(ResponseCache::kMaxChainEntries + 1))), std::nullopt);
}

TEST(ResponseCache, AnAnswerHandedOutOutlivesClearAndTheDroppedEntry) {
    ResponseCache cache;
    ASSERT_TRUE(cache.Insert(B("req"), B("ans")));
    const auto answer = cache.LookUp(B("req"));
    ASSERT_TRUE(answer.has_value());
    cache.Insert(B("req"), B("other"));  // a second pair for the same request does not touch the copy
    cache.Clear();
    EXPECT_EQ(std::string(answer->begin(), answer->end()), "ans");
}

TEST(ResponseCache, ClearDropsTheTable) {
    ResponseCache cache;
    cache.Insert(B("req"), B("ans"));
    cache.LookUp(B("req"));
    EXPECT_EQ(cache.HitTotal(), 1);
    cache.Clear();
    EXPECT_EQ(cache.HitTotal(), -1);
    EXPECT_EQ(cache.LookUp(B("req")), std::nullopt);
}

}  // namespace
}  // namespace net
