/*
 * Keeps request/answer byte pairs in a table of kChains deques, which the first Insert creates and
 * Clear drops whole. ChainOf picks the deque from the byte sum. LookUp scans that deque under
 * lock_ for a byte-equal request and copies the answer out. Insert appends a copy and evicts from
 * the front, so a chain never holds more than kMaxChainEntries.
 */
#include "net/transport/response_cache.h"

#include <algorithm>
#include <new>

namespace net {

// Example: {1,2,3} sums to 6 and so does {3,3}, so both use chain 6; sharing a chain never shares
// an answer, because LookUp compares every byte.
std::size_t ResponseCache::ChainOf(std::span<const std::uint8_t> request) {
    std::size_t sum = 0;
    for (std::uint8_t b : request) sum += b;
    return sum % kChains;
}

std::optional<std::vector<std::uint8_t>> ResponseCache::LookUp(std::span<const std::uint8_t> request) {
    if (request.empty()) return std::nullopt;
    const std::size_t chain = ChainOf(request);
    base::MutexLock hold(lock_);
    // With no table yet (nothing stored, or Clear has run) the request is a miss, not an error.
    if (!table_) return std::nullopt;
    for (Entry& e : (*table_)[chain]) {
        if (e.request.size() == request.size() && std::equal(request.begin(), request.end(), e.request.begin())) {
            ++e.hits;
            return e.answer;
        }
    }
    return std::nullopt;
}

bool ResponseCache::Insert(std::span<const std::uint8_t> request, std::span<const std::uint8_t> answer) {
    if (request.empty() || request.size() > kMaxPairBytes || answer.empty() || answer.size() > kMaxPairBytes) {
        return false;
    }
    try {
        Entry e;
        e.request.assign(request.begin(), request.end());
        e.answer.assign(answer.begin(), answer.end());
        const std::size_t chainIndex = ChainOf(request);
        base::MutexLock hold(lock_);
        if (!table_) table_ = std::make_unique<std::vector<Chain>>(kChains);
        Chain& chain = (*table_)[chainIndex];
        while (chain.size() >= kMaxChainEntries) chain.pop_front();
        // The loop above evicts from the front, so once the push is done the chain holds at most
        // kMaxChainEntries: with 64 stored, the oldest is popped and the new pair goes to the
        // back.
        chain.push_back(std::move(e));
        return true;
    } catch (const std::bad_alloc&) {
        return false;  // a pair that cannot be stored is simply not cached
    }
}

void ResponseCache::Clear() {
    std::unique_ptr<std::vector<Chain>> dropped;
    {
        base::MutexLock hold(lock_);
        dropped = std::move(table_);
    }
    // The entries are freed here, outside the lock.
}

long ResponseCache::HitTotal() const {
    base::MutexLock hold(lock_);
    // -1 tells "no table" apart from a table whose entries have no hits.
    if (!table_) return -1;
    long total = 0;
    for (const Chain& chain : *table_) {
        for (const Entry& e : chain) total += e.hits;
    }
    return total;
}

}  // namespace net
