/*
 * Tests the script parser, caption matching and ScriptRunner against FakeBackend, an in-memory
 * window system that records each action in `log`. Parser tests check the parsed steps' fields and
 * the exact error text for the first rejected line. Runner tests build one window in the fixture
 * and run a parsed script with all waits at zero. They then compare the runner's failure string,
 * the action log, the dump stream and the windows left open. The failure table copies and restores
 * the whole backend around each case, so no case sees windows another case opened or closed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/xlhost/ui/ui_script.h"
#include "tools/xlhost/ui/ui_script_runner.h"

namespace xlhost::ui {
namespace {

// One script covers comments, a CRLF ending, a blank line, quoted texts with escapes, and row
// references by number and by text; the comment and blank line give no step, which leaves ten.
TEST(UiScript, ParsesEveryVerb) {
    Script script;
    std::string error;
    ASSERT_TRUE(ParseScript("# setup\n"
                            "wait \"Setup Veltrana*\"\r\n"
                            "\n"
                            "type 1038 \"say \"\"hi\"\"\\nnext \\\\ line\"\n"
                            "select 1032 \"Shops/Hamilton\"\n"
                            "rclick 1032 2\n"
                            "check 1045 1\n"
                            "expect-row 1032 0 \"a|b\"\n"
                            "expect-state 1037 disabled\n"
                            "answer Yes\n"
                            "shot setup.png\n"
                            "dump\n",
                            script, error))
        << error;
    ASSERT_EQ(script.steps.size(), 10u);
    EXPECT_EQ(script.steps[0].line, 2);
    EXPECT_EQ(script.steps[0].text, "Setup Veltrana*");
    EXPECT_EQ(script.steps[1].verb, Verb::kType);
    EXPECT_EQ(script.steps[1].id, 1038);
    // Inside quotes a doubled quote becomes one quote, backslash-n a newline and a doubled
    // backslash one backslash.
    EXPECT_EQ(script.steps[1].text, "say \"hi\"\nnext \\ line");
    // A quoted row fills row.text, while a bare number fills row.index and leaves row.text empty,
    // as step 3 shows.
    EXPECT_EQ(script.steps[2].row.text, "Shops/Hamilton");
    EXPECT_EQ(script.steps[3].row.index, 2);
    EXPECT_TRUE(script.steps[3].row.text.empty());
    // check keeps its 0 or 1 in number; expect-row keeps its row index there and the expected
    // joined cells, including the `|`, in text.
    EXPECT_EQ(script.steps[4].number, 1);
    EXPECT_EQ(script.steps[5].number, 0);
    EXPECT_EQ(script.steps[5].text, "a|b");
    // answer and shot keep their bare word as text, with no quotes needed.
    EXPECT_EQ(script.steps[7].text, "Yes");
    EXPECT_EQ(script.steps[8].text, "setup.png");
    EXPECT_EQ(script.steps[9].line, 12);
}

// Each case is parsed on its own; the line number names the first line the parser rejects, and the
// whole message must match.
TEST(UiScript, ReportsTheFirstLineNotUnderstood) {
    const std::pair<const char*, const char*> cases[] = {
        {"wait \"A\"\nfrobnicate 3", "line 2: unknown verb frobnicate"},
        {"click", "line 1: click takes 1 argument"},
        {"click abc", "line 1: click: \"abc\" is not a number"},
        {"type 5 hello", "line 1: type: texts go in double quotes"},
        {"wait \"open", "line 1: a text is not closed with \""},
        {"wait \"a\"b", "line 1: a text must be followed by a space"},
        {"check 5 2", "line 1: check takes 0 or 1"},
        {"expect-state 5 pressed", "line 1: expect-state takes enabled, disabled, visible, hidden, checked or unchecked"},
        {"answer Maybe", "line 1: answer takes OK, Cancel, Yes or No"},
        {"select 5 -1", "line 1: select: a row is a number or a \"text\""},
        {"dump now", "line 1: dump takes 0 arguments"},
        {"wait \"\"", "line 1: wait needs a non-empty caption"},
    };
    for (const auto& [text, expected] : cases) {
        Script script;
        std::string error;
        EXPECT_FALSE(ParseScript(text, script, error)) << text;
        EXPECT_EQ(error, expected) << text;
    }
}

// A trailing `*` accepts any caption that begins with the rest; without it only an identical
// caption matches, so a prefix such as "Define" fails.
TEST(UiScript, CaptionsMatchExactlyOrByPrefix) {
    EXPECT_TRUE(CaptionMatches("Define Server", "Define Server"));
    EXPECT_FALSE(CaptionMatches("Define Server", "Define"));
    EXPECT_TRUE(CaptionMatches("Scanning......", "Scanning*"));
    EXPECT_TRUE(CaptionMatches("Anything", "*"));
    EXPECT_FALSE(CaptionMatches("Scan", "Scanning*"));
}

// A window system in memory: windows with controls; clicking OK or Cancel closes a window, and a click on
// a control listed in `opens` opens a message box above it.
class FakeBackend : public UiBackend {
public:
    // Click reads only the first state word to decide "disabled"; each entry of rows is one row's
    // cells already joined into a single string.
    struct Control {
        std::string text;
        std::vector<std::string> state{"enabled", "visible"};
        std::vector<std::string> rows;
    };
    // message marks a message box; messageText is what MessageText hands back for it.
    struct Window {
        WindowId id = 0;
        std::string caption;
        bool message = false;
        std::string messageText;
        std::map<int, Control> controls;
    };

    // The new window goes to the front, so Windows() lists newest first; ids count up from 1 and
    // are not reused after Remove.
    WindowId Open(std::string caption, bool message = false, std::string text = {}) {
        Window w;
        w.id = nextId_++;
        w.caption = std::move(caption);
        w.message = message;
        w.messageText = std::move(text);
        windows_.insert(windows_.begin(), std::move(w));
        return windows_.front().id;
    }
    // The pointer points into windows_ and goes stale after any Open or Remove, since both reshape
    // the vector.
    Window* Find(WindowId id) {
        auto it = std::find_if(windows_.begin(), windows_.end(), [id](const Window& w) { return w.id == id; });
        return it == windows_.end() ? nullptr : &*it;
    }
    void Remove(WindowId id) {
        std::erase_if(windows_, [id](const Window& w) { return w.id == id; });
    }

    std::vector<WindowId> Windows() override {
        std::vector<WindowId> ids;
        for (const auto& w : windows_) ids.push_back(w.id);
        return ids;
    }
    std::string Caption(WindowId window) override { return Find(window) ? Find(window)->caption : ""; }
    bool IsMessageBox(WindowId window) override { return Find(window) && Find(window)->message; }

    // The click is logged before any check, so even a failed click shows in log. Ids 1 and 2 act
    // as OK and Cancel and remove the window. A control listed in opens then opens a message box,
    // always with text "Saved.", as the newest window.
    bool Click(WindowId window, int id, std::string& error) override {
        log.push_back("click " + std::to_string(id));
        Control* c = ControlOf(window, id, error);
        if (c == nullptr) return false;
        if (c->state.front() == "disabled") {
            error = "control " + std::to_string(id) + " is disabled";
            return false;
        }
        if (id == 1 || id == 2) Remove(window);
        if (opens.count(id)) Open(opens[id], true, "Saved.");
        return true;
    }
    bool Type(WindowId window, int id, std::string_view text, std::string& error) override {
        Control* c = ControlOf(window, id, error);
        if (c == nullptr) return false;
        c->text = std::string(text);
        return true;
    }
    // Check, Select, DoubleClick and RightClick never look the control up, so a script may use ids
    // such as 1045 that the fixture never creates.
    bool Check(WindowId, int id, bool checked, std::string&) override {
        log.push_back("check " + std::to_string(id) + (checked ? " 1" : " 0"));
        return true;
    }
    bool Select(WindowId, int id, const RowRef& row, std::string&) override {
        // The log shows the row's text when it has one, else its index.
        log.push_back("select " + std::to_string(id) + " " + (row.text.empty() ? std::to_string(row.index) : row.text));
        return true;
    }
    bool DoubleClick(WindowId, int, const RowRef&, std::string&) override { return true; }
    bool RightClick(WindowId, int, const RowRef&, std::string&) override { return true; }
    bool Menu(WindowId, int command, std::string&) override {
        log.push_back("menu " + std::to_string(command));
        return true;
    }
    // The window goes whatever the button, which is why "answer OK" after the message box leaves
    // only the fixture's window.
    bool Answer(WindowId window, std::string_view button, std::string&) override {
        log.push_back("answer " + std::string(button));
        Remove(window);
        return true;
    }
    // The close is logged before the refusal, so a stubborn window still shows each attempt.
    bool Close(WindowId window, std::string& error) override {
        log.push_back("close " + Caption(window));
        if (stubborn) {
            error = "refused";
            return false;
        }
        Remove(window);
        return true;
    }
    bool Text(WindowId window, int id, std::string& text, std::string& error) override {
        Control* c = ControlOf(window, id, error);
        if (c) text = c->text;
        return c != nullptr;
    }
    bool State(WindowId window, int id, std::vector<std::string>& words, std::string& error) override {
        Control* c = ControlOf(window, id, error);
        if (c) words = c->state;
        return c != nullptr;
    }
    bool RowCount(WindowId window, int id, int& rows, std::string& error) override {
        Control* c = ControlOf(window, id, error);
        if (c) rows = static_cast<int>(c->rows.size());
        return c != nullptr;
    }
    bool Row(WindowId window, int id, int row, std::string& joined, std::string& error) override {
        Control* c = ControlOf(window, id, error);
        // A negative row or one past the end gives "has no row N", but only when the control
        // exists; otherwise ControlOf's message stands.
        if (c == nullptr || row < 0 || static_cast<std::size_t>(row) >= c->rows.size()) {
            if (c) error = "control " + std::to_string(id) + " has no row " + std::to_string(row);
            return false;
        }
        joined = c->rows[static_cast<std::size_t>(row)];
        return true;
    }
    bool MessageText(WindowId window, std::string& text, std::string&) override {
        text = Find(window)->messageText;
        return true;
    }
    std::string Dump(WindowId window) override { return "dump of " + Caption(window) + "\n"; }
    bool Shot(WindowId, const std::string& file, std::string&) override {
        log.push_back("shot " + file);
        return true;
    }

    // Click, Check, Select, Menu, Answer, Close and Shot calls in order; Type and the read calls
    // leave nothing here.
    std::vector<std::string> log;
    // Control id to the caption of the message box a click on that control opens.
    std::map<int, std::string> opens;
    // While set, Close refuses and the window stays.
    bool stubborn = false;

private:
    // A missing window and a missing control give the same "no control N" message.
    Control* ControlOf(WindowId window, int id, std::string& error) {
        Window* w = Find(window);
        // With no window the iterator is default-built, but it is never compared, because the null
        // test comes first.
        auto it = w ? w->controls.find(id) : decltype(w->controls.end()){};
        if (w == nullptr || it == w->controls.end()) {
            error = "no control " + std::to_string(id);
            return nullptr;
        }
        return &it->second;
    }

    std::vector<Window> windows_;
    WindowId nextId_ = 1;
};

// Every runner time is zero, so each wait gives up at once; that is why the wait failure reads
// "after 0 s".
constexpr RunnerTimes kQuick{std::chrono::milliseconds(0), std::chrono::milliseconds(0), std::chrono::milliseconds(0)};

class UiScriptRunnerTest : public ::testing::Test {
protected:
    // One window with OK (1), Cancel (2), a disabled 1037, a label 1048, a two-row list 1032, and
    // a button 1049 whose click opens a message box.
    UiScriptRunnerTest() {
        const WindowId setup = backend.Open("Setup Veltrana Server");
        auto& controls = backend.Find(setup)->controls;
        controls[1].text = "OK";
        controls[2].text = "Cancel";
        controls[1037].state = {"disabled", "visible"};
        controls[1048].text = "Version 2.1";
        controls[1032].rows = {"alpha|127.0.0.1", "beta|127.0.0.2"};
        controls[1049].text = "Update Code";
        backend.opens[1049] = "Veltrana";
    }

    // Runs `text`; answers the failure ("" when it passed).
    std::string Run(const std::string& text) {
        Script script;
        std::string error;
        EXPECT_TRUE(ParseScript(text, script, error)) << error;
        ScriptRunner runner(backend, script, out, kQuick);
        // A passing run gives "", so tests compare the result with a plain EXPECT_EQ.
        return runner.Run() ? "" : runner.Failure();
    }

    FakeBackend backend;
    std::ostringstream out;
};

// 1049 opens the message box as the newest window, and the exact-caption wait finds it. Answering
// removes it, the next wait finds the setup window again, and click 1 closes that too.
TEST_F(UiScriptRunnerTest, WorksTheNewestWindowWithTheCaption) {
    EXPECT_EQ(Run("wait \"Setup*\"\n"
                  "expect 1048 \"Version 2.1\"\n"
                  "expect-state 1037 disabled\n"
                  "expect-rows 1032 2\n"
                  "expect-row 1032 1 \"beta|127.0.0.2\"\n"
                  "select 1032 \"beta\"\n"
                  "check 1045 1\n"
                  "menu 32772\n"
                  "dump\n"
                  "shot setup.png\n"
                  "click 1049\n"
                  "wait \"Veltrana\"\n"
                  "message \"Saved.\"\n"
                  "answer OK\n"
                  "wait \"Setup Veltrana Server\"\n"
                  "click 1\n"),
              "");
    // wait, expect, expect-state, expect-rows, expect-row and message only read, so they leave no
    // log entry; dump writes to out instead.
    const std::vector<std::string> expected{"select 1032 beta", "check 1045 1", "menu 32772", "shot setup.png",
                                            "click 1049",       "answer OK",    "click 1"};
    EXPECT_EQ(backend.log, expected);
    EXPECT_EQ(out.str(), "dump of Setup Veltrana Server\n");
    // Click 1 removed the last window, so nothing remains open.
    EXPECT_TRUE(backend.Windows().empty());
}

// Each failure names the script line and what was found. For expect-state that is every state
// word, for a bad wait every open caption.
TEST_F(UiScriptRunnerTest, FailuresNameTheLineAndWhatWasFound) {
    const std::pair<const char*, const char*> cases[] = {
        {"click 1", "line 1: no current window (wait for one first)"},
        {"wait \"Define Server\"", "line 1: no window \"Define Server\" after 0 s (open: \"Setup Veltrana Server\")"},
        {"wait \"Setup*\"\nexpect 1048 \"Version 3\"", "line 2: expected \"Version 3\" found \"Version 2.1\""},
        {"wait \"Setup*\"\nexpect-state 1037 enabled", "line 2: expected enabled found disabled visible"},
        {"wait \"Setup*\"\nexpect-rows 1032 3", "line 2: expected 3 rows found 2"},
        {"wait \"Setup*\"\nexpect-row 1032 0 \"beta\"", "line 2: expected row 0 \"beta\" found \"alpha|127.0.0.1\""},
        {"wait \"Setup*\"\nexpect-row 1032 5 \"beta\"", "line 2: control 1032 has no row 5"},
        {"wait \"Setup*\"\nexpect 999 \"x\"", "line 2: no control 999"},
        {"wait \"Setup*\"\nclick 1037", "line 2: click: control 1037 is disabled"},
        {"wait \"Setup*\"\nmessage \"Saved.\"", "line 2: expected a message box found the window \"Setup Veltrana Server\""},
        {"wait \"Setup*\"\nanswer OK", "line 2: answer: the window \"Setup Veltrana Server\" is not a message box"},
        {"wait \"Setup*\"\nclick 1049\nwait \"Veltrana\"\nmessage \"Done.\"", "line 4: expected \"Done.\" found \"Saved.\""},
    };
    for (const auto& [text, expected] : cases) {
        // Copying the backend before and restoring it after keeps windows opened or closed by one
        // case out of the next.
        const FakeBackend saved = backend;
        EXPECT_EQ(Run(text), expected) << text;
        backend = saved;
    }
}

// Click 2 acts as Cancel and removes the runner's current window; the click itself passes and the
// next line fails.
TEST_F(UiScriptRunnerTest, AClosedWindowAndAnEndedCommandFailTheNextLine) {
    EXPECT_EQ(Run("wait \"Setup*\"\nclick 2\nexpect 1048 \"x\""), "line 3: the window \"Setup Veltrana Server\" has closed");

    Script script;
    std::string error;
    ASSERT_TRUE(ParseScript("wait \"Never\"", script, error));
    RunnerTimes patient = kQuick;
    patient.windowWait = std::chrono::hours(1);  // the ended command stops the wait, not the clock
    ScriptRunner runner(backend, script, out, patient);
    // CommandEnded before Run makes the wait give up at once, although windowWait is an hour.
    runner.CommandEnded();
    EXPECT_FALSE(runner.Run());
    EXPECT_EQ(runner.Failure(), "line 1: no window \"Never\" (the command has ended)");
}

TEST_F(UiScriptRunnerTest, CloseAllClosesNewestFirstAndGivesUpOnAWindowThatStays) {
    backend.Open("Veltrana", true, "Sure?");
    Script script;
    ScriptRunner runner(backend, script, out, kQuick);
    // The captions come back newest first: the message box opened here is in front of the
    // fixture's window.
    const auto closed = runner.CloseAll(std::chrono::steady_clock::now() + std::chrono::seconds(10));
    EXPECT_EQ(closed, (std::vector<std::string>{"Veltrana", "Setup Veltrana Server"}));
    EXPECT_TRUE(backend.Windows().empty());

    backend.Open("Stubborn");
    backend.stubborn = true;
    // The refused window is still named, and CloseAll returns while it stays open.
    EXPECT_EQ(runner.CloseAll(std::chrono::steady_clock::now() + std::chrono::seconds(10)),
              std::vector<std::string>{"Stubborn"});
    EXPECT_EQ(backend.Windows().size(), 1u);
}

}  // namespace
}  // namespace xlhost::ui
