// KexoLibPinboardDefinition: one per pinboard name seen, for the life of the process, hung in 32 chains.
// A chain is chosen by the sum of the name's character codes (ASCII upper case folded to lower case)
// modulo 32; names are compared without regard to case. Chains grow only at their ends, under one
// insertion lock, and are read without a lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {
class VtsPerformanceCounter;
}  // namespace base

namespace pinboard {

using base::VtsPerformanceCounter;
struct PinboardServerEntry;  // the per-server local-table state (local_tables.h)

inline constexpr std::size_t kPinboardNameCapacity = 88;  // 87 characters and the terminator
inline constexpr int kDefinitionChains = 32;

struct KexoLibPinboardDefinition {
    std::atomic<KexoLibPinboardDefinition*> next{nullptr};
    char name[kPinboardNameCapacity] = {};  // as first used, at most 87 characters
    VtsPerformanceCounter* counter = nullptr;  // named after the pinboard; lives as long as the definition
    std::atomic<std::int32_t> useCount{0};     // number of calls made for this pinboard
    // Per-server state, owned by the local-table code; the list only grows (at its head) and is never freed.
    std::atomic<PinboardServerEntry*> serverEntries{nullptr};
};

// The chain index of a name.
int DefinitionChainOf(std::string_view name);

// The definition of name, or null when none was made yet. No lock.
KexoLibPinboardDefinition* FindPinboardDefinition(std::string_view name);

// The definition of name, made (with its counter, entered in the counter map) and appended at its chain's
// end when missing. Names longer than 87 characters are kept by their first 87 characters, so two such
// names that share those share one definition.
KexoLibPinboardDefinition& FindOrCreatePinboardDefinition(std::string_view name);

// Visits every definition, chain by chain (no lock; sees definitions complete or not at all).
template <typename Visit>
void ForEachPinboardDefinition(Visit&& visit);

// Head of chain i (0..31).
KexoLibPinboardDefinition* DefinitionChainHead(int i);

template <typename Visit>
void ForEachPinboardDefinition(Visit&& visit) {
    for (int i = 0; i < kDefinitionChains; ++i)
        for (auto* d = DefinitionChainHead(i); d; d = d->next.load(std::memory_order_acquire)) visit(*d);
}

}  // namespace pinboard
