// The in-memory cache of request/answer pairs kept by each host connection. A request is found by its
// exact bytes; the chain is chosen by the plain byte sum of the request so that a look-up costs one
// pass over it. Pairs outside 1..8192 bytes (either side) are never stored, and every chain keeps at
// most kMaxChainEntries pairs, dropping its oldest, so memory stays bounded however long Excel runs.
//
// The cache has a short lock of its own, so it is safe on its own; callers still hold the host's lock
// around a look-up, the execute and the insertion that follows, which makes the three one step for the
// host. A look-up hands out a copy of the answer, which stays good whatever happens to the cache later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/mutex.h"
#include "base/thread_annotations.h"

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

    // A copy of the stored answer for a byte-identical request, or nothing. A hit adds one to the entry's
    // count.
    std::optional<std::vector<std::uint8_t>> LookUp(std::span<const std::uint8_t> request) EXCLUDES(lock_);

    // Appends a pair (no check for an equal request already stored). Pairs of the wrong size are
    // ignored. Returns true when stored.
    bool Insert(std::span<const std::uint8_t> request, std::span<const std::uint8_t> answer) EXCLUDES(lock_);

    // Frees every entry and the table.
    void Clear() EXCLUDES(lock_);

    // The sum of the hit counts of all entries; -1 when the table does not exist (never stored or
    // cleared).
    long HitTotal() const EXCLUDES(lock_);

    static std::size_t ChainOf(std::span<const std::uint8_t> request);

private:
    struct Entry {
        std::vector<std::uint8_t> request;
        std::vector<std::uint8_t> answer;
        long hits = 0;
    };
    using Chain = std::deque<Entry>;
    mutable base::Mutex lock_;
    std::unique_ptr<std::vector<Chain>> table_ GUARDED_BY(lock_);  // created on the first insertion
};

}  // namespace net
