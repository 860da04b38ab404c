#include "pinboard/table_fetch_queue.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/app_services.h"
#include "base/executor.h"
#include "base/no_destructor.h"
#include "net/kexo_client.h"
#include "net/transport/http_transport.h"
#include "net/transport/request_deadline.h"
#include "net/transport/server_list.h"
#include "pinboard/local_tables.h"

namespace pinboard {

namespace {

struct PinboardFetchJob {
    PinboardServerEntry* entry = nullptr;
    std::vector<std::uint8_t> request;  // a copy of the call's "PREQ" description
};

// The shared fetch machinery. The event is manual-reset: once signalled it stays so until a worker
// that found the queue empty resets it.
struct FetchQueue {
    std::mutex lock;
    std::condition_variable wake;
    bool signalled = false;
    bool eventCreated = false;
    std::deque<std::unique_ptr<PinboardFetchJob>> jobs;
    std::array<bool, kMaxFetchWorkers> started{};
    int workers = 0;
    bool stopping = false;
    std::condition_variable workerEnded;
};

FetchQueue& Queue() {
    static base::NoDestructor<FetchQueue> queue;
    return *queue;
}

void Fetch(PinboardFetchJob& job) {
    net::ServersDef* server = net::ServerList::Instance().Default();
    if (server == nullptr) return;
    net::KexoLibClient request;
    request.AttachTxBuffer(job.request.data(), job.request.size(), true);
    PinboardServerEntry& entry = *job.entry;
    const std::string path = TableFetchPath(entry, request);
    std::vector<std::uint8_t> answer;
    std::string errorText;
    // A table may be large: the large-download time.
    if (net::HttpGetRecordAuthenticated(*server, path, answer, errorText, net::KexoLibHost::kMaxReplyBytes,
                                        net::LargeDownloadBudget()) != net::AuthenticatedGet::kReceived) {
        return;
    }
    // Any answer that is not a table leaves the entry marked as fetching: its calls keep going to the server.
    if (!PublishFetchedTable(entry, std::move(answer), request)) return;
    std::lock_guard<std::mutex> g(Queue().lock);
    entry.fetching.store(0, std::memory_order_release);
}

void WorkerLoop(std::size_t slot) {
    FetchQueue& q = Queue();
    for (;;) {
        std::unique_ptr<PinboardFetchJob> job;
        {
            std::unique_lock<std::mutex> g(q.lock);
            if (q.stopping) {
                q.started[slot] = false;
                --q.workers;
                q.workerEnded.notify_all();
                return;
            }
            if (!q.jobs.empty()) {
                job = std::move(q.jobs.front());
                q.jobs.pop_front();
            } else {
                q.wake.wait_for(g, std::chrono::milliseconds(kFetchWaitMs), [&] { return q.signalled || q.stopping; });
                q.signalled = false;
                continue;
            }
        }
        // A failed fetch (memory) leaves the entry marked as fetching, like any other failure; the
        // exception is traced and the worker goes on.
        base::RunTaskGuarded("pinboard table fetch", [&job] { Fetch(*job); });
    }
}

// Starts worker slot i (the caller holds the queue lock).
void StartWorker(FetchQueue& q, std::size_t i) {
    // Without a thread the job waits for a worker started later.
    if (base::Background().Start("pinboard table fetch worker", [i] { WorkerLoop(i); }).valid()) {
        q.started[i] = true;
        ++q.workers;
    }
}

}  // namespace

std::string TableFetchPath(const PinboardServerEntry& entry, const net::KexoLibClient& request) {
    std::string name;
    request.GetText(100, 0, name, true);
    std::string path = "/kexo/b/pinb?19=" + name + "&60=1";
    const std::int32_t mode = entry.mode.load(std::memory_order_acquire);
    if (mode == 2 || mode == 3) path += RequestParameterString(request);
    return path;
}

void QueueFetch(PinboardServerEntry& entry, const net::KexoLibClient& request) {
    if ((base::App().RunOptions() & base::kRunOptionLocalProcessing) == 0) return;
    FetchQueue& q = Queue();
    std::lock_guard<std::mutex> g(q.lock);
    if (q.stopping) return;
    if (entry.fetching.load(std::memory_order_acquire) != 0) return;
    entry.fetching.store(1, std::memory_order_release);
    auto job = std::make_unique<PinboardFetchJob>();
    job->entry = &entry;
    net::ByteRange bytes = request.TxRecord();
    job->request.assign(bytes.begin(), bytes.end());
    q.jobs.push_back(std::move(job));
    if (q.eventCreated) {
        q.signalled = true;
        q.wake.notify_all();
    }
    if (q.workers == 0) {
        q.eventCreated = true;
        StartWorker(q, 0);
    } else if (q.jobs.size() > 1) {
        for (std::size_t i = 0; i < q.started.size(); ++i) {
            if (!q.started[i]) {
                StartWorker(q, i);
                break;
            }
        }
    }
}

bool StopTableFetchWorkers(int timeoutMs) {
    FetchQueue& q = Queue();
    std::unique_lock<std::mutex> g(q.lock);
    q.stopping = true;
    q.signalled = true;
    q.wake.notify_all();
    return q.workerEnded.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return q.workers == 0; });
}

int FetchWorkerCount() {
    std::lock_guard<std::mutex> g(Queue().lock);
    return Queue().workers;
}

std::size_t QueuedFetchCount() {
    std::lock_guard<std::mutex> g(Queue().lock);
    return Queue().jobs.size();
}

}  // namespace pinboard
