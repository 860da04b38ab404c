/*
 * Shows a modal status window while work runs on a background task: StatusRun wraps a
 * StatusPresenter, starts the task once the window exists, and the task posts kWorkDone to close
 * it. If no task can be started, the work runs inside OnInit instead; if the window cannot be
 * shown at all, it runs after RunModal returns.
 */
#include "net/setup/status_window.h"

#include "base/executor.h"
#include "resources/dialog_ids.h"
#include "ui/dialogs.h"

namespace net {

void StatusPresenter::OnInit(ui::DialogView& view) {
    view.SetText(IDC_STATUS_TEXT, text_);
    view.SetProgressRange(IDC_STATUS_PROGRESS, 0, 100);
    view.SetProgress(IDC_STATUS_PROGRESS, position_);
    view.StartTimer(kTimer, kIntervalMs);
}

void StatusPresenter::OnTimer(ui::DialogView& view, int timerId) {
    if (timerId != kTimer) return;
    position_ += step_;
    // Bounces between 0 and 100: from 50 with step 5 it reaches 100 after ten ticks, turns to -5,
    // and so on.
    if (position_ >= 100 || position_ <= 0) step_ = -step_;
    view.SetProgress(IDC_STATUS_PROGRESS, position_);
}

void StatusPresenter::OnPosted(ui::DialogView& view, int message, std::intptr_t) {
    if (message == kWorkDone) view.Close(IDC_OK);
}

void StatusPresenter::OnEvent(ui::DialogView& view, const ui::ControlEvent& event) {
    if (event.what == ui::Event::kClicked && event.id == IDC_CANCEL) view.Close(IDC_CANCEL);
}

namespace {

// Shows the window and hands its poster to the worker once the window exists.
class StatusRun final : public ui::DialogPresenter {
public:
    // Starting the work from OnInit ensures the poster exists before the worker can post to it.
    StatusRun(StatusPresenter& inner, std::function<void(std::shared_ptr<ui::DialogPoster>)> started)
        : inner_(inner), started_(std::move(started)) {}
    void OnInit(ui::DialogView& view) override {
        inner_.OnInit(view);
        started_(view.Poster());
    }
    void OnTimer(ui::DialogView& view, int timerId) override { inner_.OnTimer(view, timerId); }
    void OnPosted(ui::DialogView& view, int message, std::intptr_t param) override {
        inner_.OnPosted(view, message, param);
    }
    void OnEvent(ui::DialogView& view, const ui::ControlEvent& event) override { inner_.OnEvent(view, event); }

private:
    StatusPresenter& inner_;
    std::function<void(std::shared_ptr<ui::DialogPoster>)> started_;
};

}  // namespace

void RunWithStatus(const std::string& text, std::function<void()> work) {
    StatusPresenter status(text);
    base::TaskHandle task;
    bool ranHere = false;
    StatusRun run(status, [&](std::shared_ptr<ui::DialogPoster> poster) {
        // The task holds its own copies of work and of the poster's shared pointer.
        task = base::Background().Start("status work", [work, poster] {
            work();
            poster->Post(StatusPresenter::kWorkDone, 0);
        });
        if (!task.valid()) {  // no thread: the window waits while the work runs here
            work();
            ranHere = true;
            poster->Post(StatusPresenter::kWorkDone, 0);
        }
    });
    ui::RunModal(IDD_STATUS, run);
    // Waits even after Cancel, so the call returns only after the work has finished.
    if (task.valid()) {
        task.Wait();
    } else if (!ranHere) {
        work();  // the window could not be shown
    }
}

}  // namespace net
