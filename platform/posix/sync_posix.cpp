// The workbench lock: a std::mutex; the spin count has no equivalent and is ignored.
#include <mutex>

#include "platform/sync.h"

namespace platform {

struct CriticalSection::Impl {
    std::mutex mutex;
};

CriticalSection::CriticalSection(unsigned) : impl_(std::make_unique<Impl>()) {}
CriticalSection::~CriticalSection() = default;
void CriticalSection::lock() { impl_->mutex.lock(); }
void CriticalSection::unlock() { impl_->mutex.unlock(); }
bool CriticalSection::try_lock() { return impl_->mutex.try_lock(); }

}  // namespace platform
