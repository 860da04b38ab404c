/*
 * Keeps a process-wide registry of counter readers keyed by lowered name, guarded by one mutex and
 * never destroyed. Registering stores or replaces a reader; reading copies the reader out under
 * the lock and calls it after releasing the lock.
 */
#include "base/named_counters.h"

#include <map>
#include <mutex>

#include "base/ascii.h"
#include "base/no_destructor.h"

namespace base {
namespace {

// Keys are stored lowered, so every lookup lowers its name first and "Network.Bytes.In" finds
// "network.bytes.in".
struct Registry {
    std::mutex lock;
    std::map<std::string, CounterReader, std::less<>> byName;  // lowered names
};

// Built on the first call, and static initialisation makes that call thread-safe. NoDestructor
// keeps it reachable while the process ends.
Registry& Counters() {
    static NoDestructor<Registry> registry;
    return *registry;
}

}  // namespace

void RegisterCounter(std::string_view name, CounterReader reader) {
    Registry& r = Counters();
    std::lock_guard<std::mutex> guard(r.lock);
    // operator[] overwrites any reader already under the same lowered name.
    r.byName[LowerAscii(name)] = std::move(reader);
}

void RegisterCounter(std::string_view name, std::function<std::int64_t()> value) {
    // The query is ignored. Each read calls value again, so the counter always reports the current
    // number.
    RegisterCounter(name, CounterReader([value = std::move(value)](const CounterQuery&) -> std::optional<FieldValue> {
        return FieldValue::FromInt32(static_cast<std::int32_t>(value()));  // reported as 32-bit numbers
    }));
}

bool HasCounter(std::string_view name) {
    Registry& r = Counters();
    std::lock_guard<std::mutex> guard(r.lock);
    return r.byName.find(LowerAscii(name)) != r.byName.end();
}

std::optional<FieldValue> ReadCounter(std::string_view name, const CounterQuery& query) {
    CounterReader reader;
    {
        Registry& r = Counters();
        std::lock_guard<std::mutex> guard(r.lock);
        auto it = r.byName.find(LowerAscii(name));
        if (it == r.byName.end()) return std::nullopt;
        // Copying the reader lets a concurrent RegisterCounter replace the entry without touching
        // the call in progress.
        reader = it->second;
    }
    return reader(query);  // outside the lock: a reader may take locks of its own
}

}  // namespace base
