// One open headless top-level window (a dialog or a message box): its controls, the driver actions and posted
// messages queued for its thread, and whether it has closed. The window's own thread runs its modal loop
// (headless_modal.h); a driver thread queues actions and reads the controls under the window's lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <thread>

#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "ui/dialog_view.h"
#include "ui/headless/headless_model.h"

namespace ui::headless {

using Clock = std::chrono::steady_clock;

// How a driver action ended. The first Complete wins: a refused action fails at once; one taken on counts as
// handled when its thread next waits for input (its handler has returned, or it opened a modal window that now
// waits) or leaves its last headless window (headless_modal.cpp).
class Completion {
public:
    void Complete(bool ok, std::string error = {}) EXCLUDES(mutex_);
    // False with "timed out" when the deadline passes first; otherwise the action's outcome.
    bool Wait(Clock::time_point deadline, std::string& error) EXCLUDES(mutex_);

private:
    base::Mutex mutex_;
    base::CondVar done_cv_;
    bool done_ GUARDED_BY(mutex_) = false;
    bool ok_ GUARDED_BY(mutex_) = false;
    std::string error_ GUARDED_BY(mutex_);
};

// A driver action, already checked for form by the driver (verb known, arguments present).
struct Action {
    std::string verb;
    int id = 0;
    std::string arg;
    std::shared_ptr<Completion> completion;
};

struct PostedMessage {
    int message = 0;
    std::intptr_t param = 0;
};

enum class WindowKind { kDialog, kMessage };

class Window {
public:
    Window(std::int64_t id, WindowKind kind, std::string caption, DialogModel model,
           MessageButtons buttons = MessageButtons::kOk);

    const std::int64_t id;
    const WindowKind kind;
    const std::string caption;
    const std::thread::id thread;  // the thread that runs it
    const MessageButtons buttons;  // message boxes

    // Queues a driver action; false (the window has closed) when it cannot run any more.
    bool Enqueue(Action action) EXCLUDES(mutex);
    // Queues a message for the presenter; dropped once the window has closed.
    void Post(int message, std::intptr_t param) EXCLUDES(mutex);
    bool IsClosed() const EXCLUDES(mutex);

    mutable base::Mutex mutex;
    base::CondVar wake;  // the window's thread waits on it for actions, messages and timers
    DialogModel model GUARDED_BY(mutex);
    std::deque<Action> actions GUARDED_BY(mutex);
    std::deque<PostedMessage> posted GUARDED_BY(mutex);
    bool closed GUARDED_BY(mutex) = false;
    int result GUARDED_BY(mutex) = 2;
    Clock::time_point touched GUARDED_BY(mutex);  // the last driver action (or the opening)
};

}  // namespace ui::headless
