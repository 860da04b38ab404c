/*
 * Runs submitted work on a fixed set of threads that share one mutex-guarded FIFO queue and a
 * condition variable. Submit wraps each job in a packaged_task, so its completion or exception
 * reaches the returned future. Each worker sets a thread-local flag before looping, and
 * OnCalculationThread reads that flag.
 */
#include "tools/xlhost/thread_pool.h"

namespace xlhost {
namespace {
thread_local bool t_calculationThread = false;
}

ThreadPool::ThreadPool(int threads) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

std::future<void> ThreadPool::Submit(std::function<void()> work) {
    std::packaged_task<void()> task(std::move(work));
    auto future = task.get_future();
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
    }
    wake_.notify_one();
    return future;
}

bool ThreadPool::OnCalculationThread() { return t_calculationThread; }

void ThreadPool::Run() {
    t_calculationThread = true;
    for (;;) {
        std::packaged_task<void()> task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // The queue is empty here only while stopping, so every queued job runs before the
            // destructor's joins return.
            if (queue_.empty()) return;
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        task();
    }
}

}  // namespace xlhost
