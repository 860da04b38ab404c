// Result records and text buffers for values handed to Excel with the DLL-free bit. Thread-safe
// functions return thousands of values per recalculation, so records and buffers of up to 512 bytes
// are recycled through two fixed 16-slot lists, each behind its own short-held lock. Excel hands every
// such value back through xlAutoFree12, which puts record and buffer back (or frees them when the
// lists are full). Lists only grow to 16 entries and are never trimmed while the add-in is loaded.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "xl/xl_api.h"

namespace xl {

class ValuePools {
public:
    static constexpr std::size_t kSlots = 16;
    static constexpr std::size_t kMinTextBufferBytes = 512;

    ValuePools() = default;
    ValuePools(const ValuePools&) = delete;
    ValuePools& operator=(const ValuePools&) = delete;

    // A 32-byte record, contents undefined. Never null (allocation failure throws std::bad_alloc).
    xl::XLOPER12* AllocResult12();
    // A buffer of at least max(bytes, 512) bytes. Only requests of 512 bytes or less reuse pooled buffers.
    xl::XCHAR* AllocTextBuffer12(std::size_t bytes);
    // What xlAutoFree12 does: returns the text buffer (unless it is the static empty text) and the record.
    void Free12(xl::XLOPER12* value);

    std::size_t PooledResults();
    std::size_t PooledTextBuffers();

    // "memory.xloper12.listhit", "memory.xloper12.listmiss", "memory.buffer.listhit", "memory.buffer.listmiss".
    std::optional<std::uint32_t> Counter(std::string_view name) const;

private:
    template <typename T>
    struct SlotList {
        base::SpinningMutex lock;
        std::array<std::unique_ptr<T>, kSlots> slots GUARDED_BY(lock);
        std::unique_ptr<T> Take() EXCLUDES(lock);
        // Gives the item back; returns it again when every slot is taken.
        std::unique_ptr<T> Put(std::unique_ptr<T> item) EXCLUDES(lock);
        std::size_t Count() EXCLUDES(lock);
    };

    SlotList<xl::XLOPER12> results_;
    SlotList<xl::XCHAR[]> buffers_;
    std::atomic<std::uint32_t> resultHits_{0};
    std::atomic<std::uint32_t> resultMisses_{0};
    std::atomic<std::uint32_t> bufferHits_{0};
    std::atomic<std::uint32_t> bufferMisses_{0};
};

// The process-wide pools (created with their locks on first use; opening the add-in creates them).
ValuePools& GlobalValuePools();

xl::XLOPER12* AllocResult12();
xl::XCHAR* AllocTextBuffer12(std::size_t bytes);
// Reads one of the four pool counters by name; nothing for an unknown name.
std::optional<std::uint32_t> MemoryCounter(std::string_view name);

// Registers the four pool counters ("memory.xloper12.listhit", ...) as named counters.
void RegisterMemoryCounters();

// The static empty text of every empty text result (a single zero length word). Never freed.
xl::XCHAR* StaticEmptyText12();

// A record from AllocResult12 that goes back to the pool unless released to Excel.
class PooledResult {
public:
    PooledResult();  // the record starts as xltypeNil
    ~PooledResult();
    PooledResult(const PooledResult&) = delete;
    PooledResult& operator=(const PooledResult&) = delete;

    xl::XLOPER12* get() const { return value_; }
    xl::XLOPER12* operator->() const { return value_; }
    // Hands the record over (to Excel, as a result with the DLL-free bit); this object forgets it.
    xl::XLOPER12* release();

private:
    xl::XLOPER12* value_;
};

}  // namespace xl
