// Locks that clang's thread-safety analysis understands (base/thread_annotations.h). libstdc++'s own
// mutexes carry no annotations, so shared structures use these instead:
//
//     base::Mutex           a std::mutex
//     base::SpinningMutex   platform::CriticalSection: on Windows a critical section that spins before it
//                           sleeps, for locks held for a few instructions on Excel's calculation threads
//     base::RecursiveMutex  a std::recursive_mutex, for structures whose callbacks may come back in
//     base::SharedMutex     a std::shared_mutex: many readers or one writer
//
// Each is held through a scoped lock (MutexLock, SpinningMutexLock, RecursiveMutexLock, ReaderMutexLock,
// WriterMutexLock); CondVar waits on a base::Mutex. None of them is copyable or movable.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>

#include "base/thread_annotations.h"
#include "platform/sync.h"

namespace base {

class CondVar;

class CAPABILITY("mutex") Mutex {
public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() ACQUIRE() { mutex_.lock(); }
    void Unlock() RELEASE() { mutex_.unlock(); }
    bool TryLock() TRY_ACQUIRE(true) { return mutex_.try_lock(); }

private:
    friend class CondVar;
    std::mutex mutex_;
};

class CAPABILITY("mutex") SpinningMutex {
public:
    explicit SpinningMutex(unsigned spinCount = platform::CriticalSection::kDefaultSpinCount) : section_(spinCount) {}
    SpinningMutex(const SpinningMutex&) = delete;
    SpinningMutex& operator=(const SpinningMutex&) = delete;

    void Lock() ACQUIRE() { section_.lock(); }
    void Unlock() RELEASE() { section_.unlock(); }
    bool TryLock() TRY_ACQUIRE(true) { return section_.try_lock(); }

private:
    platform::CriticalSection section_;
};

// The analysis does not model re-entry: a function that takes the lock may call another that takes it
// again, but one function must not take it twice itself.
class CAPABILITY("mutex") RecursiveMutex {
public:
    RecursiveMutex() = default;
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    void Lock() ACQUIRE() { mutex_.lock(); }
    void Unlock() RELEASE() { mutex_.unlock(); }
    bool TryLock() TRY_ACQUIRE(true) { return mutex_.try_lock(); }

private:
    std::recursive_mutex mutex_;
};

class CAPABILITY("mutex") SharedMutex {
public:
    SharedMutex() = default;
    SharedMutex(const SharedMutex&) = delete;
    SharedMutex& operator=(const SharedMutex&) = delete;

    void Lock() ACQUIRE() { mutex_.lock(); }
    void Unlock() RELEASE() { mutex_.unlock(); }
    void ReaderLock() ACQUIRE_SHARED() { mutex_.lock_shared(); }
    void ReaderUnlock() RELEASE_SHARED() { mutex_.unlock_shared(); }

private:
    std::shared_mutex mutex_;
};

// Holds a lock exclusively from construction to the end of the scope.
template <typename M>
class SCOPED_CAPABILITY ScopedLock {
public:
    explicit ScopedLock(M& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
    ~ScopedLock() RELEASE() { mutex_.Unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    M& mutex_;
};

using MutexLock = ScopedLock<Mutex>;
using SpinningMutexLock = ScopedLock<SpinningMutex>;
using RecursiveMutexLock = ScopedLock<RecursiveMutex>;
using WriterMutexLock = ScopedLock<SharedMutex>;

// Holds a shared mutex shared (as one of many readers) to the end of the scope.
class SCOPED_CAPABILITY ReaderMutexLock {
public:
    explicit ReaderMutexLock(SharedMutex& mutex) ACQUIRE_SHARED(mutex) : mutex_(mutex) { mutex_.ReaderLock(); }
    ~ReaderMutexLock() RELEASE() { mutex_.ReaderUnlock(); }
    ReaderMutexLock(const ReaderMutexLock&) = delete;
    ReaderMutexLock& operator=(const ReaderMutexLock&) = delete;

private:
    SharedMutex& mutex_;
};

// A condition variable for base::Mutex. The caller holds the mutex and re-checks its condition in a loop
// (wake-ups may be spurious), which keeps every read of guarded state where the analysis can see it:
//
//     base::MutexLock hold(lock_);
//     while (!done_) changed_.Wait(lock_);
class CondVar {
public:
    CondVar() = default;
    CondVar(const CondVar&) = delete;
    CondVar& operator=(const CondVar&) = delete;

    // Gives the mutex up while waiting and holds it again on return.
    void Wait(Mutex& mutex) REQUIRES(mutex) {
        std::unique_lock<std::mutex> held(mutex.mutex_, std::adopt_lock);
        cv_.wait(held);
        held.release();
    }

    // As Wait, but returns false once the deadline has passed.
    template <typename Clock, typename Duration>
    bool WaitUntil(Mutex& mutex, const std::chrono::time_point<Clock, Duration>& deadline) REQUIRES(mutex) {
        std::unique_lock<std::mutex> held(mutex.mutex_, std::adopt_lock);
        const bool woken = cv_.wait_until(held, deadline) == std::cv_status::no_timeout;
        held.release();
        return woken;
    }

    void NotifyOne() { cv_.notify_one(); }
    void NotifyAll() { cv_.notify_all(); }

private:
    std::condition_variable cv_;
};

}  // namespace base
