/*
 * Hands out call handles that point back at their Call, and completes and waits on them under one
 * mutex. A completion is accepted only for a handle in known_, and only its first result is kept.
 * A waiter wakes through the condition variable.
 */
#include "tools/xlhost/async_tracker.h"

namespace xlhost {

AsyncTracker::Call* AsyncTracker::Begin(std::string function) {
    std::lock_guard lock(mutex_);
    // A unique_ptr in the deque keeps each Call at a fixed address, and no call is ever removed.
    calls_.push_back(std::make_unique<Call>());
    Call* call = calls_.back().get();
    call->function = std::move(function);
    call->handle.xltype = xl::xltypeBigData;
    call->handle.val.bigdata.h.hdata = call;
    known_.insert(call);
    return call;
}

AsyncTracker::Completion AsyncTracker::Complete(const void* handle, Value result, std::string* function) {
    std::lock_guard lock(mutex_);
    if (known_.count(handle) == 0) return Completion::UnknownHandle;
    // Only a known handle is ever turned back into a Call.
    Call* call = static_cast<Call*>(const_cast<void*>(handle));
    if (function) *function = call->function;
    // A second completion still reports the function name but keeps the first result.
    if (++call->completions > 1) return Completion::AlreadyCompleted;
    call->result = std::move(result);
    completed_.notify_all();
    return Completion::Accepted;
}

std::optional<Value> AsyncTracker::Wait(Call* call, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The predicate is checked under the mutex, which covers spurious wakeups and completions that
    // happen before the wait.
    if (!completed_.wait_for(lock, timeout, [call] { return call->completions > 0; })) return std::nullopt;
    return call->result;
}

}  // namespace xlhost
