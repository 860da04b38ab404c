// The edge between Excel and the add-in. Every exported procedure runs its body through one of these:
// the add-in is started first, and anything unexpected thrown by the body becomes an error value (or 0
// for a command) and trace lines, so nothing ever unwinds into Excel.
#pragma once

#include "xl/async_return.h"
#include <exception>

#include "base/app_services.h"
#include "base/trace.h"
#include "xl/error_values.h"
#include "xl/xl_api.h"

namespace xl {

// Traces "<procedure>: GENERIC ERROR CAUGHT" and, for a standard exception, its what(). Call it only
// inside a catch block.
inline void TraceUnexpected(const char* procedure) noexcept {
    try {
        base::TraceWritef("%s: GENERIC ERROR CAUGHT\n", procedure);
        try {
            throw;
        } catch (const std::exception& e) {
            base::TraceWritef("%s: %s\n", procedure, e.what());
        } catch (...) {
        }
    } catch (...) {
    }
}

// Traces "<procedure>: not available in this build" for a command whose dialog is not built yet.
inline void TraceNotBuilt(const char* procedure) noexcept {
    try {
        base::TraceWritef("%s: not available in this build\n", procedure);
    } catch (...) {
    }
}

inline void EnsureAddinStarted() { base::App().EnsureStarted(); }

// A function returning an old-style value; failures give the static #VALUE!.
template <typename Body>
xl::XLOPER* GuardedResult(const char* procedure, Body&& body) noexcept {
    try {
        EnsureAddinStarted();
        return body();
    } catch (...) {
        TraceUnexpected(procedure);
        return StaticError(xl::xlerrValue);
    }
}

// A function returning a version-12 value; failures give the static #VALUE!.
template <typename Body>
xl::XLOPER12* GuardedResult12(const char* procedure, Body&& body) noexcept {
    try {
        EnsureAddinStarted();
        return body();
    } catch (...) {
        TraceUnexpected(procedure);
        return StaticError12(xl::xlerrValue);
    }
}

// A command or entry point returning a number; failures give 0.
template <typename Body>
int GuardedCommand(const char* procedure, Body&& body) noexcept {
    try {
        EnsureAddinStarted();
        return body();
    } catch (...) {
        TraceUnexpected(procedure);
        return 0;
    }
}

// An entry point returning nothing.
template <typename Body>
void GuardedVoid(const char* procedure, Body&& body) noexcept {
    try {
        EnsureAddinStarted();
        body();
    } catch (...) {
        TraceUnexpected(procedure);
    }
}

// Tracks whether an asynchronous call has been completed, so that the guard completes it exactly once.
class AsyncCall {
public:
    explicit AsyncCall(xl::XLOPER12* handle) : handle_(handle) {}
    xl::XLOPER12* handle() const { return handle_; }
    bool completed() const { return completed_; }
    // Completes with result (see CompleteAsync12: the caller keeps the value). Later completions are
    // ignored and answer xlretFailed.
    int Complete(xl::XLOPER12* result) {
        if (completed_) return xl::xlretFailed;
        completed_ = true;
        return CompleteAsync12(handle_, result);
    }
    int CompleteWithError(int err) {
        if (completed_) return xl::xlretFailed;
        completed_ = true;
        return CompleteAsyncWithError12(handle_, err);
    }
    // The body returns without completing: Excel calls again later (inputs not yet calculated).
    void Defer() { completed_ = true; }

private:
    xl::XLOPER12* handle_;
    bool completed_ = false;
};

// An asynchronous function: the body completes the call (or defers it); when it throws or forgets,
// the call is completed with a static #VALUE!.
template <typename Body>
void GuardedAsync(const char* procedure, xl::XLOPER12* handle, Body&& body) noexcept {
    AsyncCall call(handle);
    try {
        EnsureAddinStarted();
        body(call);
    } catch (...) {
        TraceUnexpected(procedure);
    }
    if (!call.completed()) {
        try {
            CompleteAsync12(handle, StaticError12(xl::xlerrValue));  // Excel copies it
        } catch (...) {
        }
    }
}

}  // namespace xl
