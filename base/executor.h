// Background work: every task of the add-in that runs off Excel's threads (queued requests, table
// fetches, catalogue refreshes, the products list, place decoding) starts here, on a worker thread of
// its own, under a name. A task that throws is ended and its exception written to the trace with the
// task's name and what(); nothing escapes a worker.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace base {

// The end of one task, for a caller that waits for its own task (a window that owns a worker).
class TaskHandle {
public:
    TaskHandle() = default;
    bool valid() const { return state_ != nullptr; }
    bool done() const;
    // Waits until the task has ended; returns at once for an invalid handle.
    void Wait() const;
    bool WaitFor(std::chrono::milliseconds timeout) const;

    struct State;

private:
    friend class Executor;
    explicit TaskHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

class Executor {
public:
    // Starts task on a new worker thread (with the platform's sockets started for it). Returns an
    // invalid handle, and traces, when no thread could be started: the task then does not run.
    TaskHandle Start(std::string name, std::function<void()> task);

    // Tasks started and not yet ended.
    int Running() const;
    // Waits until no task runs; false when the time ran out first.
    bool WaitIdle(std::chrono::milliseconds timeout) const;

    struct State;
    Executor();

private:
    std::shared_ptr<State> state_;  // shared with the workers
};

// The process-wide executor, never destroyed (workers may still end while the process exits).
Executor& Background();

// Runs task on the calling thread the way a worker does: an escaping exception is traced, not thrown.
void RunTaskGuarded(const std::string& name, const std::function<void()>& task) noexcept;

}  // namespace base
