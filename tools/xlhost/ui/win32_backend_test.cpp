// The Win32 view end to end on the add-in's own dialog resources: test presenters run the server setup dialogs
// (and a message box of the application) on the main thread while a second thread works them through the --ui
// backend, as a script would. A PNG of each dialog goes into the folder named on the command line. Needs a
// display (run it under tools/with-display.sh); answers 0 when every check passed.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "resources/dialog_ids.h"
#include "tools/xlhost/ui/win32_backend.h"
#include "ui/dialog_presenter.h"
#include "ui/dialogs.h"
#include "ui/win32/win32_dialog.h"

namespace {

using ui::ControlEvent;
using ui::DialogPresenter;
using ui::DialogView;
using ui::Event;
using xlhost::ui::RowRef;
using xlhost::ui::UiBackend;
using xlhost::ui::WindowId;

// Atomic because Expect is called from both the driver thread and the main thread.
std::atomic<int> g_failures{0};

// Records a failure with its source line and flushes stderr at once, so the message shows even if
// a later step hangs.
void Expect(bool ok, const std::string& what, int line) {
    if (ok) return;
    ++g_failures;
    std::fprintf(stderr, "win32_backend_test.cpp:%d: failed: %s\n", line, what.c_str());
    std::fflush(stderr);
}
#define EXPECT(condition) Expect((condition), #condition, __LINE__)

// The Show overloads turn both sides of a failed comparison into text; a vector is joined with ";
// ", so {"a", "b"} shows as "a; b".
std::string Show(const std::string& text) { return text; }
std::string Show(const char* text) { return text; }
std::string Show(int value) { return std::to_string(value); }
std::string Show(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += (out.empty() ? "" : "; ") + line;
    return out;
}

// Evaluates each side once (a side may take what it reads).
template <class Actual, class Expected>
void ExpectEqual(const Actual& actual, const Expected& expected, const char* text, int line) {
    // Both sides only need == and a Show overload.
    if (!(actual == expected)) {
        Expect(false, std::string(text) + " is \"" + Show(actual) + "\", wanted \"" + Show(expected) + "\"", line);
    }
}
#define EXPECT_EQ(actual, expected) ExpectEqual((actual), (expected), #actual, __LINE__)

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// What a presenter heard, one line an event, read by the driver thread after each action.
class Journal {
public:
    // The presenter adds lines on the main thread and the driver takes them on its own thread, so
    // both sides lock the mutex.
    void Add(std::string line) {
        std::lock_guard<std::mutex> hold(mutex_);
        lines_.push_back(std::move(line));
    }
    // Returns the lines and leaves the journal empty, so each Take sees only what arrived since
    // the one before.
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> hold(mutex_);
        return std::exchange(lines_, {});
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Gives the text that the steps expect; for example, a selection of row 1 in list 1032 reads
// "selection 1032 1".
std::string Describe(const ControlEvent& event) {
    const std::string id = std::to_string(event.id);
    const std::string item = std::to_string(event.item);
    switch (event.what) {
        case Event::kClicked: return "clicked " + id;
        case Event::kTextChanged: return "text " + id;
        case Event::kSelectionChanged: return "selection " + id + " " + item;
        case Event::kDoubleClicked: return "dblclick " + id + " " + item;
        case Event::kRightClicked: return "rclick " + id + " " + item;
        case Event::kItemExpanding: return "expanding " + id;
        case Event::kMenuCommand: return "menu " + id;
    }
    // Reached only for a value that is none of the listed events.
    return "?";
}

// Dialog 134 with rules of the test's own: a few rows, a question behind "Update Code", the server menu's first
// pop-up on a right click, the selected row's name for "Edit", a timer that ticks three times.
class ServerListProbe final : public DialogPresenter {
public:
    Journal journal;
    // Atomic because the presenter's thread increments it while the driver thread reads it.
    std::atomic<int> ticks{0};
    std::shared_ptr<ui::DialogPoster> poster;
    // Guards poster, which OnInit sets on the main thread and the driver thread reads.
    std::mutex posterMutex;

    void OnInit(DialogView& view) override {
        const ui::ListColumn columns[] = {{"Server Name", 120}, {"Status", 130}};
        view.SetColumns(IDC_SERVER_LIST, columns);
        const std::vector<std::vector<std::string>> rows = {{"alpha", "Default"}, {"beta", ""}, {"gamma", ""}};
        // The row data is 100 + index, so alpha carries 100, which the Edit command later shows.
        for (std::size_t i = 0; i < rows.size(); ++i) view.AddRow(IDC_SERVER_LIST, rows[i], static_cast<std::intptr_t>(100 + i));
        view.SetText(IDC_CODE_VERSION, "Code Version 1.0 (test)");
        view.SetProgressRange(IDC_EFFECTIVENESS, 0, 100);
        view.SetProgress(IDC_EFFECTIVENESS, 40);
        // Remove starts disabled, so both the menu bar and the context menu must refuse it.
        view.EnableMenuItem(IDM_REMOVE_SERVER, false);
        view.StartTimer(5, 40);
        std::lock_guard<std::mutex> hold(posterMutex);
        poster = view.Poster();
    }

    // Every event is added to the journal before it is handled; events with no rule of their own
    // go to DialogPresenter::OnEvent.
    void OnEvent(DialogView& view, const ControlEvent& event) override {
        journal.Add(Describe(event));
        if (event.what == Event::kClicked && event.id == IDC_UPDATE_CODE) {
            // ShowMessage does not return until the box is answered, so while it is open the
            // driver sees two windows.
            const auto answer = view.ShowMessage("Update now?", "VTSExcel", ui::MessageIcon::kQuestion, ui::MessageButtons::kYesNo);
            // Any answer other than No reads as "answered Yes".
            view.SetText(IDC_CODE_VERSION, answer == ui::MessageAnswer::kNo ? "answered No" : "answered Yes");
        } else if (event.what == Event::kRightClicked && event.id == IDC_SERVER_LIST) {
            view.ShowContextMenu(IDR_SERVER_MENU, 0);
        } else if (event.what == Event::kMenuCommand && event.id == IDM_EDIT_SERVER) {
            const auto selected = view.SelectedRows(IDC_SERVER_LIST);
            // Example: with alpha selected the label reads "edit alpha 100"; with nothing selected
            // it reads "edit -" followed by row 0's data.
            view.SetText(IDC_CODE_VERSION, "edit " + (selected.empty() ? std::string("-") : view.Cell(IDC_SERVER_LIST, selected.front(), 0)) +
                                               " " + std::to_string(view.RowData(IDC_SERVER_LIST, selected.empty() ? 0 : selected.front())));
        } else {
            DialogPresenter::OnEvent(view, event);
        }
    }

    void OnTimer(DialogView& view, int timerId) override {
        // Stops the timer on the third tick, so the driver can expect exactly 3.
        if (++ticks == 3) view.StopTimer(timerId);
    }

    void OnPosted(DialogView&, int message, std::intptr_t param) override {
        journal.Add("posted " + std::to_string(message) + " " + std::to_string(param));
    }
};

// Dialog 172: the check boxes show bits and OK keeps them.
class PerformanceProbe final : public DialogPresenter {
public:
    static constexpr std::pair<int, int> kBits[] = {{IDC_ENABLE_LOCAL_PROCESSING, 1}, {IDC_USE_LOCAL_DISK, 2},
                                                    {IDC_SEND_USAGE, 4}, {IDC_IGNORE_SERVER_OVERRIDES, 8}};
    // Starts as 1 | 4 = 5, so local processing and usage sending start out checked.
    int bits = 1 | 4;

    void OnInit(DialogView& view) override {
        for (const auto& [id, bit] : kBits) view.SetChecked(id, (bits & bit) != 0);
    }
    void OnEvent(DialogView& view, const ControlEvent& event) override {
        // Only OK reads the boxes back into bits; the event then still goes to the base handler.
        if (event.what == Event::kClicked && event.id == IDC_OK) {
            bits = 0;
            for (const auto& [id, bit] : kBits) bits |= view.IsChecked(id) ? bit : 0;
        }
        DialogPresenter::OnEvent(view, event);
    }
};

// Dialogs 139 and 160 as they look filled.
class FilledProbe final : public DialogPresenter {
public:
    explicit FilledProbe(std::function<void(DialogView&)> fill) : fill_(std::move(fill)) {}
    void OnInit(DialogView& view) override { fill_(view); }

private:
    std::function<void(DialogView&)> fill_;
};

// Polls the backend's windows every 20 ms for up to 10 s until one has the caption. On a timeout
// it records a failure and returns 0, which every caller treats as "stop".
WindowId WaitForWindow(UiBackend& backend, const std::string& caption) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        for (WindowId window : backend.Windows()) {
            if (backend.Caption(window) == caption) return window;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Expect(false, "a window \"" + caption + "\" opens", __LINE__);
    return 0;
}

// Ends whatever a failed check left open, so that the main thread's modal call returns.
void CloseLeftovers(UiBackend& backend) {
    // Up to five rounds, because ending one window, such as a box over a dialog, can leave another
    // one open. Message boxes get No, or OK when they have no No; other windows, and boxes that
    // take neither answer, are closed.
    for (int round = 0; round < 5; ++round) {
        const auto windows = backend.Windows();
        if (windows.empty()) return;
        std::string error;
        for (WindowId window : windows) {
            if (!backend.IsMessageBox(window) || !(backend.Answer(window, "No", error) || backend.Answer(window, "OK", error))) {
                backend.Close(window, error);
            }
        }
    }
}

// Reads the whole file and checks the eight-byte PNG signature. It then takes width and height
// from the big-endian words at bytes 16 and 20, in the IHDR chunk; a file shorter than 24 bytes is
// not a PNG.
bool IsPng(const std::string& file, int& width, int& height) {
    std::ifstream in(file, std::ios::binary);
    const std::string head((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (head.size() < 24 || head.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return false;
    auto word = [&head](std::size_t at) {
        return (static_cast<unsigned char>(head[at]) << 24) | (static_cast<unsigned char>(head[at + 1]) << 16) |
               (static_cast<unsigned char>(head[at + 2]) << 8) | static_cast<unsigned char>(head[at + 3]);
    };
    width = static_cast<int>(word(16));
    height = static_cast<int>(word(20));
    return true;
}

// A shot must succeed with no error, and its PNG must have the window's current outer size.
void ExpectShot(UiBackend& backend, WindowId window, const std::string& file) {
    std::string error;
    EXPECT(backend.Shot(window, file, error));
    EXPECT_EQ(error, "");
    RECT rect{};
    ::GetWindowRect(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)), &rect);
    int width = 0, height = 0;
    EXPECT(IsPng(file, width, height));
    EXPECT_EQ(width, static_cast<int>(rect.right - rect.left));
    EXPECT_EQ(height, static_cast<int>(rect.bottom - rect.top));
}

using Action = std::function<bool(UiBackend&, WindowId, std::string&)>;

// An action and the exact events the presenter must hear after it; an empty list means it must
// hear nothing.
struct Step {
    const char* what;
    Action act;
    std::vector<std::string> heard;  // the presenter's events, in order
};

// An action that must fail with exactly this message.
struct Refusal {
    const char* what;
    Action act;
    std::string error;
};

void DriveServerList(UiBackend& backend, ServerListProbe& probe, const std::string& shots) {
    const WindowId list = WaitForWindow(backend, "Setup Veltrana Server");
    if (list == 0) return;
    EXPECT(!backend.IsMessageBox(list));
    std::string error;
    std::string text;

    // Each line of the dump is the id, the kind, the quoted text, the state words and any extras,
    // separated by tabs; menu-item lines come from the menu bar.
    const std::string dump = backend.Dump(list);
    for (const char* line : {
             "1032\tlist-view\t\"\"\tenabled visible\trows: alpha|Default | beta| | gamma|\n",
             "1\tdefault-button\t\"OK\"\tenabled visible\n",
             "2\tbutton\t\"Cancel\"\tenabled visible\n",
             "1045\tcheck-box\t\"Record Debug Trace\"\tenabled visible unchecked\n",
             "-1\tgroup-box\t\"Local Cache\"\tenabled visible\n",
             "1090\tedit\t\"\"\tenabled visible\n",
             "1048\tlabel\t\"Code Version 1.0 (test)\"\tenabled visible\n",
             "1033\tprogress\t\"\"\tenabled visible position=40 range=0..100\n",
             "32772\tmenu-item\t\"Set as Default Server\"\tenabled unchecked\n",
             "32771\tmenu-item\t\"Remove\"\tdisabled unchecked\n",
         }) {
        Expect(Contains(dump, line), std::string("the dump has ") + line + "in:\n" + dump, __LINE__);
    }
    int rows = 0;
    EXPECT(backend.RowCount(list, IDC_SERVER_LIST, rows, error) && rows == 3);
    EXPECT(backend.Row(list, IDC_SERVER_LIST, 0, text, error));
    EXPECT_EQ(text, "alpha|Default");

    // Throws away what OnInit and the first drawing produced, so the first step hears only its own
    // events.
    probe.journal.Take();
    // Selecting the row that is already selected and checking a box that is already checked must
    // both produce no event.
    const Step steps[] = {
        {"select by text", [](UiBackend& b, WindowId w, std::string& e) { return b.Select(w, IDC_SERVER_LIST, {-1, "beta"}, e); },
         {"selection 1032 1"}},
        {"select the selected row", [](UiBackend& b, WindowId w, std::string& e) { return b.Select(w, IDC_SERVER_LIST, {1, ""}, e); },
         {}},
        {"double click by index", [](UiBackend& b, WindowId w, std::string& e) { return b.DoubleClick(w, IDC_SERVER_LIST, {2, ""}, e); },
         {"selection 1032 2", "dblclick 1032 2"}},
        {"type", [](UiBackend& b, WindowId w, std::string& e) { return b.Type(w, IDC_CACHE_FOLDER, "C:\\cache", e); },
         {"text 1090"}},
        {"check", [](UiBackend& b, WindowId w, std::string& e) { return b.Check(w, IDC_RECORD_TRACE, true, e); },
         {"clicked 1045"}},
        {"check what is checked", [](UiBackend& b, WindowId w, std::string& e) { return b.Check(w, IDC_RECORD_TRACE, true, e); },
         {}},
        {"menu bar command", [](UiBackend& b, WindowId w, std::string& e) { return b.Menu(w, IDM_SCAN_FOR_UPDATES, e); },
         {"menu 32788"}},
        {"click", [](UiBackend& b, WindowId w, std::string& e) { return b.Click(w, IDC_CACHE_FOLDER_BROWSE, e); },
         {"clicked 1091"}},
    };
    for (const Step& step : steps) {
        // Cleared so that a failure message shows only this step's error.
        error.clear();
        Expect(step.act(backend, list, error), std::string(step.what) + ": " + error, __LINE__);
        const auto heard = probe.journal.Take();
        Expect(heard == step.heard, std::string(step.what) + ": heard " + Show(heard) + ", wanted " + Show(step.heard), __LINE__);
    }
    EXPECT(backend.Text(list, IDC_CACHE_FOLDER, text, error));
    EXPECT_EQ(text, "C:\\cache");
    std::vector<std::string> words;
    EXPECT(backend.State(list, IDC_RECORD_TRACE, words, error));
    EXPECT_EQ(Show(words), "enabled; visible; checked");
    // The double click left row 2 selected, and the dump reports it.
    EXPECT(Contains(backend.Dump(list), "\tenabled visible selected=2\trows: alpha|Default"));

    // Each refusal must return false with exactly this message, and none of them may reach the
    // presenter, which is checked right after the loop.
    const Refusal refusals[] = {
        {"no such control", [](UiBackend& b, WindowId w, std::string& e) { return b.Click(w, 9999, e); }, "no control 9999"},
        {"no such row", [](UiBackend& b, WindowId w, std::string& e) { return b.Select(w, IDC_SERVER_LIST, {7, ""}, e); },
         "control 1032 has no row 7"},
        {"no row of that name", [](UiBackend& b, WindowId w, std::string& e) { return b.Select(w, IDC_SERVER_LIST, {-1, "delta"}, e); },
         "control 1032 has no row \"delta\""},
        {"a disabled command", [](UiBackend& b, WindowId w, std::string& e) { return b.Menu(w, IDM_REMOVE_SERVER, e); },
         "menu command 32771 is disabled"},
        {"no such command", [](UiBackend& b, WindowId w, std::string& e) { return b.Menu(w, 4242, e); },
         "command 4242 is not in the menu"},
        {"a list is no button", [](UiBackend& b, WindowId w, std::string& e) { return b.Click(w, IDC_SERVER_LIST, e); },
         "control 1032 is not a button"},
        {"a check box is no edit", [](UiBackend& b, WindowId w, std::string& e) { return b.Type(w, IDC_RECORD_TRACE, "x", e); },
         "control 1045 is not an edit"},
        {"an edit is no check box", [](UiBackend& b, WindowId w, std::string& e) { return b.Check(w, IDC_CACHE_FOLDER, true, e); },
         "control 1090 is not a check box"},
        {"a dialog is no message box", [](UiBackend& b, WindowId w, std::string& e) { return b.Answer(w, "OK", e); },
         "the window is not a message box"},
    };
    for (const Refusal& refusal : refusals) {
        error.clear();
        Expect(!refusal.act(backend, list, error) && error == refusal.error,
               std::string(refusal.what) + ": answered \"" + error + "\", wanted \"" + refusal.error + "\"", __LINE__);
    }
    EXPECT(probe.journal.Take().empty());

    // A message box opened by a handler: the click returns while it is open, and the answer once the handler
    // that asked has finished.
    EXPECT(backend.Click(list, IDC_UPDATE_CODE, error));
    // The test takes the first window in the list as the message box.
    auto windows = backend.Windows();
    EXPECT_EQ(static_cast<int>(windows.size()), 2);
    if (windows.size() == 2) {
        const WindowId box = windows.front();
        EXPECT(backend.IsMessageBox(box));
        EXPECT_EQ(backend.Caption(box), "VTSExcel");
        EXPECT(backend.MessageText(box, text, error));
        EXPECT_EQ(text, "Update now?");
        EXPECT_EQ(backend.Dump(box), "65535\tlabel\t\"Update now?\"\tenabled visible\n"
                                     "6\tbutton\t\"Yes\"\tenabled visible\n7\tbutton\t\"No\"\tenabled visible\n");
        ExpectShot(backend, box, shots + "/message_question.png");
        // The dialog under the open box refuses input.
        EXPECT(!backend.Click(list, IDC_CACHE_FOLDER_BROWSE, error));
        EXPECT_EQ(error, "the window takes no input while a modal window is open over it");
        // A Yes/No box has no Cancel, so that answer is refused.
        EXPECT(!backend.Answer(box, "Cancel", error));
        EXPECT_EQ(error, "the message box has no Cancel button");
        error.clear();
        EXPECT(backend.Answer(box, "No", error));
        EXPECT_EQ(error, "");
        // By now the handler that asked has finished, so the label already shows the answer.
        EXPECT(backend.Text(list, IDC_CODE_VERSION, text, error));
        EXPECT_EQ(text, "answered No");
        EXPECT_EQ(static_cast<int>(backend.Windows().size()), 1);
    }
    // Only the click is heard; answering the box produces no event.
    EXPECT_EQ(probe.journal.Take(), std::vector<std::string>{"clicked 1049"});

    // The context menu: a right click opens it, the dump lists it, a command closes it and arrives.
    EXPECT(backend.RightClick(list, IDC_SERVER_LIST, {-1, "alpha"}, error));
    // A right click by text selects alpha, row 0, before reporting the click.
    EXPECT_EQ(probe.journal.Take(), (std::vector<std::string>{"selection 1032 0", "rclick 1032 0"}));
    const std::string withMenu = backend.Dump(list);
    EXPECT(Contains(withMenu, "32773\tcontext-item\t\"Edit\"\tenabled unchecked\n"));
    EXPECT(Contains(withMenu, "32771\tcontext-item\t\"Remove\"\tdisabled unchecked\n"));
    ExpectShot(backend, list, shots + "/server_setup_context_menu.png");
    // The disabled Remove is refused in the context menu too.
    EXPECT(!backend.Menu(list, IDM_REMOVE_SERVER, error));
    EXPECT_EQ(error, "menu command 32771 is disabled");
    error.clear();
    EXPECT(backend.Menu(list, IDM_EDIT_SERVER, error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(probe.journal.Take(), std::vector<std::string>{"menu 32773"});
    EXPECT(backend.Text(list, IDC_CODE_VERSION, text, error));
    EXPECT_EQ(text, "edit alpha 100");
    // The command closed the context menu, so its items are gone from the dump.
    EXPECT(!Contains(backend.Dump(list), "context-item"));
    // Any other action closes an open context menu first.
    EXPECT(backend.RightClick(list, IDC_SERVER_LIST, {0, ""}, error));
    EXPECT(backend.Click(list, IDC_CACHE_FOLDER_BROWSE, error));
    // Only the right click and the button click are heard; the menu that was left open produced no
    // command.
    EXPECT_EQ(probe.journal.Take(), (std::vector<std::string>{"rclick 1032 0", "clicked 1091"}));

    // Another thread's post arrives before the driver's next action.
    {
        // Locked because OnInit set poster on the main thread.
        std::lock_guard<std::mutex> hold(probe.posterMutex);
        if (probe.poster) probe.poster->Post(7, 42);
    }
    EXPECT(backend.Click(list, IDC_CACHE_FOLDER_BROWSE, error));
    // The post is heard before the click that followed it.
    EXPECT_EQ(probe.journal.Take(), (std::vector<std::string>{"posted 7 42", "clicked 1091"}));

    // Waits up to 10 s for OnTimer's three ticks.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (probe.ticks < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(probe.ticks.load(), 3);

    ExpectShot(backend, list, shots + "/server_setup.png");
    EXPECT(backend.Close(list, error));
    // Closing the dialog is heard as a click on control 2, Cancel.
    EXPECT_EQ(probe.journal.Take(), std::vector<std::string>{"clicked 2"});
}

// The boxes start from bits 5. The test checks local disk and unchecks local processing, then OK
// must end the dialog, leaving no windows.
void DrivePerformanceOptions(UiBackend& backend, const std::string& shots) {
    const WindowId options = WaitForWindow(backend, "Performance Options");
    if (options == 0) return;
    std::string error;
    const std::string dump = backend.Dump(options);
    EXPECT(Contains(dump, "1097\tcheck-box\t\"Enable local processing\"\tenabled visible checked\n"));
    EXPECT(Contains(dump, "1099\tcheck-box\t\"Use local disk to store cache. (SSD recommended)\"\tenabled visible unchecked\n"));
    ExpectShot(backend, options, shots + "/performance_options.png");
    EXPECT(backend.Check(options, IDC_USE_LOCAL_DISK, true, error));
    EXPECT(backend.Check(options, IDC_ENABLE_LOCAL_PROCESSING, false, error));
    EXPECT(backend.Click(options, IDC_OK, error));
    EXPECT(backend.Windows().empty());
}

// Takes a shot of a filled dialog, then ends it with Cancel.
void DriveToShot(UiBackend& backend, const std::string& caption, const std::string& file) {
    const WindowId window = WaitForWindow(backend, caption);
    if (window == 0) return;
    ExpectShot(backend, window, file);
    std::string error;
    EXPECT(backend.Click(window, IDC_CANCEL, error));
}

// Takes a shot of the information box, then answers OK, after which no window may be left.
void DriveMessage(UiBackend& backend, const std::string& shots) {
    const WindowId box = WaitForWindow(backend, "VTSExcel");
    if (box == 0) return;
    std::string error;
    EXPECT(backend.IsMessageBox(box));
    ExpectShot(backend, box, shots + "/message_information.png");
    EXPECT(backend.Answer(box, "OK", error));
    EXPECT(backend.Windows().empty());
}

// Runs `modal` on this thread while `drive` works its windows from another.
void Scene(UiBackend& backend, const std::function<void()>& modal, const std::function<void()>& drive) {
    // After its script, the driver closes whatever is still open, so modal() returns even after a
    // failed check. The thread is joined before the captured references go out of scope.
    std::thread driver([&] {
        drive();
        CloseLeftovers(backend);
    });
    modal();
    driver.join();
}

}  // namespace

int main(int argc, char** argv) {
    // Shots go into the folder named by the first argument, or into the current folder.
    const std::string shots = argc > 1 ? argv[1] : ".";
    ::CreateDirectoryA(shots.c_str(), nullptr);
    // One backend serves every scene in turn.
    auto backend = std::make_unique<xlhost::ui::Win32UiBackend>();

    ServerListProbe serverList;
    int result = 0;
    Scene(*backend, [&] { result = ui::win32::RunDialog(IDD_SERVER_SETUP, nullptr, serverList); },
          [&] { DriveServerList(*backend, serverList, shots); });
    // The dialog was ended by Close, so RunDialog answers IDC_CANCEL.
    EXPECT_EQ(result, IDC_CANCEL);

    // Through ui::RunModal, as the add-in's commands call it.
    PerformanceProbe performance;
    Scene(*backend, [&] { result = ui::RunModal(IDD_PERFORMANCE_OPTIONS, performance); },
          [&] { DrivePerformanceOptions(*backend, shots); });
    EXPECT_EQ(result, IDC_OK);
    // OK read the boxes back after the changes: 2 | 4 = 6.
    EXPECT_EQ(performance.bits, 2 | 4);

    FilledProbe define([](DialogView& view) {
        const ui::ListColumn columns[] = {{"Description", 180}, {"Type", 180}};
        view.SetColumns(IDC_FOUND_SERVERS, columns);
        view.AddRow(IDC_FOUND_SERVERS, std::vector<std::string>{"Head office", "Grid"}, 1);
        view.AddRow(IDC_FOUND_SERVERS, std::vector<std::string>{"Warehouse", ""}, 2);
        view.SetText(IDC_SERVER_ADDRESS, "10.1.2.3:8310");
    });
    Scene(*backend, [&] { result = ui::win32::RunDialog(IDD_SERVER_DEFINE, nullptr, define); },
          [&] { DriveToShot(*backend, "Define Server", shots + "/define_server.png"); });
    EXPECT_EQ(result, IDC_CANCEL);

    FilledProbe status([](DialogView& view) {
        view.SetText(IDC_STATUS_TEXT, "Scanning for servers");
        view.SetProgressRange(IDC_STATUS_PROGRESS, 0, 100);
        view.SetProgress(IDC_STATUS_PROGRESS, 50);
    });
    Scene(*backend, [&] { result = ui::win32::RunDialog(IDD_STATUS, nullptr, status); },
          [&] { DriveToShot(*backend, "Scanning......", shots + "/status.png"); });
    EXPECT_EQ(result, IDC_CANCEL);

    // Starts as kCancel, so a box that never got OK fails the check below.
    ui::MessageAnswer answer = ui::MessageAnswer::kCancel;
    Scene(*backend,
          [&] { answer = ui::ShowMessageBox("Connection OK", "VTSExcel", ui::MessageIcon::kInformation); },
          [&] { DriveMessage(*backend, shots); });
    EXPECT(answer == ui::MessageAnswer::kOk);

    // The exit code is 1 when any check failed and 0 otherwise.
    if (g_failures != 0) {
        std::fprintf(stderr, "%d check(s) failed\n", g_failures.load());
        return 1;
    }
    std::printf("all checks passed\n");
    return 0;
}
