// Lock annotations for clang's thread-safety analysis (-Wthread-safety). They say which lock guards a
// member, which locks a function needs or must not hold, and which functions take and give back a lock;
// clang then checks every access at compile time. Other compilers (gcc, the MinGW build) see nothing.
//
// Use them with the annotated locks of base/mutex.h (std::mutex carries no annotations in libstdc++):
//
//     base::Mutex lock_;
//     std::vector<Item> items_ GUARDED_BY(lock_);
//     void AddLocked(Item item) REQUIRES(lock_);
#pragma once

#if defined(__clang__) && !defined(SWIG)
#define VELTRANA_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define VELTRANA_THREAD_ANNOTATION(x)
#endif

// A type that is a lock (a "capability"): CAPABILITY("mutex").
#define CAPABILITY(x) VELTRANA_THREAD_ANNOTATION(capability(x))
// An RAII type that holds a lock for its lifetime.
#define SCOPED_CAPABILITY VELTRANA_THREAD_ANNOTATION(scoped_lockable)

// A member read and written only with the lock held.
#define GUARDED_BY(x) VELTRANA_THREAD_ANNOTATION(guarded_by(x))
// A pointer member whose target is read and written only with the lock held.
#define PT_GUARDED_BY(x) VELTRANA_THREAD_ANNOTATION(pt_guarded_by(x))

// Lock ordering between two locks.
#define ACQUIRED_BEFORE(...) VELTRANA_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) VELTRANA_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))

// The caller must hold the lock (exclusively, or at least shared).
#define REQUIRES(...) VELTRANA_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define REQUIRES_SHARED(...) VELTRANA_THREAD_ANNOTATION(requires_shared_capability(__VA_ARGS__))
// The caller must not hold the lock (the function takes it).
#define EXCLUDES(...) VELTRANA_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))

// The function takes the lock and returns holding it, or gives back a lock the caller held.
#define ACQUIRE(...) VELTRANA_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define ACQUIRE_SHARED(...) VELTRANA_THREAD_ANNOTATION(acquire_shared_capability(__VA_ARGS__))
#define RELEASE(...) VELTRANA_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define RELEASE_SHARED(...) VELTRANA_THREAD_ANNOTATION(release_shared_capability(__VA_ARGS__))
#define RELEASE_GENERIC(...) VELTRANA_THREAD_ANNOTATION(release_generic_capability(__VA_ARGS__))
// The function tries to take the lock; the first argument is the return value that means success.
#define TRY_ACQUIRE(...) VELTRANA_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define TRY_ACQUIRE_SHARED(...) VELTRANA_THREAD_ANNOTATION(try_acquire_shared_capability(__VA_ARGS__))

// The function checks at run time that the lock is held; afterwards the analysis assumes it is.
#define ASSERT_CAPABILITY(x) VELTRANA_THREAD_ANNOTATION(assert_capability(x))
#define ASSERT_SHARED_CAPABILITY(x) VELTRANA_THREAD_ANNOTATION(assert_shared_capability(x))
// The function returns a reference to the given lock.
#define RETURN_CAPABILITY(x) VELTRANA_THREAD_ANNOTATION(lock_returned(x))

// Turns the analysis off for one function whose locking it cannot follow. Say why beside each use.
#define NO_THREAD_SAFETY_ANALYSIS VELTRANA_THREAD_ANNOTATION(no_thread_safety_analysis)
