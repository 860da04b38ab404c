// The background fetch of local pinboard tables: one queue of jobs in arrival order under a lock, an
// event that wakes the workers, and up to four worker threads, started on demand (they wait at most 20
// seconds at a time) and ended only by StopTableFetchWorkers, before the module goes away. A worker
// fetches "/kexo/b/pinb?19=<name>&60=1[<parameter string>]" from the default server with its
// credentials and fills the entry's table from the answer.
#pragma once

#include <cstddef>
#include <string>

namespace net {
class KexoLibClient;
}  // namespace net

namespace pinboard {

struct PinboardServerEntry;

inline constexpr int kMaxFetchWorkers = 4;
inline constexpr int kFetchWaitMs = 20000;

// Queues a fetch of the entry's table for the call described by request ("PREQ"). Does nothing unless
// RunOptions bit 1 is set, or while the entry is already fetching.
void QueueFetch(PinboardServerEntry& entry, const net::KexoLibClient& request);

// For the add-in's close: stops the workers (a fetch in progress finishes first; nothing new is queued
// afterwards) and waits at most timeoutMs for them to end. True when none runs any more.
bool StopTableFetchWorkers(int timeoutMs);

// The table path a fetch asks for.
std::string TableFetchPath(const PinboardServerEntry& entry, const net::KexoLibClient& request);

// Workers started so far, and jobs waiting (diagnostics).
int FetchWorkerCount();
std::size_t QueuedFetchCount();

}  // namespace pinboard
