// Headless dialogs run on the test's thread while a second thread works them through the driver table, as the
// test host's --ui scripts do.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "resources/dialog_ids.h"
#include "ui/headless/headless_desktop.h"
#include "ui/headless/headless_driver.h"
#include "ui/headless/headless_modal.h"

namespace ui::headless {
namespace {

using resources::ControlKind;
using resources::ControlTemplate;

// Control ids for the test dialog; 1 and 2 serve as OK and Cancel in kControls below.
enum : int {
    kAsk = 100, kEcho = 101, kTick = 102, kEdit = 200, kKeep = 300, kOff = 400, kGone = 401, kList = 500, kTree = 501,
};

// kOff and kGone differ from the other controls only in the fourth and fifth fields, which the
// tests expect to come out as disabled and hidden.
constexpr ControlTemplate kControls[] = {
    {kAsk, ControlKind::kPushButton, "Ask", false, false, false, 0, 0, 10, 10},
    {kEcho, ControlKind::kLabel, "", false, false, false, 0, 0, 10, 10},
    {kTick, ControlKind::kPushButton, "Tick", false, false, false, 0, 0, 10, 10},
    {kEdit, ControlKind::kEdit, "", false, false, false, 0, 0, 10, 10},
    {kKeep, ControlKind::kCheckBox, "Keep", false, false, false, 0, 0, 10, 10},
    {kOff, ControlKind::kPushButton, "Off", true, false, false, 0, 0, 10, 10},
    {kGone, ControlKind::kPushButton, "Gone", false, true, false, 0, 0, 10, 10},
    {kList, ControlKind::kListView, "", false, false, false, 0, 0, 10, 10},
    {kTree, ControlKind::kTreeView, "", false, false, false, 0, 0, 10, 10},
    {1, ControlKind::kDefaultButton, "OK", false, false, false, 0, 0, 10, 10},
    {2, ControlKind::kPushButton, "Cancel", false, false, false, 0, 0, 10, 10},
};
// Driver::WaitFor looks for this caption. IDR_SERVER_MENU is also the menu the list opens as its
// context menu.
constexpr resources::DialogTemplate kDialog{901, "Test Dialog", IDR_SERVER_MENU, 100, 100, kControls};

// Records its events; the Ask button asks a question, the Tick button runs a timer three times, a right click
// on the list opens the server menu, expanding "Shops" fills it.
class TestPresenter : public DialogPresenter {
public:
    void OnInit(DialogView& view) override {
        initialised = true;
        // Adds two list rows and a single top-level tree item; the tree item's children are added
        // only when it is expanded.
        const std::vector<std::string> alpha{"alpha", "1"}, beta{"beta", "2"};
        view.AddRow(kList, alpha, 11);
        view.AddRow(kList, beta, 22);
        shops = view.AddTreeItem(kTree, kTreeRoot, "Shops", 0, true);
        // IDM_REMOVE_SERVER is disabled here so the menu test can see the disabled-command error.
        view.EnableMenuItem(IDM_REMOVE_SERVER, false);
        // The poster is kept so a test can post to the dialog from the driver thread.
        poster = view.Poster();
    }
    void OnEvent(DialogView& view, const ControlEvent& event) override {
        events.push_back(event);
        if (event.what == Event::kClicked && event.id == kAsk) {
            // ShowMessage blocks inside this handler while the nested box waits to be worked. The
            // answer is echoed as its enum value, which the test expects to be 6 for Yes.
            const MessageAnswer answer = view.ShowMessage("Sure?", "Question", MessageIcon::kQuestion, MessageButtons::kYesNo);
            view.SetText(kEcho, "answer=" + std::to_string(static_cast<int>(answer)));
        } else if (event.what == Event::kClicked && event.id == kTick) {
            // Timer 7 keeps ticking until OnTimer stops it on the third call.
            view.StartTimer(7, 1);
        } else if (event.what == Event::kTextChanged && event.id == kEdit) {
            view.SetText(kEcho, view.Text(kEdit));
        } else if (event.what == Event::kRightClicked && event.id == kList) {
            view.ShowContextMenu(IDR_SERVER_MENU, 0);
        } else if (event.what == Event::kItemExpanding && event.id == kTree && view.TreeChildren(kTree, shops).empty()) {
            view.AddTreeItem(kTree, shops, "Auckland", 0, false);
            view.AddTreeItem(kTree, shops, "Hamilton", 0, false);
        } else {
            // Every other event goes to the base presenter; the tests expect it to end the dialog
            // with 1 or 2 when those controls are clicked.
            DialogPresenter::OnEvent(view, event);
        }
    }
    void OnTimer(DialogView& view, int timerId) override {
        if (++ticks == 3) {
            view.StopTimer(timerId);
            view.SetText(kEcho, "ticks=3");
        }
    }
    void OnPosted(DialogView& view, int message, std::intptr_t param) override {
        view.SetText(kEcho, "posted " + std::to_string(message) + "," + std::to_string(param));
    }

    bool initialised = false;
    int ticks = 0;
    TreeItem shops = kTreeRoot;
    std::vector<ControlEvent> events;
    std::shared_ptr<DialogPoster> poster;
};

// The driver side: the C table, with the waits a script would make.
class Driver {
public:
    Driver() : api_(AttachDriver()) {}

    // The newest window with that caption; 0 when none appears within 10 seconds.
    std::int64_t WaitFor(const std::string& caption) {
        // Polls every 2 ms and checks the captions of the 16 newest windows until the deadline.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            std::int64_t ids[16];
            const int n = api_->windows(ids, 16);
            for (int i = 0; i < n && i < 16; ++i) {
                if (Read(ids[i], "caption") == caption) return ids[i];
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return 0;
    }
    // "" when the action succeeded, else the reason.
    std::string Act(std::int64_t window, const char* verb, int id = 0, const char* arg = "") {
        char error[200];
        // A non-zero return leaves the reason in error.
        return api_->act(window, verb, id, arg, error, sizeof error) == 0 ? std::string() : std::string(error);
    }
    std::string Read(std::int64_t window, const char* what, int id = 0, const char* arg = "") {
        char out[2000];
        const int n = api_->read(window, what, id, arg, out, sizeof out);
        // Failures are prefixed with "error: " so they cannot be mistaken for text that was read.
        return n < 0 ? "error: " + std::string(out) : std::string(out);
    }
    // A null buffer with max 0 asks only for the count.
    int WindowCount() { return api_->windows(nullptr, 0); }

private:
    const VeltranaUiDriverApi* api_;
};

class HeadlessDriverTest : public ::testing::Test {
protected:
    // Detaching at teardown means later tests start without a driver, so their windows do not
    // wait.
    ~HeadlessDriverTest() override { DetachDriver(); }

    // Runs the dialog here while `script` works it from another thread; answers RunModal's result.
    template <typename Script>
    int Run(Script script) {
        // The script thread starts first so it can wait for the window. RunModal then blocks this
        // thread, handling the script's actions, until the dialog ends; the join follows.
        std::thread driverThread([this, script] { script(driver); });
        const int result = RunModal(kDialog, presenter);
        driverThread.join();
        return result;
    }

    Driver driver;
    TestPresenter presenter;
};

TEST_F(HeadlessDriverTest, ClicksTypesAndChecksAsWin32Does) {
    std::string typed, checked, disabled, hidden, notButton;
    const int result = Run([&](Driver& d) {
        const auto w = d.WaitFor("Test Dialog");
        // The typed text contains quotes to show they pass through unchanged. The edit's
        // kTextChanged makes the presenter copy the text into kEcho.
        d.Act(w, "type", kEdit, "hello \"you\"");
        typed = d.Read(w, "text", kEcho);
        d.Act(w, "click", kKeep);
        checked = d.Read(w, "state", kKeep);
        disabled = d.Act(w, "click", kOff);
        hidden = d.Act(w, "click", kGone);
        notButton = d.Act(w, "click", kEdit);
        d.Act(w, "check", kKeep, "1");  // already checked: nothing happens
        d.Act(w, "check", kKeep, "0");
        // Clicking OK ends the dialog, so RunModal returns 1.
        d.Act(w, "click", 1);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(typed, "hello \"you\"");
    EXPECT_EQ(checked, "enabled visible checked");
    EXPECT_EQ(disabled, "control 400 is disabled");
    EXPECT_EQ(hidden, "control 401 is hidden");
    EXPECT_EQ(notButton, "control 200 is not a button");
    // The edit's change arrives once from the typing; the check box is clicked twice (once by "check 0").
    int clicksOnKeep = 0, changes = 0;
    for (const auto& e : presenter.events) {
        clicksOnKeep += e.what == Event::kClicked && e.id == kKeep;
        changes += e.what == Event::kTextChanged && e.id == kEdit;
    }
    EXPECT_EQ(clicksOnKeep, 2);
    EXPECT_EQ(changes, 1);
}

TEST_F(HeadlessDriverTest, NestedMessageBoxIsWorkedWhileTheClickIsHandled) {
    std::string askResult, kind, message, disabledOuter, echo, wrongButton;
    const int result = Run([&](Driver& d) {
        const auto w = d.WaitFor("Test Dialog");
        // The act returns while the click is still being handled, because the handler has opened a
        // nested modal box.
        askResult = d.Act(w, "click", kAsk);  // returns once the question waits for its answer
        const auto q = d.WaitFor("Question");
        kind = d.Read(q, "kind");
        message = d.Read(q, "message");
        // The question now sits above the dialog on the same thread, so Desktop::ModalAbove makes
        // this fail.
        disabledOuter = d.Act(w, "click", kTick);
        // A Yes/No box has no OK button, so this fails and the box stays open.
        wrongButton = d.Act(q, "answer", 0, "OK");
        d.Act(q, "answer", 0, "Yes");
        echo = d.Read(w, "text", kEcho);
        // close is a click on control 2, which gives the result 2 expected below.
        d.Act(w, "close");
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(askResult, "");
    EXPECT_EQ(kind, "message");
    EXPECT_EQ(message, "Sure?");
    EXPECT_EQ(disabledOuter, "the window takes no input while \"Question\" is open");
    EXPECT_EQ(wrongButton, "the message box has no OK button");
    EXPECT_EQ(echo, "answer=6");
    // Both windows have left the desktop once RunModal has returned.
    EXPECT_EQ(driver.WindowCount(), 0);
}

TEST_F(HeadlessDriverTest, TimersAndPostedMessagesReachThePresenter) {
    std::string afterTicks, afterPost;
    const int result = Run([&](Driver& d) {
        const auto w = d.WaitFor("Test Dialog");
        // The click starts the timer. The ticks then arrive on the dialog's thread with no further
        // actions, so the script polls kEcho.
        d.Act(w, "click", kTick);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (d.Read(w, "text", kEcho) != "ticks=3" && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        afterTicks = d.Read(w, "text", kEcho);
        presenter.poster->Post(5, 9);  // after an action, so OnInit has run
        while (d.Read(w, "text", kEcho) != "posted 5,9" && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        afterPost = d.Read(w, "text", kEcho);
        d.Act(w, "click", 2);
    });
    EXPECT_EQ(result, 2);
    EXPECT_EQ(afterTicks, "ticks=3");
    EXPECT_EQ(afterPost, "posted 5,9");
    EXPECT_EQ(presenter.ticks, 3);
    presenter.poster->Post(1, 1);  // the dialog has closed: dropped
}

TEST_F(HeadlessDriverTest, RowsTreesAndMenus) {
    std::string noRow, rows, row1, treeRows, disabledCommand, notInMenu, chosen, noContext;
    const int result = Run([&](Driver& d) {
        const auto w = d.WaitFor("Test Dialog");
        // Selecting by "#beta" picks row 1 and sends kSelectionChanged; the failed "#gamma" that
        // follows sends nothing.
        d.Act(w, "select", kList, "#beta");
        noRow = d.Act(w, "select", kList, "#gamma");
        rows = d.Read(w, "rows", kList);
        row1 = d.Read(w, "row", kList, "1");
        // Expands Shops first, which makes the presenter add Auckland and Hamilton, then selects
        // Hamilton.
        d.Act(w, "select", kTree, "#Shops/Hamilton");
        // Still 1, because rows counts only top-level items.
        treeRows = d.Read(w, "rows", kTree);
        // Row 0 is selected first, which is a change since row 1 was selected. Then kRightClicked
        // makes the presenter open the context menu.
        d.Act(w, "rclick", kList, "0");
        // Both failing menu actions leave the context menu open, which is why 4242 is reported
        // missing from the context menu. The enabled IDM_EDIT_SERVER then closes it.
        disabledCommand = d.Act(w, "menu", IDM_REMOVE_SERVER);
        notInMenu = d.Act(w, "menu", 4242);
        chosen = d.Act(w, "menu", IDM_EDIT_SERVER);
        noContext = d.Read(w, "dump");
        d.Act(w, "click", 1);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(noRow, "control 500 has no row \"gamma\"");
    EXPECT_EQ(rows, "2");
    EXPECT_EQ(row1, "beta|2");
    EXPECT_EQ(treeRows, "1");
    EXPECT_EQ(disabledCommand, "menu command 32771 is disabled");
    EXPECT_EQ(notInMenu, "command 4242 is not in the context menu");
    EXPECT_EQ(chosen, "");
    // After the chosen command, the dump shows no context menu items.
    EXPECT_EQ(noContext.find("context-item"), std::string::npos);
    EXPECT_NE(noContext.find("501\ttree-view\t\"\"\tenabled visible selected=Shops/Hamilton\trows: Shops | Shops/Auckland | "
                             "Shops/Hamilton\n"),
              std::string::npos);

    // The tree item is expanded before it is looked into; the right click selects its row first.
    std::vector<std::pair<int, Event>> seen;
    for (const auto& e : presenter.events) seen.emplace_back(e.id, e.what);
    // Failed actions add no events, which is why only these seven appear.
    const std::vector<std::pair<int, Event>> expected{
        {kList, Event::kSelectionChanged}, {kTree, Event::kItemExpanding}, {kTree, Event::kSelectionChanged},
        {kList, Event::kSelectionChanged}, {kList, Event::kRightClicked}, {IDM_EDIT_SERVER, Event::kMenuCommand},
        {1, Event::kClicked}};
    EXPECT_EQ(seen, expected);
}

TEST(HeadlessModal, WithoutADriverNothingWaits) {
    DetachDriver();
    TestPresenter presenter;
    // Without a driver the dialog closes with Cancel before the presenter is initialised, and an
    // unknown dialog id also gives 2.
    EXPECT_EQ(RunModal(kDialog, presenter), 2);
    EXPECT_FALSE(presenter.initialised);
    EXPECT_EQ(RunModal(99999, presenter), 2);
    testing::internal::CaptureStderr();
    // Message boxes answer their first button at once and print their text to stderr, prefixed by
    // the caption in brackets.
    EXPECT_EQ(ShowMessage("Proceed?", "Veltrana", MessageIcon::kQuestion, MessageButtons::kYesNo), MessageAnswer::kYes);
    EXPECT_EQ(ShowMessage("Done", "Veltrana", MessageIcon::kInformation), MessageAnswer::kOk);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Veltrana] Proceed?\n[Veltrana] Done\n");
}

TEST(HeadlessModal, AnUntouchedWindowClosesAsItsCloseBoxWould) {
    AttachDriver();
    // A 1 ms idle timeout makes each window close on its own almost at once.
    Desktop::Get().SetIdleTimeout(std::chrono::milliseconds(1));
    TestPresenter presenter;
    // This time OnInit runs before the timeout closes the dialog with Cancel.
    EXPECT_EQ(RunModal(kDialog, presenter), 2);
    EXPECT_TRUE(presenter.initialised);
    // The untouched Yes/No box closes as its close box would, answering No as CloseAnswer gives.
    EXPECT_EQ(ShowMessage("Proceed?", "Veltrana", MessageIcon::kQuestion, MessageButtons::kYesNo), MessageAnswer::kNo);
    // Restores the default timeout and detaches, so other tests are unaffected.
    Desktop::Get().SetIdleTimeout(std::chrono::seconds(60));
    DetachDriver();
}

}  // namespace
}  // namespace ui::headless
