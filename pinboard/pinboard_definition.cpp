/*
 * Keeps one definition per pinboard name for the life of the process, matched without regard to
 * ASCII case and cut to 87 characters. Definitions sit in a deque that never shrinks and is never
 * destroyed, so the references handed out stay valid; each is linked into one of 32 singly linked
 * chains. Lookups walk a chain with acquire loads and no lock, while creation looks once without
 * the lock, again under insertLock, and only then appends.
 */
#include "pinboard/pinboard_definition.h"

#include <algorithm>
#include <array>
#include <deque>
#include <mutex>

#include "base/ascii.h"
#include "base/no_destructor.h"
#include "base/performance_counter.h"

namespace pinboard {
namespace {

// Keeps 87 characters, so the name and its terminator fit the 88-byte array.
std::string_view Kept(std::string_view name) { return name.substr(0, kPinboardNameCapacity - 1); }

bool SameName(const char* stored, std::string_view name) {
    const std::string_view s(stored);
    if (s.size() != name.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (base::LowerAscii(s[i]) != base::LowerAscii(name[i])) return false;
    return true;
}

// A definition together with its counter; both live for the process.
struct DefinitionStore {
    KexoLibPinboardDefinition definition;
    VtsPerformanceCounter counter;
    explicit DefinitionStore(std::string_view name) : counter(name) {}
};

struct Chains {
    std::array<std::atomic<KexoLibPinboardDefinition*>, kDefinitionChains> heads{};
    std::mutex insertLock;  // serializes insertions; readers take no lock
    std::deque<DefinitionStore> store;  // stable addresses, never shrinks
};

// Never destroyed: fetch workers may still read definitions while the process ends.
Chains& TheChains() {
    static base::NoDestructor<Chains> chains;
    return *chains;
}

// Acquire loads pair with the release store that publishes a new definition, so a match is seen
// with its name and counter already written.
KexoLibPinboardDefinition* FindIn(int chain, std::string_view kept) {
    for (auto* d = TheChains().heads[static_cast<std::size_t>(chain)].load(std::memory_order_acquire); d;
         d = d->next.load(std::memory_order_acquire))
        if (SameName(d->name, kept)) return d;
    return nullptr;
}

}  // namespace

// Bytes above 127 count as negative, so the sum and the remainder can be negative: a sum of -46
// gives -14, moved to 18 by adding 32; "AB" sums 97 + 98 = 195, giving chain 3.
int DefinitionChainOf(std::string_view name) {
    long sum = 0;
    for (char c : Kept(name)) sum += static_cast<signed char>(base::LowerAscii(c));
    const long r = sum % kDefinitionChains;
    return static_cast<int>(r < 0 ? r + kDefinitionChains : r);
}

KexoLibPinboardDefinition* DefinitionChainHead(int i) {
    if (i < 0 || i >= kDefinitionChains) return nullptr;
    return TheChains().heads[static_cast<std::size_t>(i)].load(std::memory_order_acquire);
}

KexoLibPinboardDefinition* FindPinboardDefinition(std::string_view name) {
    const std::string_view kept = Kept(name);
    return FindIn(DefinitionChainOf(kept), kept);
}

KexoLibPinboardDefinition& FindOrCreatePinboardDefinition(std::string_view name) {
    const std::string_view kept = Kept(name);
    const int chain = DefinitionChainOf(kept);
    if (auto* d = FindIn(chain, kept)) return *d;

    Chains& c = TheChains();
    std::lock_guard<std::mutex> g(c.insertLock);
    // Another thread may have made this name between the unlocked look and taking the lock.
    if (auto* d = FindIn(chain, kept)) return *d;

    DefinitionStore& s = c.store.emplace_back(kept);
    KexoLibPinboardDefinition& def = s.definition;
    // kept has at most 87 characters, so the terminator lands inside the array.
    kept.copy(def.name, kept.size());
    def.name[kept.size()] = '\0';
    def.counter = &s.counter;
    base::EnterCounter(s.counter);

    // Append at the chain's end: a reader sees the old end or the complete new definition.
    std::atomic<KexoLibPinboardDefinition*>* link = &c.heads[static_cast<std::size_t>(chain)];
    while (auto* d = link->load(std::memory_order_acquire)) link = &d->next;
    // The release store publishes the filled definition; the lock keeps two inserters from writing
    // the same link.
    link->store(&def, std::memory_order_release);
    return def;
}

}  // namespace pinboard
