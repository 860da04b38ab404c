#include "base/back_task.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "base/executor.h"
#include "base/trace.h"

namespace base {

struct BackTaskQueue::State {
    mutable std::mutex lock;  // the task lock: guards tasks and workers
    mutable std::condition_variable idle;
    std::deque<std::unique_ptr<BackTask>> tasks;
    int workers = 0;
};

namespace {

std::unique_ptr<BackTask> TakeFirst(BackTaskQueue::State& state) {
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.tasks.empty()) return nullptr;
    std::unique_ptr<BackTask> task = std::move(state.tasks.front());
    state.tasks.pop_front();
    return task;
}

int RunPasses(BackTaskQueue::State& state) {
    int ran = 0;
    for (int pass = 0; pass < BackTaskQueue::kPassesPerWorker; ++pass) {
        if (std::unique_ptr<BackTask> task = TakeFirst(state)) {
            RunTaskGuarded("request", [&task] { task->Execute(); });
            ++ran;
        }  // the task is destroyed here
        std::this_thread::sleep_for(BackTaskQueue::kPassPause);
    }
    return ran;
}

void Worker(const std::shared_ptr<BackTaskQueue::State>& state) {
    RunPasses(*state);
    std::lock_guard<std::mutex> guard(state->lock);
    --state->workers;
    state->idle.notify_all();
}

}  // namespace

BackTaskQueue::BackTaskQueue() : state_(std::make_shared<State>()) {}
BackTaskQueue::~BackTaskQueue() = default;

void BackTaskQueue::Add(std::unique_ptr<BackTask> task) {
    {
        std::lock_guard<std::mutex> guard(state_->lock);
        state_->tasks.push_back(std::move(task));
        ++state_->workers;
    }
    if (!Background().Start("back task", [state = state_] { Worker(state); }).valid()) {
        // No thread: the task stays queued for the next worker.
        std::lock_guard<std::mutex> guard(state_->lock);
        --state_->workers;
        state_->idle.notify_all();
    }
}

std::size_t BackTaskQueue::Waiting() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->tasks.size();
}

int BackTaskQueue::RunningWorkers() const {
    std::lock_guard<std::mutex> guard(state_->lock);
    return state_->workers;
}

bool BackTaskQueue::WaitIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> guard(state_->lock);
    return state_->idle.wait_for(guard, timeout, [this] { return state_->workers == 0; });
}

void BackTaskQueue::EnqueueForTesting(std::unique_ptr<BackTask> task) {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->tasks.push_back(std::move(task));
}

int BackTaskQueue::RunWorkerForTesting() { return RunPasses(*state_); }

}  // namespace base
