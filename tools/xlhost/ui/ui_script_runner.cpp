/*
 * Works parsed Steps against a UiBackend. Run takes the steps in order and stops at the first
 * failure, storing "line N: reason". wait is the only step that needs no current window: it sets
 * current_ and currentCaption_, which every other step uses once CurrentOpen has found that window
 * still listed. Actions call the backend once. Expectations re-read through Poll until expectWait
 * has passed. wait polls until windowWait has passed or CommandEnded has been called from another
 * thread. CloseAll is used separately, for windows left open.
 */
#include "tools/xlhost/ui/ui_script_runner.h"

#include <algorithm>
#include <thread>

namespace xlhost::ui {
namespace {

using Clock = std::chrono::steady_clock;

// Writes texts in the script's own quoting for error messages: say "hi" becomes "say ""hi""" and a
// newline becomes \n. Backslashes are not doubled.
std::string Quote(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        if (ch == '"') {
            out += "\"\"";
        } else if (ch == '\n') {
            out += "\\n";
        } else {
            out += ch;
        }
    }
    return out + '"';
}

std::string Join(const std::vector<std::string>& words) {
    std::string out;
    // Example: {"enabled", "visible"} gives "enabled visible".
    for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

}  // namespace

// "Script*" matches "Script Dialog" and "*" alone matches every caption. substr clamps its count,
// so a caption shorter than the prefix simply compares unequal.
bool CaptionMatches(std::string_view caption, std::string_view pattern) {
    if (!pattern.empty() && pattern.back() == '*') {
        pattern.remove_suffix(1);
        return caption.substr(0, pattern.size()) == pattern;
    }
    return caption == pattern;
}

ScriptRunner::ScriptRunner(UiBackend& backend, const Script& script, std::ostream& out, RunnerTimes times)
    : backend_(backend), script_(script), out_(out), times_(times) {}

// Steps after the failing one are not run, and failure_ is set only when a step fails.
bool ScriptRunner::Run() {
    for (const Step& step : script_.steps) {
        std::string reason;
        if (!RunStep(step, reason)) {
            failure_ = "line " + std::to_string(step.line) + ": " + reason;
            return false;
        }
    }
    return true;
}

bool ScriptRunner::RunStep(const Step& step, std::string& reason) {
    // wait is dispatched before CurrentOpen because it is what sets the current window.
    if (step.verb == Verb::kWait) return Wait(step, reason);
    if (!CurrentOpen(reason)) return false;
    switch (step.verb) {
        case Verb::kExpect:
        case Verb::kExpectState:
        case Verb::kExpectRows:
        case Verb::kExpectRow:
        case Verb::kMessage: return Expect(step, reason);
        // The flush makes the dump reach the stream at once, even if a later step blocks.
        case Verb::kDump: out_ << backend_.Dump(*current_) << std::flush; return true;
        case Verb::kShot: return backend_.Shot(*current_, step.text, reason);
        default: return Act(step, reason);
    }
}

bool ScriptRunner::Wait(const Step& step, std::string& reason) {
    const auto deadline = Clock::now() + times_.windowWait;
    std::vector<std::string> seen;
    for (;;) {
        // Read the flag first: a window the command opened before it ended is still found below.
        const bool ended = commandEnded_;
        seen.clear();
        for (WindowId w : backend_.Windows()) {
            const std::string caption = backend_.Caption(w);
            // Windows() lists the newest window first, so the first match is the newest window
            // with that caption.
            if (CaptionMatches(caption, step.text)) {
                current_ = w;
                currentCaption_ = caption;
                return true;
            }
            seen.push_back(Quote(caption));
        }
        // Once the flag was seen set, one last scan has been made, and the loop stops without
        // sleeping.
        if (ended || Clock::now() >= deadline) break;
        std::this_thread::sleep_for(times_.poll);
    }
    reason = "no window " + Quote(step.text);
    // The flag is read again here, so a command that ended during the last sleep is also reported
    // as ended. seen holds only the captions from the last scan.
    if (commandEnded_) {
        reason += " (the command has ended)";
    } else if (seen.empty()) {
        // Integer seconds: the default 10000 ms reads "10 s", and 1500 ms would read "1 s".
        reason += " after " + std::to_string(times_.windowWait.count() / 1000) + " s (no window open)";
    } else {
        std::string open;
        for (const auto& s : seen) open += (open.empty() ? "" : ", ") + s;
        reason += " after " + std::to_string(times_.windowWait.count() / 1000) + " s (open: " + open + ")";
    }
    return false;
}

// The windows are listed again for every step, so a step on a window that has closed fails with
// that window's caption.
bool ScriptRunner::CurrentOpen(std::string& reason) {
    if (!current_) {
        reason = "no current window (wait for one first)";
        return false;
    }
    const auto windows = backend_.Windows();
    if (std::find(windows.begin(), windows.end(), *current_) == windows.end()) {
        reason = "the window " + Quote(currentCaption_) + " has closed";
        return false;
    }
    return true;
}

bool ScriptRunner::Act(const Step& step, std::string& reason) {
    const WindowId w = *current_;
    std::string error;
    bool ok = false;
    switch (step.verb) {
        case Verb::kClick: ok = backend_.Click(w, step.id, error); break;
        case Verb::kType: ok = backend_.Type(w, step.id, step.text, error); break;
        // ParseStep allowed only 0 or 1, so 1 means checked and 0 unchecked.
        case Verb::kCheck: ok = backend_.Check(w, step.id, step.number == 1, error); break;
        case Verb::kSelect: ok = backend_.Select(w, step.id, step.row, error); break;
        case Verb::kDoubleClick: ok = backend_.DoubleClick(w, step.id, step.row, error); break;
        case Verb::kRightClick: ok = backend_.RightClick(w, step.id, step.row, error); break;
        case Verb::kMenu: ok = backend_.Menu(w, step.id, error); break;
        case Verb::kAnswer:
            if (!backend_.IsMessageBox(w)) {
                reason = "answer: the window " + Quote(currentCaption_) + " is not a message box";
                return false;
            }
            ok = backend_.Answer(w, step.text, error);
            break;
        case Verb::kClose: ok = backend_.Close(w, error); break;
        default: error = "not an action"; break;
    }
    if (!ok) reason = step.word + ": " + error;
    return ok;
}

// read runs at least once even when expectWait is zero. With the defaults of 2000 ms and 20 ms
// that is about 100 reads.
template <typename Read>
bool ScriptRunner::Poll(Read read) {
    const auto deadline = Clock::now() + times_.expectWait;
    for (;;) {
        if (read()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(times_.poll);
    }
}

// A backend error is reported in preference to a mismatch. found, words and rows keep the values
// from the last read.
bool ScriptRunner::Expect(const Step& step, std::string& reason) {
    const WindowId w = *current_;
    std::string found, error;
    bool matched = false;
    switch (step.verb) {
        case Verb::kExpect:
            matched = Poll([&] {
                error.clear();
                return backend_.Text(w, step.id, found, error) && found == step.text;
            });
            if (!matched) reason = error.empty() ? "expected " + Quote(step.text) + " found " + Quote(found) : error;
            return matched;
        case Verb::kExpectState: {
            std::vector<std::string> words;
            matched = Poll([&] {
                error.clear();
                words.clear();
                return backend_.State(w, step.id, words, error) &&
                       std::find(words.begin(), words.end(), step.text) != words.end();
            });
            if (!matched) reason = error.empty() ? "expected " + step.text + " found " + Join(words) : error;
            return matched;
        }
        case Verb::kExpectRows: {
            int rows = 0;
            matched = Poll([&] {
                error.clear();
                return backend_.RowCount(w, step.id, rows, error) && rows == step.number;
            });
            if (!matched) {
                reason = error.empty() ? "expected " + std::to_string(step.number) + " rows found " + std::to_string(rows)
                                       : error;
            }
            return matched;
        }
        case Verb::kExpectRow:
            matched = Poll([&] {
                error.clear();
                found.clear();
                return backend_.Row(w, step.id, step.number, found, error) && found == step.text;
            });
            if (!matched) {
                reason = error.empty() ? "expected row " + std::to_string(step.number) + " " + Quote(step.text) +
                                             " found " + Quote(found)
                                       : error;
            }
            return matched;
        case Verb::kMessage:
            // The kind of window is checked once and is not polled; only the text is polled.
            if (!backend_.IsMessageBox(w)) {
                reason = "expected a message box found the window " + Quote(currentCaption_);
                return false;
            }
            matched = Poll([&] {
                error.clear();
                return backend_.MessageText(w, found, error) && found == step.text;
            });
            if (!matched) reason = error.empty() ? "expected " + Quote(step.text) + " found " + Quote(found) : error;
            return matched;
        default: reason = "not an expectation"; return false;
    }
}

// Always works on the front, newest window, and records each window's caption once. A window still
// at the front on four calls after the first is taken as one that will not close, and the whole
// loop stops, leaving any older windows open.
std::vector<std::string> ScriptRunner::CloseAll(Clock::time_point deadline) {
    std::vector<std::string> closed;
    WindowId last = 0;
    int attempts = 0;
    while (Clock::now() < deadline) {
        const auto windows = backend_.Windows();
        if (windows.empty()) break;
        const WindowId w = windows.front();
        if (w == last && ++attempts > 3) break;  // it will not close
        if (w != last) {
            last = w;
            attempts = 0;
            closed.push_back(backend_.Caption(w));
        }
        std::string error;
        // When Close fails on a window that is not a message box, it falls back to clicking
        // control 2.
        if (!backend_.Close(w, error) && !backend_.IsMessageBox(w)) backend_.Click(w, 2, error);
        // The sleep gives the window's thread time to handle the close before the windows are
        // listed again.
        std::this_thread::sleep_for(times_.poll);
    }
    return closed;
}

}  // namespace xlhost::ui
