/*
 * Keeps pools of version-12 result records and text buffers for reuse. AllocResult12 and
 * AllocTextBuffer12 take from a pool when they can and allocate otherwise, counting hits and
 * misses. Free12 gives a record back, together with its text buffer, and frees whatever finds no
 * free slot. The counters can be read by name or registered as named counters. The global instance
 * and the PooledResult wrapper both go through these same functions.
 */
#include "xl/value_pool.h"

#include <functional>
#include <string>

#include "base/named_counters.h"
#include "base/no_destructor.h"

namespace xl {

template <typename T>
std::unique_ptr<T> ValuePools::SlotList<T>::Take() {
    base::SpinningMutexLock guard(lock);
    for (auto& slot : slots) {
        if (slot) return std::move(slot);
    }
    return nullptr;
}

template <typename T>
std::unique_ptr<T> ValuePools::SlotList<T>::Put(std::unique_ptr<T> item) {
    base::SpinningMutexLock guard(lock);
    for (auto& slot : slots) {
        if (!slot) {
            slot = std::move(item);
            return nullptr;
        }
    }
    return item;
}

template <typename T>
std::size_t ValuePools::SlotList<T>::Count() {
    base::SpinningMutexLock guard(lock);
    std::size_t n = 0;
    for (const auto& slot : slots) n += slot ? 1 : 0;
    return n;
}

xl::XLOPER12* ValuePools::AllocResult12() {
    if (auto pooled = results_.Take()) {
        resultHits_.fetch_add(1, std::memory_order_relaxed);
        return pooled.release();
    }
    resultMisses_.fetch_add(1, std::memory_order_relaxed);
    // A new record's contents are left uninitialised, as a pooled one's are.
    return std::make_unique_for_overwrite<xl::XLOPER12>().release();
}

xl::XCHAR* ValuePools::AllocTextBuffer12(std::size_t bytes) {
    // Only requests up to the minimum size may take a pooled buffer. Every pooled buffer is at
    // least that large.
    if (bytes <= kMinTextBufferBytes) {
        if (auto pooled = buffers_.Take()) {
            bufferHits_.fetch_add(1, std::memory_order_relaxed);
            return pooled.release();
        }
    }
    bufferMisses_.fetch_add(1, std::memory_order_relaxed);
    // Requests below the minimum still get a minimum-size buffer, so it can be pooled later.
    const std::size_t size = bytes < kMinTextBufferBytes ? kMinTextBufferBytes : bytes;
    // The byte size is rounded up to whole characters: with 2-byte characters, 21 bytes give 11
    // elements.
    return std::make_unique_for_overwrite<xl::XCHAR[]>((size + 1) / sizeof(xl::XCHAR)).release();
}

void ValuePools::Free12(xl::XLOPER12* value) {
    if (!value) return;
    // Only text that SetResultText12 built carries a pooled buffer; the static empty text never does.
    if (xl::BaseType(value->xltype) == xl::xltypeStr && value->val.str && value->val.str != StaticEmptyText12()) {
        std::unique_ptr<xl::XCHAR[]> buffer(value->val.str);
        value->val.str = nullptr;
        buffers_.Put(std::move(buffer));  // a buffer that finds no slot is freed here
    }
    // A record that finds no free slot is deleted when the returned pointer is dropped.
    results_.Put(std::unique_ptr<xl::XLOPER12>(value));
}

std::size_t ValuePools::PooledResults() { return results_.Count(); }
std::size_t ValuePools::PooledTextBuffers() { return buffers_.Count(); }

std::optional<std::uint32_t> ValuePools::Counter(std::string_view name) const {
    // Unknown names give no value.
    if (name == "memory.xloper12.listhit") return resultHits_.load();
    if (name == "memory.xloper12.listmiss") return resultMisses_.load();
    if (name == "memory.buffer.listhit") return bufferHits_.load();
    if (name == "memory.buffer.listmiss") return bufferMisses_.load();
    return std::nullopt;
}

ValuePools& GlobalValuePools() {
    // Values may still come back from Excel while the process ends, so the pools are never destroyed.
    static base::NoDestructor<ValuePools> pools;
    return *pools;
}

xl::XLOPER12* AllocResult12() { return GlobalValuePools().AllocResult12(); }
xl::XCHAR* AllocTextBuffer12(std::size_t bytes) { return GlobalValuePools().AllocTextBuffer12(bytes); }
std::optional<std::uint32_t> MemoryCounter(std::string_view name) { return GlobalValuePools().Counter(name); }

void RegisterMemoryCounters() {
    for (const char* name : {"memory.xloper12.listhit", "memory.xloper12.listmiss", "memory.buffer.listhit",
                             "memory.buffer.listmiss"}) {
        const std::string key = name;
        // Each counter captures its own copy of the name and reads the current value on every
        // call; the value is 0 for an unknown name.
        base::RegisterCounter(key, std::function<std::int64_t()>([key] { return std::int64_t{MemoryCounter(key).value_or(0)}; }));
    }
}

xl::XCHAR* StaticEmptyText12() {
    // Never handed to Free12's buffer pool, since Free12 skips it by address.
    static xl::XCHAR empty[1] = {0};
    return empty;
}

PooledResult::PooledResult() : value_(AllocResult12()) {
    value_->xltype = xl::xltypeNil;  // a pooled record's contents are undefined: it holds nothing yet
}

PooledResult::~PooledResult() {
    if (value_) GlobalValuePools().Free12(value_);  // gives back a text buffer it may hold as well
}

xl::XLOPER12* PooledResult::release() {
    // Hands ownership to the caller; the destructor then does nothing.
    xl::XLOPER12* value = value_;
    value_ = nullptr;
    return value;
}

}  // namespace xl
