/*
 * Keeps the process's headless windows in a mutex-guarded list, oldest first, together with the
 * driver flag, the idle timeout and the id counter. Windows register with Add and leave with
 * Remove. The driver looks windows up by id with Find, and uses ModalAbove to refuse input to a
 * window that has a newer one open on its thread.
 */
#include "ui/headless/headless_desktop.h"

#include <algorithm>
#include <utility>

#include "base/no_destructor.h"

namespace ui::headless {

Desktop& Desktop::Get() {
    // Built on first use and never destroyed.
    static base::NoDestructor<Desktop> desktop;
    return *desktop;
}

bool Desktop::DriverAttached() const {
    base::MutexLock hold(mutex_);
    return driverAttached_;
}

void Desktop::SetDriverAttached(bool attached) {
    base::MutexLock hold(mutex_);
    driverAttached_ = attached;
}

std::chrono::milliseconds Desktop::IdleTimeout() const {
    base::MutexLock hold(mutex_);
    return idleTimeout_;
}

void Desktop::SetIdleTimeout(std::chrono::milliseconds timeout) {
    base::MutexLock hold(mutex_);
    idleTimeout_ = timeout;
}

std::int64_t Desktop::NextWindowId() {
    base::MutexLock hold(mutex_);
    // Ids start at 1 and only grow, so 0 is never issued.
    return nextId_++;
}

void Desktop::Add(std::shared_ptr<Window> window) {
    base::MutexLock hold(mutex_);
    windows_.push_back(std::move(window));
}

void Desktop::Remove(const Window& window) {
    base::MutexLock hold(mutex_);
    // Matches by address; removing a window that is not in the list does nothing.
    std::erase_if(windows_, [&window](const std::shared_ptr<Window>& w) { return w.get() == &window; });
}

std::vector<std::shared_ptr<Window>> Desktop::Windows() const {
    base::MutexLock hold(mutex_);
    // Returns a reversed copy, newest first, which callers can walk without the lock.
    return {windows_.rbegin(), windows_.rend()};
}

std::shared_ptr<Window> Desktop::Find(std::int64_t id) const {
    base::MutexLock hold(mutex_);
    for (const auto& w : windows_) {
        if (w->id == id) return w;
    }
    return nullptr;
}

std::shared_ptr<Window> Desktop::ModalAbove(const Window& window) const {
    base::MutexLock hold(mutex_);
    auto it = std::find_if(windows_.begin(), windows_.end(),
                           [&window](const std::shared_ptr<Window>& w) { return w.get() == &window; });
    if (it == windows_.end()) return nullptr;
    std::shared_ptr<Window> above;
    // Each later window on the same thread overwrites above, so the newest one wins. A window not
    // in the list, or with nothing after it on its thread, gets null.
    for (++it; it != windows_.end(); ++it) {
        if ((*it)->thread == window.thread) above = *it;
    }
    return above;
}

}  // namespace ui::headless
