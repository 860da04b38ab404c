#include "net/transport/response_cache.h"

#include <algorithm>
#include <new>

namespace net {

std::size_t ResponseCache::ChainOf(std::span<const std::uint8_t> request) {
    std::size_t sum = 0;
    for (std::uint8_t b : request) sum += b;
    return sum % kChains;
}

const std::vector<std::uint8_t>* ResponseCache::LookUp(std::span<const std::uint8_t> request) {
    if (!table_ || request.empty()) return nullptr;
    for (Entry& e : (*table_)[ChainOf(request)]) {
        if (e.request.size() == request.size() && std::equal(request.begin(), request.end(), e.request.begin())) {
            ++e.hits;
            return &e.answer;
        }
    }
    return nullptr;
}

bool ResponseCache::Insert(std::span<const std::uint8_t> request, std::span<const std::uint8_t> answer) {
    if (request.empty() || request.size() > kMaxPairBytes || answer.empty() || answer.size() > kMaxPairBytes) {
        return false;
    }
    try {
        if (!table_) table_ = std::make_unique<std::vector<Chain>>(kChains);
        Chain& chain = (*table_)[ChainOf(request)];
        Entry e;
        e.request.assign(request.begin(), request.end());
        e.answer.assign(answer.begin(), answer.end());
        while (chain.size() >= kMaxChainEntries) chain.pop_front();
        chain.push_back(std::move(e));
        return true;
    } catch (const std::bad_alloc&) {
        return false;  // a pair that cannot be stored is simply not cached
    }
}

void ResponseCache::Clear() { table_.reset(); }

long ResponseCache::HitTotal() const {
    if (!table_) return -1;
    long total = 0;
    for (const Chain& chain : *table_) {
        for (const Entry& e : chain) total += e.hits;
    }
    return total;
}

}  // namespace net
