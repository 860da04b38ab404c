#include "tools/xlhost/ui/ui_session.h"

#include <chrono>
#include <utility>

namespace xlhost::ui {
namespace {

using Clock = std::chrono::steady_clock;

// How long the driver keeps closing windows after the script while the command has not returned (a window
// left alone closes itself after a minute anyway), and how long Finish waits for the driver.
constexpr auto kCloseAfterScript = std::chrono::seconds(120);
constexpr auto kFinishWait = std::chrono::seconds(30);

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

UiSession::UiSession(std::unique_ptr<UiBackend> backend, Script script, std::ostream& out, RunnerTimes times)
    : backend_(std::move(backend)), script_(std::move(script)), runner_(*backend_, script_, out, times) {}

UiSession::~UiSession() {
    if (thread_.joinable()) thread_.detach();  // only when Finish gave up on it: the process is ending
}

void UiSession::Start() { thread_ = std::thread([this] { Drive(); }); }

void UiSession::Drive() {
    std::vector<std::string> failures;
    const bool ok = runner_.Run();
    if (!ok) failures.push_back(runner_.Failure());
    const auto stopAt = Clock::now() + kCloseAfterScript;
    for (;;) {
        bool ended = false;
        {
            std::unique_lock<std::mutex> hold(mutex_);
            ended = commandEnded_;
        }
        for (const std::string& caption : runner_.CloseAll(Clock::now() + std::chrono::seconds(10))) {
            // After a failure the windows are closed only so that the command returns.
            if (ok) failures.push_back("the window " + Quote(caption) + " was still open after the script's last line");
        }
        if (ended || Clock::now() >= stopAt) break;
        std::unique_lock<std::mutex> hold(mutex_);
        changed_.wait_for(hold, std::chrono::milliseconds(50), [this] { return commandEnded_; });
    }
    std::unique_lock<std::mutex> hold(mutex_);
    failures_ = std::move(failures);
    finished_ = true;
    changed_.notify_all();
}

std::vector<std::string> UiSession::Finish() {
    runner_.CommandEnded();
    std::unique_lock<std::mutex> hold(mutex_);
    commandEnded_ = true;
    changed_.notify_all();
    if (!changed_.wait_for(hold, kFinishWait, [this] { return finished_; })) {
        return {"the script did not end within " + std::to_string(kFinishWait.count()) + " s of the command"};
    }
    hold.unlock();
    thread_.join();
    return failures_;
}

}  // namespace xlhost::ui
