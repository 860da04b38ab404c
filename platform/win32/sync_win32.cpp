// A Windows critical section created with a spin count, so short waits on a multi-core machine spin
// instead of sleeping.
#include <windows.h>

#include "platform/sync.h"

namespace platform {

struct CriticalSection::Impl {
    CRITICAL_SECTION section;
};

CriticalSection::CriticalSection(unsigned spinCount) : impl_(std::make_unique<Impl>()) {
    // Cannot fail on supported Windows versions.
    InitializeCriticalSectionAndSpinCount(&impl_->section, spinCount);
}
CriticalSection::~CriticalSection() { DeleteCriticalSection(&impl_->section); }
void CriticalSection::lock() { EnterCriticalSection(&impl_->section); }
void CriticalSection::unlock() { LeaveCriticalSection(&impl_->section); }
bool CriticalSection::try_lock() { return TryEnterCriticalSection(&impl_->section) != FALSE; }

}  // namespace platform
