// The in-memory cache of request/answer pairs kept by each host connection. A request is found by its
// exact bytes; the chain is chosen by the plain byte sum of the request so that a look-up costs one
// pass over it. Pairs outside 1..8192 bytes (either side) are never stored, and every chain keeps at
// most kMaxChainEntries pairs, dropping its oldest, so memory stays bounded however long Excel runs.
//
// No lock of its own: each calculation thread has its own host connection, and the host's lock is held
// around every use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

namespace net {

enum class CacheMode : int {
    LookUpOnly = 0,  // the default: answer from the cache when possible, never store
    Cacheable = 1,   // look up, and store the answer after a successful execute
    Bypass = 2,      // neither look up nor store
};

class ResponseCache {
public:
    static constexpr std::size_t kChains = 257;
    static constexpr std::size_t kMaxPairBytes = 8192;
    static constexpr std::size_t kMaxChainEntries = 64;

    // The stored answer for a byte-identical request, or null. A hit adds one to the entry's count.
    const std::vector<std::uint8_t>* LookUp(std::span<const std::uint8_t> request);

    // Appends a pair (no check for an equal request already stored). Pairs of the wrong size are
    // ignored. Returns true when stored.
    bool Insert(std::span<const std::uint8_t> request, std::span<const std::uint8_t> answer);

    // Frees every entry and the table.
    void Clear();

    // The sum of the hit counts of all entries; -1 when the table does not exist (never stored or
    // cleared).
    long HitTotal() const;

    static std::size_t ChainOf(std::span<const std::uint8_t> request);

private:
    struct Entry {
        std::vector<std::uint8_t> request;
        std::vector<std::uint8_t> answer;
        long hits = 0;
    };
    using Chain = std::deque<Entry>;
    std::unique_ptr<std::vector<Chain>> table_;  // created on the first insertion
};

}  // namespace net
