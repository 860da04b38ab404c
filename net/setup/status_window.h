// The status window of long operations ("Scanning......"): a progress bar that moves back and forth and a status
// line, shown while work runs on another thread.
#pragma once

#include <functional>
#include <string>

#include "ui/dialog_presenter.h"

namespace net {

class StatusPresenter final : public ui::DialogPresenter {
public:
    static constexpr int kTimer = 5;
    static constexpr int kIntervalMs = 40;
    static constexpr int kWorkDone = 1;  // posted by the worker

    explicit StatusPresenter(std::string text) : text_(std::move(text)) {}

    void OnInit(ui::DialogView& view) override;
    void OnTimer(ui::DialogView& view, int timerId) override;
    void OnPosted(ui::DialogView& view, int message, std::intptr_t param) override;
    void OnEvent(ui::DialogView& view, const ui::ControlEvent& event) override;

    int position() const { return position_; }

private:
    std::string text_;
    int position_ = 50;
    int step_ = 5;
};

// Runs work on a background thread while the status window shows text; returns when the work has finished. Cancel
// only hides the window: the work itself runs to its end (each step of it is bounded by its own time-outs).
void RunWithStatus(const std::string& text, std::function<void()> work);

}  // namespace net
