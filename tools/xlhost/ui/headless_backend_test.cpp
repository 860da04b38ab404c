// A --ui script end to end on Linux: the session drives a headless dialog (run here, as a command would run it)
// through the driver table, as xlhost does with the add-in's.
#include "tools/xlhost/ui/headless_backend.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tools/xlhost/ui/ui_script.h"
#include "tools/xlhost/ui/ui_session.h"
#include "ui/headless/headless_driver.h"
#include "ui/headless/headless_modal.h"

namespace xlhost::ui {
namespace {

using resources::ControlKind;
using resources::ControlTemplate;

// The scripts below name controls by these numbers: "type 10" goes to kName, "expect 11" reads
// kEcho, and so on.
enum : int { kName = 10, kEcho = 11, kKeep = 12, kList = 13, kSave = 14, kLocked = 15 };

// The dump lists the controls in this order. kLocked is the only one whose fourth field is true,
// and both the dump and the failed "click 15" report it as disabled. Ids 1 and 2 are OK and
// Cancel: the run that clicks 1 returns 1, and the runs the session has to close return 2.
constexpr ControlTemplate kControls[] = {
    {kName, ControlKind::kEdit, "", false, false, false, 0, 0, 10, 10},
    {kEcho, ControlKind::kLabel, "", false, false, false, 0, 0, 10, 10},
    {kKeep, ControlKind::kCheckBox, "Keep", false, false, false, 0, 0, 10, 10},
    {kList, ControlKind::kListView, "", false, false, false, 0, 0, 10, 10},
    {kSave, ControlKind::kPushButton, "Save", false, false, false, 0, 0, 10, 10},
    {kLocked, ControlKind::kPushButton, "Locked", true, false, false, 0, 0, 10, 10},
    {1, ControlKind::kDefaultButton, "OK", false, false, false, 0, 0, 10, 10},
    {2, ControlKind::kPushButton, "Cancel", false, false, false, 0, 0, 10, 10},
};
constexpr resources::DialogTemplate kDialog{902, "Script Dialog", 0, 100, 100, kControls};

class ScriptPresenter : public ::ui::DialogPresenter {
public:
    void OnInit(::ui::DialogView& view) override {
        // Each row is a list of column texts. The backend joins them with "|", which is why
        // "expect-row 13 1" compares against "beta|2".
        const std::vector<std::string> alpha{"alpha", "1"}, beta{"beta", "2"};
        view.AddRow(kList, alpha, 0);
        view.AddRow(kList, beta, 0);
    }
    void OnEvent(::ui::DialogView& view, const ::ui::ControlEvent& event) override {
        if (event.what == ::ui::Event::kTextChanged && event.id == kName) {
            view.SetText(kEcho, view.Text(kName));
        } else if (event.what == ::ui::Event::kClicked && event.id == kSave) {
            // The label is set to "saved" only after ShowMessage returns. The script therefore
            // reads it only after it has answered the box and waited for the dialog again.
            view.ShowMessage("Saved.\nAll of it.", "Saved", ::ui::MessageIcon::kInformation, ::ui::MessageButtons::kOk);
            view.SetText(kEcho, "saved");
        } else {
            // Every other event, including clicks on 1 and 2, goes to the base presenter.
            DialogPresenter::OnEvent(view, event);
        }
    }
};

// Holds what RunModal returned, the failures that session.Finish reported, and the text the
// session wrote, which here is the dump.
struct Outcome {
    int result = 0;
    std::vector<std::string> failures;
    std::string out;
};

// Runs the dialog here while the session works it with `text`.
Outcome RunScript(const std::string& text) {
    Script script;
    std::string error;
    // This is EXPECT, not ASSERT, so a script that does not parse is reported while the dialog
    // still runs with whatever steps were read.
    EXPECT_TRUE(ParseScript(text, script, error)) << error;
    std::ostringstream out;
    Outcome outcome;
    {
        // The session is started before RunModal, so its driver works the dialog while RunModal
        // holds this thread until the dialog ends.
        UiSession session(std::make_unique<HeadlessBackend>(*::ui::headless::AttachDriver()), script, out);
        session.Start();
        ScriptPresenter presenter;
        outcome.result = ::ui::headless::RunModal(kDialog, presenter);
        outcome.failures = session.Finish();
    }
    ::ui::headless::DetachDriver();
    outcome.out = out.str();
    return outcome;
}

TEST(HeadlessBackend, ScriptWorksADialogAndTheMessageBoxItOpens) {
    const Outcome o = RunScript(
        "wait \"Script*\"\n"
        "type 10 \"hello\"\n"
        "expect 11 \"hello\"\n"
        "check 12 1\n"
        "expect-state 12 checked\n"
        "select 13 \"beta\"\n"
        "expect-rows 13 2\n"
        "expect-row 13 1 \"beta|2\"\n"
        "click 14\n"
        "wait \"Saved\"\n"
        "message \"Saved.\\nAll of it.\"\n"
        "answer OK\n"
        "wait \"Script Dialog\"\n"
        "expect 11 \"saved\"\n"
        "dump\n"
        "click 1\n");
    EXPECT_EQ(o.result, 1);
    // The message after << is built only when the expectation fails, which is when failures is not
    // empty, so front() is never called on an empty vector.
    EXPECT_TRUE(o.failures.empty()) << o.failures.front();
    // The dump has one line per control: its id, a kind word, its quoted text and its state words.
    // The list view also shows selected=1, left by `select 13 "beta"`, and its rows.
    EXPECT_EQ(o.out,
              "10\tedit\t\"hello\"\tenabled visible\n"
              "11\tlabel\t\"saved\"\tenabled visible\n"
              "12\tcheck-box\t\"Keep\"\tenabled visible checked\n"
              "13\tlist-view\t\"\"\tenabled visible selected=1\trows: alpha|1 | beta|2\n"
              "14\tbutton\t\"Save\"\tenabled visible\n"
              "15\tbutton\t\"Locked\"\tdisabled visible\n"
              "1\tdefault-button\t\"OK\"\tenabled visible\n"
              "2\tbutton\t\"Cancel\"\tenabled visible\n");
}

TEST(HeadlessBackend, AFailedStepClosesTheDialogSoTheCommandReturns) {
    const Outcome o = RunScript("wait \"Script Dialog\"\nclick 15\nclick 1\n");
    EXPECT_EQ(o.result, 2);
    EXPECT_EQ(o.failures, std::vector<std::string>{"line 2: click: control 15 is disabled"});
}

TEST(HeadlessBackend, AWindowLeftOpenAfterTheScriptIsAFailure) {
    // The script ends while the message box is still open. Both windows are reported newest first,
    // the box before the dialog under it.
    const Outcome o = RunScript("wait \"Script Dialog\"\nclick 14\nwait \"Saved\"\n");
    EXPECT_EQ(o.result, 2);
    EXPECT_EQ(o.failures, (std::vector<std::string>{"the window \"Saved\" was still open after the script's last line",
                                                    "the window \"Script Dialog\" was still open after the script's last line"}));
}

}  // namespace
}  // namespace xlhost::ui
