// The process-wide headless "desktop": the open headless top-level windows (dialogs and message boxes), newest
// first, and whether a UI driver is attached. Without a driver headless windows do not wait for input at all
// (dialogs close with Cancel at once, message boxes answer their first button); with one they wait to be
// worked, each for at most the idle timeout between two driver actions.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "ui/headless/headless_window.h"

namespace ui::headless {

class Desktop {
public:
    static Desktop& Get();

    bool DriverAttached() const EXCLUDES(mutex_);
    void SetDriverAttached(bool attached) EXCLUDES(mutex_);
    // How long a window waits for the next driver action before it closes with Cancel (60 s by default).
    std::chrono::milliseconds IdleTimeout() const EXCLUDES(mutex_);
    void SetIdleTimeout(std::chrono::milliseconds timeout) EXCLUDES(mutex_);

    std::int64_t NextWindowId() EXCLUDES(mutex_);
    void Add(std::shared_ptr<Window> window) EXCLUDES(mutex_);
    void Remove(const Window& window) EXCLUDES(mutex_);
    std::vector<std::shared_ptr<Window>> Windows() const EXCLUDES(mutex_);  // newest first
    std::shared_ptr<Window> Find(std::int64_t id) const EXCLUDES(mutex_);
    // The newest window opened after `window` on the same thread: while it is open, `window` takes no input.
    std::shared_ptr<Window> ModalAbove(const Window& window) const EXCLUDES(mutex_);

private:
    mutable base::Mutex mutex_;
    bool driverAttached_ GUARDED_BY(mutex_) = false;
    std::chrono::milliseconds idleTimeout_ GUARDED_BY(mutex_){60000};
    std::int64_t nextId_ GUARDED_BY(mutex_) = 1;
    std::vector<std::shared_ptr<Window>> windows_ GUARDED_BY(mutex_);  // oldest first
};

}  // namespace ui::headless
