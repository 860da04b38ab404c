// The lock of one host connection: recursive (a caller holds it around the cache look-up and the
// execute, which takes it again), and waited for only until a deadline. The timed wait polls with a
// short back-off rather than relying on the platform's timed mutex wait, which not every sanitizer or
// threading library models: contention is rare (each calculation thread has its own connection), so
// the polling costs nothing in the common case and a few milliseconds of latency at worst.
#pragma once

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

namespace net {

class HostLock {
public:
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    bool try_lock() { return mutex_.try_lock(); }

    template <typename Clock, typename Duration>
    bool try_lock_until(const std::chrono::time_point<Clock, Duration>& deadline) {
        auto pause = std::chrono::microseconds(200);
        for (;;) {
            if (mutex_.try_lock()) return true;
            const auto now = Clock::now();
            if (now >= deadline) return false;
            std::this_thread::sleep_for(std::min<typename Clock::duration>(pause, deadline - now));
            pause = std::min(pause * 2, std::chrono::microseconds(10000));
        }
    }

    template <typename Rep, typename Period>
    bool try_lock_for(const std::chrono::duration<Rep, Period>& wait) {
        return try_lock_until(std::chrono::steady_clock::now() + wait);
    }

private:
    std::recursive_mutex mutex_;
};

}  // namespace net
