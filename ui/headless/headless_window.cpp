/*
 * Completion is a one-shot outcome with its own mutex and condition variable that a driver thread
 * waits on. Window's Enqueue and Post append to their queues under the window mutex and wake the
 * window's thread, and both refuse new work once the window has closed.
 */
#include "ui/headless/headless_window.h"

#include <utility>

namespace ui::headless {

void Completion::Complete(bool ok, std::string error) {
    base::MutexLock hold(mutex_);
    // Calls after the first are ignored, so the first outcome sticks.
    if (done_) return;
    done_ = true;
    ok_ = ok;
    error_ = std::move(error);
    done_cv_.NotifyAll();
}

bool Completion::Wait(Clock::time_point deadline, std::string& error) {
    base::MutexLock hold(mutex_);
    while (!done_) {
        // After each wake the loop checks done_ again, and it reports a timeout only when the work
        // is still not done and the deadline has passed.
        if (!done_cv_.WaitUntil(mutex_, deadline) && !done_ && Clock::now() >= deadline) {
            error = "timed out waiting for the window to handle it";
            return false;
        }
    }
    error = error_;
    return ok_;
}

Window::Window(std::int64_t windowId, WindowKind windowKind, std::string windowCaption, DialogModel windowModel,
               MessageButtons messageButtons)
    : id(windowId),
      kind(windowKind),
      caption(std::move(windowCaption)),
      thread(std::this_thread::get_id()),
      buttons(messageButtons),
      model(std::move(windowModel)),
      touched(Clock::now()) {}

bool Window::Enqueue(Action action) {
    base::MutexLock hold(mutex);
    if (closed) return false;
    actions.push_back(std::move(action));
    // Only driver actions refresh touched; posted messages leave it alone.
    touched = Clock::now();
    wake.NotifyAll();
    return true;
}

void Window::Post(int message, std::intptr_t param) {
    base::MutexLock hold(mutex);
    if (closed) return;
    posted.push_back({message, param});
    wake.NotifyAll();
}

bool Window::IsClosed() const {
    base::MutexLock hold(mutex);
    return closed;
}

}  // namespace ui::headless
