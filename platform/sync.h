// A short-held lock for data shared between Excel's calculation threads. On Windows a critical section
// that spins before it sleeps; elsewhere a plain mutex. Usable with std::lock_guard / std::unique_lock.
#pragma once

#include <memory>

namespace platform {

class CriticalSection {
public:
    static constexpr unsigned kDefaultSpinCount = 4000;

    explicit CriticalSection(unsigned spinCount = kDefaultSpinCount);
    ~CriticalSection();
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void lock();
    void unlock();
    bool try_lock();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
