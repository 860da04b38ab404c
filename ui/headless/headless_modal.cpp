#include "ui/headless/headless_modal.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/trace.h"
#include "ui/headless/headless_actions.h"
#include "ui/headless/headless_desktop.h"
#include "ui/headless/headless_view.h"
#include "ui/headless/headless_window.h"

namespace ui::headless {
namespace {

// The driver actions this thread has taken on and not yet reported. An action counts as handled once its thread
// waits for input again - in its own window once the handler has returned, or in a window the handler opened -
// or leaves its last window; so the driver sees every effect of its action, and may work a window it opened.
thread_local std::vector<std::shared_ptr<Completion>> t_handling;
thread_local int t_openWindows = 0;

void CompleteHandledActions() {
    std::vector<std::shared_ptr<Completion>> handled;
    handled.swap(t_handling);
    for (const auto& completion : handled) completion->Complete(true);
}

// Counts the windows open on this thread; when the last one closes, what it handled is done.
class OpenWindow {
public:
    OpenWindow() { ++t_openWindows; }
    ~OpenWindow() {
        if (--t_openWindows == 0) CompleteHandledActions();
    }
    OpenWindow(const OpenWindow&) = delete;
    OpenWindow& operator=(const OpenWindow&) = delete;
};

void HandleAction(Window& window, HeadlessView* view, const Action& action) {
    t_handling.push_back(action.completion);
    std::string error;
    bool ok = false;
    try {
        ok = view ? PerformDialogAction(window, *view, action, error) : PerformMessageAction(window, action, error);
    } catch (...) {
        action.completion->Complete(false, "the window's handler failed");
        throw;
    }
    // A window the action closed leaves the desktop before the driver hears that the action is done.
    if (window.IsClosed()) Desktop::Get().Remove(window);
    if (!ok) action.completion->Complete(false, std::move(error));
}

// Closes the window as its close box would, once nobody has driven it for the idle timeout.
void CloseIdle(Window& window) {
    base::TraceWritef("Headless %s \"%s\" left without input, closed with Cancel\n",
                      window.kind == WindowKind::kDialog ? "dialog" : "message box", window.caption.c_str());
    base::MutexLock hold(window.mutex);
    window.closed = true;
    window.result = window.kind == WindowKind::kDialog ? 2 : static_cast<int>(CloseAnswer(window.buttons));
}

// The window's loop: actions first, then posted messages, then timers; waits when there is nothing to do.
void RunLoop(Window& window, HeadlessView* view) {
    const auto idleTimeout = Desktop::Get().IdleTimeout();
    // The end of the last action or message handled: a handler may have run a nested window for a long time.
    Clock::time_point active = Clock::now();
    for (;;) {
        std::optional<Action> action;
        std::optional<PostedMessage> message;
        {
            base::MutexLock hold(window.mutex);
            if (window.closed) return;
            if (!window.actions.empty()) {
                action = std::move(window.actions.front());
                window.actions.pop_front();
            } else if (!window.posted.empty()) {
                message = window.posted.front();
                window.posted.pop_front();
            }
        }
        if (action) {
            HandleAction(window, view, *action);
            active = Clock::now();
            continue;
        }
        if (message) {
            if (view) view->DispatchPosted(*message);
            active = Clock::now();
            continue;
        }
        const auto timerDue = view ? view->NextTimerDue() : std::nullopt;
        if (timerDue && *timerDue <= Clock::now()) {
            view->FireDueTimers(Clock::now());
            continue;
        }
        CompleteHandledActions();
        bool idle = false;
        {
            base::MutexLock hold(window.mutex);
            if (window.closed) return;
            if (!window.actions.empty() || !window.posted.empty()) continue;
            const auto idleAt = std::max(window.touched, active) + idleTimeout;
            if (Clock::now() >= idleAt) {
                idle = true;
            } else {
                window.wake.WaitUntil(window.mutex, timerDue && *timerDue < idleAt ? *timerDue : idleAt);
            }
        }
        if (idle) {
            CloseIdle(window);
            return;
        }
    }
}

// After the loop: the window leaves the desktop, and actions still queued for it fail.
int Finish(Window& window) {
    Desktop::Get().Remove(window);
    std::deque<Action> left;
    int result = 2;
    {
        base::MutexLock hold(window.mutex);
        window.closed = true;
        left.swap(window.actions);
        window.posted.clear();
        result = window.result;
    }
    for (const Action& action : left) action.completion->Complete(false, "the window has closed");
    return result;
}

MessageAnswer FirstButton(MessageButtons buttons) {
    return buttons == MessageButtons::kYesNo || buttons == MessageButtons::kYesNoCancel ? MessageAnswer::kYes
                                                                                         : MessageAnswer::kOk;
}

}  // namespace

int RunModal(int dialogId, DialogPresenter& presenter) {
    const resources::DialogTemplate* dialog = resources::FindDialogTemplate(dialogId);
    if (dialog == nullptr) {
        base::TraceWritef("Headless dialog %d: no such dialog, answered Cancel\n", dialogId);
        return 2;
    }
    return RunModal(*dialog, presenter);
}

int RunModal(const resources::DialogTemplate& dialog, DialogPresenter& presenter) {
    Desktop& desktop = Desktop::Get();
    const char* caption = dialog.caption ? dialog.caption : "";
    if (!desktop.DriverAttached()) {
        base::TraceWritef("Headless dialog %d \"%s\": no UI driver attached, closed with Cancel\n", dialog.id, caption);
        return 2;
    }
    auto window = std::make_shared<Window>(desktop.NextWindowId(), WindowKind::kDialog, caption,
                                           DialogModel(dialog, resources::FindMenuTemplate(dialog.menuId)));
    HeadlessView view(window, presenter);
    OpenWindow open;
    desktop.Add(window);
    try {
        presenter.OnInit(view);
        RunLoop(*window, &view);
    } catch (...) {
        Finish(*window);
        throw;
    }
    return Finish(*window);
}

MessageAnswer ShowMessage(std::string_view text, std::string_view caption, MessageIcon, MessageButtons buttons) {
    Desktop& desktop = Desktop::Get();
    if (!desktop.DriverAttached()) {
        std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(caption.size()), caption.data(),
                     static_cast<int>(text.size()), text.data());
        std::fflush(stderr);
        return FirstButton(buttons);
    }
    auto window = std::make_shared<Window>(desktop.NextWindowId(), WindowKind::kMessage, std::string(caption),
                                           DialogModel::ForMessage(text, buttons), buttons);
    OpenWindow open;
    desktop.Add(window);
    RunLoop(*window, nullptr);
    return static_cast<MessageAnswer>(Finish(*window));
}

}  // namespace ui::headless
