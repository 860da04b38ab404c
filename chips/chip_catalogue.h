// The chip catalogue: every chip definition the add-in knows, by id (ids from 1001), filled from the
// servers' catalogue answers ("DMRL" -> one "DMRD" per chip) by background tasks on the application's
// task queue, plus the built-in "debug.self" which never enters it.
//
// Locking: the maps are guarded by a shared mutex, readers (calculation threads looking chips up) shared,
// writers (workers applying answers) exclusive. Definitions are never removed, so the raw pointers handed
// out stay valid for the life of the process; a definition guards its own record and cache.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "chips/chip_definition.h"

namespace base {
class BackTask;
}  // namespace base
namespace net {
class KexoLibClient;
struct ServersDef;
}  // namespace net

namespace chips {

// Told when a background answer has been applied: (0, 0) for a catalogue, (definition id, 0) for details.
// Windows that asked post themselves a message from here.
using ChipNotify = std::function<void(std::intptr_t first, std::intptr_t second)>;

class ChipCatalogue {
public:
    static constexpr int kFirstId = 1001;
    static constexpr std::chrono::milliseconds kWaitStep{30};
    static constexpr std::chrono::milliseconds kMaxWait{18000};
    // Server catalogue states.
    static constexpr int kNeverAsked = -1;
    static constexpr int kUnderWay = -2;

    ChipCatalogue();
    ~ChipCatalogue();
    ChipCatalogue(const ChipCatalogue&) = delete;
    ChipCatalogue& operator=(const ChipCatalogue&) = delete;

    // "debug.self" (any case) gives the built-in chip without touching the catalogue. With wait, an empty
    // catalogue asks the current server and waits (30 ms steps, at most 18 s) until it fills or the
    // request has ended. Then the first definition whose name equals the query, ignoring case.
    ChipDefinition* FindChipDef(std::string_view name, bool wait) EXCLUDES(lock_);
    ChipDefinition* FindChipDefById(int id) const EXCLUDES(lock_);
    // Gives the definition the next id and inserts it; returns it.
    ChipDefinition* AddChipDef(std::unique_ptr<ChipDefinition> definition) EXCLUDES(lock_);
    std::size_t Count() const EXCLUDES(lock_);

    // The server's catalogue state when 0 or more, else 0; starts a request when it was never asked.
    int RequestCatalogue(net::ServersDef& server, ChipNotify notify = {});
    // Asks the current server for the definition's details unless they are loaded.
    void RequestDetails(ChipDefinition& definition, ChipNotify notify = {});

    // Completion steps, run by the worker after the request was executed (answer holds the reply).
    void ApplyCatalogue(net::ServersDef& server, const net::KexoLibClient& answer, const ChipNotify& notify);
    void ApplyDetails(ChipDefinition& definition, const net::KexoLibClient& answer, const ChipNotify& notify);

    // Seams: where tasks go (the application's queue unless replaced), how long a lookup waits at most.
    void SetTaskSink(std::function<void(std::unique_ptr<base::BackTask>)> sink) { sink_ = std::move(sink); }
    void SetMaxWait(std::chrono::milliseconds wait) { maxWait_ = wait; }

private:
    ChipDefinition* FindByName(std::string_view lowered) const EXCLUDES(lock_);
    void Queue(std::unique_ptr<base::BackTask> task);

    mutable base::SharedMutex lock_;
    std::map<int, std::unique_ptr<ChipDefinition>> byId_ GUARDED_BY(lock_);
    std::unordered_map<std::string, ChipDefinition*> byName_ GUARDED_BY(lock_);  // lower-cased name -> first definition
    int lastId_ GUARDED_BY(lock_) = kFirstId - 1;
    std::function<void(std::unique_ptr<base::BackTask>)> sink_;
    std::chrono::milliseconds maxWait_ = kMaxWait;
};

// The process-wide catalogue.
ChipCatalogue& Catalogue();

inline ChipDefinition* FindChipDef(std::string_view name, bool wait) { return Catalogue().FindChipDef(name, wait); }
inline ChipDefinition* FindChipDefById(int id) { return Catalogue().FindChipDefById(id); }

}  // namespace chips
