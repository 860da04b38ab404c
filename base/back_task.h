// Background requests and the queue that runs them. Each queued task starts a short-lived worker
// on the background executor; a worker makes up to five passes, each taking the first waiting task (if any), running it,
// destroying it and sleeping 10 ms, then ends. Several workers may drain the queue at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>

namespace base {

// One queued background request. Execute runs on a worker thread: it sends the task's request to its
// server and runs the completion step; a task whose server has no connection does nothing.
class BackTask {
public:
    virtual ~BackTask() = default;
    virtual void Execute() = 0;
};

class BackTaskQueue {
public:
    static constexpr int kPassesPerWorker = 5;
    static constexpr std::chrono::milliseconds kPassPause{10};

    BackTaskQueue();
    ~BackTaskQueue();
    BackTaskQueue(const BackTaskQueue&) = delete;
    BackTaskQueue& operator=(const BackTaskQueue&) = delete;

    // Queues the task and starts a worker for it.
    void Add(std::unique_ptr<BackTask> task);

    std::size_t Waiting() const;
    int RunningWorkers() const;
    // Waits until no worker runs; false when the time ran out first.
    bool WaitIdle(std::chrono::milliseconds timeout) const;

    // Queues without starting a worker, and runs one worker's passes on the calling thread.
    // Returns the number of tasks that worker ran.
    void EnqueueForTesting(std::unique_ptr<BackTask> task);
    int RunWorkerForTesting();

    struct State;

private:
    std::shared_ptr<State> state_;  // shared with the workers, which may outlive the queue object
};

}  // namespace base
