#include "chips/chip_definition.h"

#include "base/ascii.h"

#include <algorithm>
#include <cstring>

namespace chips {

std::int32_t RequestKey(net::ByteRange request) {
    std::uint32_t sum = 0;  // unsigned arithmetic wraps like the 32-bit sum it stands for
    for (std::uint8_t b : request) sum += static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(b)));
    return static_cast<std::int32_t>(sum);
}

ChipDefinition::ChipDefinition() = default;

ChipDefinition::ChipDefinition(net::ByteRange record) : record_(record.begin(), record.end()) {}

ChipDefinition::~ChipDefinition() = default;

const CacheBlock* ChipDefinition::CacheLookup(net::ByteRange request) const {
    std::lock_guard<std::mutex> g(cacheLock_);
    if (cache_.empty()) return nullptr;
    auto it = cache_.find(RequestKey(request));
    if (it == cache_.end()) return nullptr;
    for (const CacheBlock* b = it->second.get(); b != nullptr; b = b->next.get()) {
        if (b->request.size() == request.size() &&
            (request.empty() || std::memcmp(b->request.data(), request.data(), request.size()) == 0)) {
            return b;
        }
    }
    return nullptr;
}

void ChipDefinition::CacheAdd(std::unique_ptr<CacheBlock> block) {
    if (!block) return;
    block->next.reset();
    const std::int32_t key = RequestKey(block->request);
    std::lock_guard<std::mutex> g(cacheLock_);
    std::unique_ptr<CacheBlock>* slot = &cache_[key];
    while (*slot) slot = &(*slot)->next;
    *slot = std::move(block);
    ++cacheBlocks_;
}

std::size_t ChipDefinition::CacheBlockCount() const {
    std::lock_guard<std::mutex> g(cacheLock_);
    return cacheBlocks_;
}

void ChipDefinition::SetDetails(net::ByteRange record) {
    SetRecord(record);
    flags_.fetch_or(kFlagDetailsLoaded, std::memory_order_acq_rel);
}

void ChipDefinition::SetRecord(net::ByteRange record) {
    std::vector<std::uint8_t> copy(record.begin(), record.end());
    std::lock_guard<std::mutex> g(recordLock_);
    record_.swap(copy);
}

std::vector<std::uint8_t> ChipDefinition::RecordBytes() const {
    std::lock_guard<std::mutex> g(recordLock_);
    return record_;
}

std::size_t ChipDefinition::RecordLength() const {
    std::lock_guard<std::mutex> g(recordLock_);
    return record_.size();
}

std::string ChipDefinition::Text(std::uint32_t id, std::size_t limit) const {
    const std::vector<std::uint8_t> bytes = RecordBytes();
    net::KexoLibClient record;
    record.AttachTxBuffer(bytes.data(), bytes.size(), false);
    std::string text;
    if (!record.GetText(id, 0, text, true)) return {};
    if (limit != 0 && text.size() > limit) text.resize(limit);
    return text;
}

std::string ChipDefinition::Name() const { return Text(110, kMaxName); }
std::string ChipDefinition::Description() const { return Text(111, 0); }
std::string ChipDefinition::Publisher() const { return Text(112, 0); }
std::string ChipDefinition::Attribution() const { return Text(113, 0); }

std::vector<std::uint8_t> ChipDefinition::FindValue(std::string_view valueName) const {
    const std::vector<std::uint8_t> bytes = RecordBytes();
    net::KexoLibClient record;
    record.AttachTxBuffer(bytes.data(), bytes.size(), false);
    net::KexoLibClient value;
    for (int n = 0; record.FindNested("VALU", n, value, true); ++n) {
        std::string name;
        value.GetText(120, 0, name, true);
        if (name.size() > kMaxName) name.resize(kMaxName);
        if (EqualNoCase(name, valueName)) {
            const net::ByteRange r = value.TxBuffer();
            return std::vector<std::uint8_t>(r.begin(), r.end());
        }
    }
    return {};
}

}  // namespace chips
