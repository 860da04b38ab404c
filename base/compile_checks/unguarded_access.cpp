// Must NOT compile with clang's -Werror=thread-safety: each function below breaks a lock annotation. The
// base_thread_safety_analysis test compiles it and expects the analysis to name every one, which shows that
// base/thread_annotations.h reaches clang and that base/mutex.h's locks are understood.
#include "base/mutex.h"
#include "base/thread_annotations.h"

namespace {

struct Shared {
    base::Mutex lock;
    int count GUARDED_BY(lock) = 0;
    base::SharedMutex tableLock;
    int table GUARDED_BY(tableLock) = 0;
    base::SpinningMutex slotLock;
    int* slot PT_GUARDED_BY(slotLock) = nullptr;

    void AddLocked() REQUIRES(lock) { ++count; }
};

int ReadWithoutLock(Shared& s) { return s.count; }                                     // expected: count
void WriteUnderReaderLock(Shared& s) { base::ReaderMutexLock g(s.tableLock); s.table = 1; }  // expected: table
int ReadThroughWithoutLock(Shared& s) { return *s.slot; }                              // expected: slot
void CallWithoutLock(Shared& s) { s.AddLocked(); }                                     // expected: AddLocked

// The same, done right, compiles cleanly.
int ReadWithLock(Shared& s) { base::MutexLock g(s.lock); return s.count; }
int ReadUnderReaderLock(Shared& s) { base::ReaderMutexLock g(s.tableLock); return s.table; }
int ReadThroughWithLock(Shared& s) { base::SpinningMutexLock g(s.slotLock); return *s.slot; }
void CallWithLock(Shared& s) { base::MutexLock g(s.lock); s.AddLocked(); }

}  // namespace

int main() {
    Shared s;
    WriteUnderReaderLock(s);
    CallWithoutLock(s);
    CallWithLock(s);
    return ReadWithoutLock(s) + ReadThroughWithoutLock(s) + ReadWithLock(s) + ReadUnderReaderLock(s) +
           ReadThroughWithLock(s);
}
