// Works a --ui script's steps against a window system, one after another, on the driver's thread. Every step
// is bounded: `wait` looks for its window for at most 10 seconds (and gives up at once once the command has
// ended); actions wait as long as the backend does (until the window's thread has handled them); expect*,
// message re-read for up to 2 seconds before they fail.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tools/xlhost/ui/ui_backend.h"
#include "tools/xlhost/ui/ui_script.h"

namespace xlhost::ui {

struct RunnerTimes {
    std::chrono::milliseconds windowWait{10000};
    std::chrono::milliseconds expectWait{2000};
    std::chrono::milliseconds poll{20};
};

class ScriptRunner {
public:
    ScriptRunner(UiBackend& backend, const Script& script, std::ostream& out, RunnerTimes times = {});

    // Runs the steps; false at the first that fails, with "line N: reason" in Failure().
    bool Run();
    const std::string& Failure() const { return failure_; }

    // Called from another thread when the command (or the formulas) has returned.
    void CommandEnded() { commandEnded_ = true; }
    bool HasCommandEnded() const { return commandEnded_; }

    // Closes the open windows, newest first (dialogs as their close box would, message boxes likewise), until
    // none is left or `deadline` passes; answers the captions of the windows it closed.
    std::vector<std::string> CloseAll(std::chrono::steady_clock::time_point deadline);

private:
    bool RunStep(const Step& step, std::string& reason);
    bool Wait(const Step& step, std::string& reason);
    bool Act(const Step& step, std::string& reason);
    bool Expect(const Step& step, std::string& reason);
    // The current window, when it is still open; false with the reason otherwise.
    bool CurrentOpen(std::string& reason);
    // Re-reads until `read` answers the wanted value or the expect wait has passed.
    template <typename Read>
    bool Poll(Read read);

    UiBackend& backend_;
    const Script& script_;
    std::ostream& out_;
    RunnerTimes times_;
    std::atomic<bool> commandEnded_{false};
    std::optional<WindowId> current_;
    std::string currentCaption_;
    std::string failure_;
};

// Whether a window caption matches a script's: equal, or starting with the part before a trailing "*".
bool CaptionMatches(std::string_view caption, std::string_view pattern);

}  // namespace xlhost::ui
