// Asynchronous calls: each call of a function registered with an 'X' argument gets a handle that
// must be completed exactly once through xlAsyncReturn. Handles stay known for the life of the host,
// so a late or second completion is recognised instead of touching freed memory.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

#include "tools/xlhost/value.h"
#include "xl/xl_api.h"

namespace xlhost {

class AsyncTracker {
public:
    enum class Completion { Accepted, UnknownHandle, AlreadyCompleted };

    struct Call {
        std::string function;
        int completions = 0;
        Value result;
        xl::XLOPER12 handle{};  // what the add-in receives: xltypeBigData pointing back at this call
    };

    // A new call; the call and its handle stay valid as long as the tracker, so an add-in that keeps
    // the handle past the call still holds valid memory.
    Call* Begin(std::string function);
    // xlAsyncReturn with the handle's identity.
    Completion Complete(const void* handle, Value result, std::string* function = nullptr);
    // The call's result once completed, or nothing when the timeout passed first.
    std::optional<Value> Wait(Call* call, std::chrono::milliseconds timeout);

private:
    std::mutex mutex_;
    std::condition_variable completed_;
    std::deque<std::unique_ptr<Call>> calls_;
    std::unordered_set<const void*> known_;
};

}  // namespace xlhost
