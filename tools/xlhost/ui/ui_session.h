// A --ui script running on a driver thread of its own while the main thread runs the command or formulas.
// After the script (or its first failure) the driver closes whatever window is still open or opens later, so
// the command returns; each such window is a failure too. Finish, called once the command has returned, waits
// for the driver (at most 30 seconds) and answers the failures.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tools/xlhost/ui/ui_backend.h"
#include "tools/xlhost/ui/ui_script.h"
#include "tools/xlhost/ui/ui_script_runner.h"

namespace xlhost::ui {

class UiSession {
public:
    UiSession(std::unique_ptr<UiBackend> backend, Script script, std::ostream& out, RunnerTimes times = {});
    ~UiSession();
    UiSession(const UiSession&) = delete;
    UiSession& operator=(const UiSession&) = delete;

    void Start();
    // Each failure as one line without the "xlhost: ui: " prefix; empty when the script ran to its end and left
    // no window open.
    std::vector<std::string> Finish();

private:
    void Drive();

    std::unique_ptr<UiBackend> backend_;
    Script script_;
    ScriptRunner runner_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool commandEnded_ = false;             // guarded by mutex_
    bool finished_ = false;                 // guarded by mutex_
    std::vector<std::string> failures_;     // guarded by mutex_
};

}  // namespace xlhost::ui
