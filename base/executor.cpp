/*
 * Runs each task on its own detached thread and tracks it in two ways. A per-task
 * TaskHandle::State holds a done flag with a condition variable for waiters, and a per-executor
 * running count serves Running and WaitIdle. Both states are held by shared_ptr in the worker's
 * captures, so a worker can end after its handle or its executor is gone.
 */
#include "base/executor.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "base/no_destructor.h"
#include "base/trace.h"
#include "platform/sockets.h"

namespace base {

struct TaskHandle::State {
    mutable std::mutex lock;
    mutable std::condition_variable ended;
    bool done = false;
};

bool TaskHandle::done() const {
    if (!state_) return true;
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->done;
}

void TaskHandle::Wait() const {
    if (!state_) return;
    std::unique_lock<std::mutex> guard(state_->lock);
    // The predicate covers a task that ended before Wait was called, and spurious wake-ups.
    state_->ended.wait(guard, [this] { return state_->done; });
}

bool TaskHandle::WaitFor(std::chrono::milliseconds timeout) const {
    if (!state_) return true;
    std::unique_lock<std::mutex> guard(state_->lock);
    return state_->ended.wait_for(guard, timeout, [this] { return state_->done; });
}

struct Executor::State {
    mutable std::mutex lock;
    mutable std::condition_variable idle;
    int running = 0;
};

Executor::Executor() : state_(std::make_shared<State>()) {}

void RunTaskGuarded(const std::string& name, const std::function<void()>& task) noexcept {
    try {
        task();
    } catch (const std::exception& e) {
        // Tracing is guarded as well, because an exception leaving this noexcept function would
        // call std::terminate.
        try {
            TraceWritef("Background task %s failed: %s\n", name.c_str(), e.what());
        } catch (...) {
        }
    } catch (...) {
        try {
            TraceWritef("Background task %s failed: GENERIC ERROR CAUGHT\n", name.c_str());
        } catch (...) {
        }
    }
}

TaskHandle Executor::Start(std::string name, std::function<void()> task) {
    auto handle = std::make_shared<TaskHandle::State>();
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        // The task is counted before its thread exists, so WaitIdle cannot see zero while a start
        // is under way; the count is undone below if the thread cannot be created.
        ++state_->running;
    }
    try {
        std::thread([state = state_, handle, name = std::move(name), task = std::move(task)]() mutable {
            // Sockets are stopped only when this worker's start of them succeeded.
            const bool sockets = platform::StartSockets();
            RunTaskGuarded(name, task);
            task = nullptr;  // what the task holds goes before the task counts as ended
            if (sockets) platform::StopSockets();
            {
                std::lock_guard<std::mutex> guard(handle->lock);
                handle->done = true;
            }
            handle->ended.notify_all();
            // The count drops last, after the handle is marked done, so once Running reaches zero
            // every handle reports done.
            std::lock_guard<std::mutex> guard(state->lock);
            --state->running;
            state->idle.notify_all();
        }).detach();
    } catch (...) {
        {
            std::lock_guard<std::mutex> guard(state_->lock);
            --state_->running;
            state_->idle.notify_all();
        }
        TraceWrite("Background worker could not start\n");
        // done() and Wait treat this invalid handle as already ended.
        return TaskHandle();
    }
    return TaskHandle(std::move(handle));
}

int Executor::Running() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->running;
}

bool Executor::WaitIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> guard(state_->lock);
    return state_->idle.wait_for(guard, timeout, [this] { return state_->running == 0; });
}

Executor& Background() {
    // A function-local static, built once on first use even when calls race.
    static NoDestructor<Executor> executor;
    return *executor;
}

}  // namespace base
