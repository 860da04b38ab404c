// ChipDefinition: one chip the add-in knows, from the server's chip catalogue or built in. It holds the
// server's description record (field 110 name, 111 description, 112 publisher, 113 attribution, one
// "VALU" sub-record per output value), the handlers of a built-in chip, and the result cache of answers
// the server marked cacheable.
//
// Locking: definitions are never destroyed while the add-in is loaded, so pointers to them stay valid.
// The description record is replaced when details arrive on a worker thread while calculation threads
// read it, so every read copies what it needs out under recordLock_. The result cache has its own lock;
// lookups and additions are short and never call out while holding it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/ascii.h"
#include "base/field_value.h"
#include "net/byte_range.h"
#include "net/kexo_client.h"

namespace chips {

// One cached answer: the value and the complete request record (header included) that produced it.
struct CacheBlock {
    base::FieldValue value;
    std::unique_ptr<CacheBlock> next;  // the next block of the same key's chain
    std::vector<std::uint8_t> request;
};

// The cache key of a request record: the sum of all its bytes, each taken as a signed 8-bit number,
// summed as a 32-bit integer (wrapping).
std::int32_t RequestKey(net::ByteRange request);

// A built-in chip's single-value handler: (request, result) -> non-zero on success.
using ChipValueHandler = int (*)(const net::KexoLibClient& request, base::FieldValue& result);
// A built-in chip's array handler: (request, answer, value field id) -> non-zero on success. The answer
// gets one sub-record per array row, the row's value in the given field.
using ChipArrayHandler = int (*)(const net::KexoLibClient& request, net::KexoLibClient& answer, std::uint32_t field);

class ChipDefinition {
public:
    static constexpr std::size_t kMaxName = 200;         // characters of field 110 / 120 read
    static constexpr std::size_t kMaxValueDescription = 888;
    static constexpr int kFlagDetailsLoaded = 1;

    ChipDefinition();
    // A definition whose record is a copy of the given record bytes (header included).
    explicit ChipDefinition(net::ByteRange record);
    virtual ~ChipDefinition();
    ChipDefinition(const ChipDefinition&) = delete;
    ChipDefinition& operator=(const ChipDefinition&) = delete;

    // The first block whose request bytes equal the request's (same length and content); null when none.
    // The block stays valid for the life of the definition (blocks are never removed).
    virtual const CacheBlock* CacheLookup(net::ByteRange request) const;
    // Appends the block at the end of its key's chain (or starts the chain).
    void CacheAdd(std::unique_ptr<CacheBlock> block);
    std::size_t CacheBlockCount() const;

    int id() const { return id_; }
    void set_id(int id) { id_ = id; }
    int flags() const { return flags_.load(std::memory_order_acquire); }
    bool detailsLoaded() const { return (flags() & kFlagDetailsLoaded) != 0; }

    // Replaces the record with a copy of the given bytes and sets the details-loaded flag.
    void SetDetails(net::ByteRange record);
    // Replaces the record without touching the flags (the built-in chip fills its record this way).
    void SetRecord(net::ByteRange record);
    // A copy of the record bytes (empty when the definition has none).
    std::vector<std::uint8_t> RecordBytes() const;
    std::size_t RecordLength() const;

    // Fields 110 .. 113; an empty text when absent.
    std::string Name() const;
    std::string Description() const;
    std::string Publisher() const;
    std::string Attribution() const;

    // The bytes of the "VALU" sub-record whose field 120 equals valueName (ignoring case); empty when none.
    std::vector<std::uint8_t> FindValue(std::string_view valueName) const;

    ChipValueHandler valueHandler() const { return valueHandler_.load(std::memory_order_acquire); }
    ChipArrayHandler arrayHandler() const { return arrayHandler_.load(std::memory_order_acquire); }
    void SetHandlers(ChipValueHandler value, ChipArrayHandler array) {
        valueHandler_.store(value, std::memory_order_release);
        arrayHandler_.store(array, std::memory_order_release);
    }

private:
    std::string Text(std::uint32_t id, std::size_t limit) const;

    int id_ = 0;
    std::atomic<int> flags_{0};
    std::atomic<ChipValueHandler> valueHandler_{nullptr};
    std::atomic<ChipArrayHandler> arrayHandler_{nullptr};

    mutable std::mutex recordLock_;
    std::vector<std::uint8_t> record_;

    mutable std::mutex cacheLock_;
    std::unordered_map<std::int32_t, std::unique_ptr<CacheBlock>> cache_;
    std::size_t cacheBlocks_ = 0;
};

// ASCII lower case; bytes of 0x80 and above are left alone, so multi-byte characters are never split.
using base::EqualNoCase;
using base::LowerAscii;

}  // namespace chips
