/*
 * Carries out one driver action on a headless window's model, then tells the presenter, in the
 * order Win32 would. PerformDialogAction picks a handler by verb. Each handler takes window.mutex
 * to check the control and change the model, releases it, and only then calls view.Dispatch, so
 * the presenter's handler runs with the lock free. A failure returns false with a one-line reason
 * in error and sends no event. PerformMessageAction instead ends a message box by storing its
 * answer in the window and waking its waiters.
 */
#include "ui/headless/headless_actions.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

namespace ui::headless {
namespace {

using resources::ControlKind;

// Parses a whole, non-negative decimal index: "2" gives 2, while "", "2x", "-1" and values too
// large for int all give nullopt, because from_chars must consume every character and report no
// error.
std::optional<int> ParseIndex(std::string_view text) {
    int value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// The control an action may work: it exists, is enabled and visible. Null with the reason otherwise.
HeadlessControl* UsableControl(DialogModel& model, int id, std::string& error) {
    // The checks run in this order, so a missing control is reported before a disabled one, and a
    // disabled one before a hidden one.
    HeadlessControl* c = model.Find(id);
    if (c == nullptr) {
        error = "no control " + std::to_string(id);
    } else if (!c->enabled) {
        error = "control " + std::to_string(id) + " is disabled";
    } else if (!c->visible) {
        error = "control " + std::to_string(id) + " is hidden";
    } else {
        return c;
    }
    return nullptr;
}

bool Click(Window& window, HeadlessView& view, const Action& action, std::string& error) {
    {
        base::MutexLock hold(window.mutex);
        // An open context menu is dismissed before the control is checked, so it closes even when
        // the click then fails.
        window.model.CloseContextMenu();
        HeadlessControl* c = UsableControl(window.model, action.id, error);
        if (c == nullptr) return false;
        if (!c->IsButton()) {
            error = "control " + std::to_string(action.id) + " is not a button";
            return false;
        }
        // The model's check state changes before the event goes out, so a presenter that reads the
        // box in its handler sees the new value. A radio button only ever becomes checked here.
        if (c->kind == ControlKind::kCheckBox) c->checked = !c->checked;
        if (c->kind == ControlKind::kRadioButton) c->checked = true;
    }
    // Dispatch runs after the lock scope ends. The last field is the row or tree item, and -1 when
    // the event has none.
    view.Dispatch({action.id, Event::kClicked, -1});
    return true;
}

bool Type(Window& window, HeadlessView& view, const Action& action, std::string& error) {
    {
        base::MutexLock hold(window.mutex);
        window.model.CloseContextMenu();
        HeadlessControl* c = UsableControl(window.model, action.id, error);
        if (c == nullptr) return false;
        if (c->kind != ControlKind::kEdit && c->kind != ControlKind::kComboBox) {
            error = "control " + std::to_string(action.id) + " is not an edit";
            return false;
        }
        // The whole text is replaced rather than appended, and one kTextChanged follows however
        // long the text is.
        c->text = action.arg;
    }
    view.Dispatch({action.id, Event::kTextChanged, -1});
    return true;
}

bool Check(Window& window, HeadlessView& view, const Action& action, std::string& error) {
    // The argument is checked before any lock or context-menu change, so a bad value leaves the
    // window untouched.
    if (action.arg != "0" && action.arg != "1") {
        error = "check takes 0 or 1";
        return false;
    }
    const bool want = action.arg == "1";
    {
        base::MutexLock hold(window.mutex);
        window.model.CloseContextMenu();
        HeadlessControl* c = UsableControl(window.model, action.id, error);
        if (c == nullptr) return false;
        if (!c->IsToggle()) {
            error = "control " + std::to_string(action.id) + " is not a check box";
            return false;
        }
        // When the box is already in the wanted state this succeeds with no event, so "check 1" on
        // a checked box is silent. "check 0" on it sends the same kClicked a click would.
        if (c->checked == want) return true;
        c->checked = want;
    }
    view.Dispatch({action.id, Event::kClicked, -1});
    return true;
}

// Events go out in a fixed order: the selection change first, then the double or right click. A
// plain "select" sends at most the first, and a right click on a row that is already selected
// sends only kRightClicked.
void RowEvents(HeadlessView& view, const Action& action, std::intptr_t item, bool selectionChanged) {
    if (selectionChanged) view.Dispatch({action.id, Event::kSelectionChanged, item});
    if (action.verb == "dblclick") view.Dispatch({action.id, Event::kDoubleClicked, item});
    if (action.verb == "rclick") view.Dispatch({action.id, Event::kRightClicked, item});
}

bool SelectListRow(Window& window, HeadlessView& view, const Action& action, std::string& error) {
    int row = -1;
    bool changed = false;
    {
        base::MutexLock hold(window.mutex);
        // Select has just found this control usable and of list kind under the lock before calling
        // here.
        HeadlessControl* c = window.model.Find(action.id);
        // A leading '#' names a row by text, so "#beta" looks up "beta" through FindRow. Otherwise
        // the argument must be an index below the row count, so "2" fails for a two-row list.
        if (!action.arg.empty() && action.arg.front() == '#') {
            row = DialogModel::FindRow(*c, std::string_view(action.arg).substr(1));
            if (row < 0) {
                error = "control " + std::to_string(action.id) + " has no row \"" + action.arg.substr(1) + "\"";
                return false;
            }
        } else {
            const auto index = ParseIndex(action.arg);
            if (!index || static_cast<std::size_t>(*index) >= c->rows.size()) {
                error = "control " + std::to_string(action.id) + " has no row " + action.arg;
                return false;
            }
            row = *index;
        }
        // SelectOnly reports whether the selection actually changed, and that alone decides
        // whether kSelectionChanged is sent.
        changed = DialogModel::SelectOnly(*c, row);
    }
    RowEvents(view, action, row, changed);
    return true;
}

// Splits on every slash and keeps empty pieces: "a/b" gives {"a","b"}, "a//b" gives {"a","","b"},
// "a/" gives {"a",""} and "" gives one empty piece.
std::vector<std::string> SplitPath(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        parts.emplace_back(path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) return parts;
        start = slash + 1;
    }
}

// Finds the tree item of a path ("#parent/child") or a top-level index, expanding each parent on the way.
TreeItem ResolveTreeItem(Window& window, HeadlessView& view, const Action& action, std::string& error) {
    // Without '#', the argument indexes the tree's top-level items only. kTreeRoot serves as the
    // failure value here, as it does for FindTreeChild.
    if (action.arg.empty() || action.arg.front() != '#') {
        base::MutexLock hold(window.mutex);
        const HeadlessControl* c = window.model.Find(action.id);
        const auto top = DialogModel::TreeChildren(*c, kTreeRoot);
        const auto index = ParseIndex(action.arg);
        if (!index || static_cast<std::size_t>(*index) >= top.size()) {
            error = "control " + std::to_string(action.id) + " has no row " + action.arg;
            return kTreeRoot;
        }
        return top[static_cast<std::size_t>(*index)];
    }
    const std::vector<std::string> parts = SplitPath(std::string_view(action.arg).substr(1));
    TreeItem parent = kTreeRoot;
    // Trace for "#Shops/Hamilton". The first pass finds Shops under the root; since it is not the
    // last piece and not yet expanded, it is marked expanded and kItemExpanding is sent so the
    // presenter can add its children. The second pass then finds Hamilton among those children,
    // and the loop returns it.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        TreeItem item = kTreeRoot;
        bool expand = false;
        {
            base::MutexLock hold(window.mutex);
            HeadlessControl* c = window.model.Find(action.id);
            item = DialogModel::FindTreeChild(*c, parent, parts[i]);
            // Only parents are expanded, and each only once. expanded is set before the event, so
            // a later path through the same item sends no second kItemExpanding.
            if (item != kTreeRoot && i + 1 < parts.size()) {
                HeadlessTreeItem* t = DialogModel::FindTreeItem(*c, item);
                expand = !t->expanded;
                t->expanded = true;
            }
        }
        if (item == kTreeRoot) {
            error = "control " + std::to_string(action.id) + " has no tree item \"" + action.arg.substr(1) + "\"";
            return kTreeRoot;
        }
        // The event is sent with the lock released, and the control is looked up afresh on the
        // next pass, because the presenter's handler may change the tree.
        if (expand) view.Dispatch({action.id, Event::kItemExpanding, item});
        // The presenter may end the window while it handles the expansion, so resolving stops here
        // rather than searching a closed window.
        if (window.IsClosed()) {
            error = "the window closed while expanding \"" + parts[i] + "\"";
            return kTreeRoot;
        }
        parent = item;
    }
    return parent;
}

bool SelectTreeRow(Window& window, HeadlessView& view, const Action& action, std::string& error) {
    // ResolveTreeItem takes and releases the lock itself, possibly several times, so this function
    // has to lock again afterwards.
    const TreeItem item = ResolveTreeItem(window, view, action, error);
    if (item == kTreeRoot) return false;
    bool changed = false;
    {
        base::MutexLock hold(window.mutex);
        HeadlessControl* c = window.model.Find(action.id);
        // The item is looked up again because the tree may have changed between resolving and
        // selecting.
        if (DialogModel::FindTreeItem(*c, item) == nullptr) {
            error = "the tree item went away";
            return false;
        }
        changed = c->selectedTreeItem != item;
        c->selectedTreeItem = item;
    }
    RowEvents(view, action, item, changed);
    return true;
}

bool Select(Window& window, HeadlessView& view, const Action& action, std::string& error) {
    bool tree = false;
    {
        base::MutexLock hold(window.mutex);
        window.model.CloseContextMenu();
        HeadlessControl* c = UsableControl(window.model, action.id, error);
        if (c == nullptr) return false;
        // Only list and tree controls have rows. The lock is dropped before handing off, because
        // resolving a tree path may dispatch events.
        if (!c->IsList() && !c->IsTree()) {
            error = "control " + std::to_string(action.id) + " has no rows";
            return false;
        }
        tree = c->IsTree();
    }
    return tree ? SelectTreeRow(window, view, action, error) : SelectListRow(window, view, action, error);
}

bool Menu(Window& window, HeadlessView& view, const Action& action, std::string& error) {
    {
        base::MutexLock hold(window.mutex);
        // Whether a context menu is open is read before the item lookup, to choose among the three
        // failure reasons.
        const bool context = window.model.HasContextMenu();
        const HeadlessMenuItem* item = window.model.ActiveMenuItem(action.id);
        const std::string command = std::to_string(action.id);
        if (item == nullptr) {
            if (context) {
                error = "command " + command + " is not in the context menu";
            } else {
                error = window.model.HasMenuBar() ? "command " + command + " is not in the menu" : "the window has no menu";
            }
            return false;
        }
        if (!item->enabled) {
            error = "menu command " + command + " is disabled";
            return false;
        }
        // The context menu closes only once an enabled command is found. A failed "menu" leaves it
        // open, so the driver can try another command in it.
        window.model.CloseContextMenu();
    }
    view.Dispatch({action.id, Event::kMenuCommand, -1});
    return true;
}

// Sets result and closed together under the lock, then wakes every thread waiting on window.wake.
void EndMessage(Window& window, int answer) {
    base::MutexLock hold(window.mutex);
    window.closed = true;
    window.result = answer;
    window.wake.NotifyAll();
}

}  // namespace

// Cancel comes first: a box with Cancel answers Cancel, a Yes/No box answers No, and an OK box
// answers OK.
MessageAnswer CloseAnswer(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::kOk: return MessageAnswer::kOk;
        case MessageButtons::kYesNo: return MessageAnswer::kNo;
        case MessageButtons::kOkCancel:
        case MessageButtons::kYesNoCancel: return MessageAnswer::kCancel;
    }
    // Reached only for a value outside the four enumerators.
    return MessageAnswer::kCancel;
}

bool PerformDialogAction(Window& window, HeadlessView& view, const Action& action, std::string& error) {
    const std::string& verb = action.verb;
    if (verb == "click") return Click(window, view, action, error);
    if (verb == "type") return Type(window, view, action, error);
    if (verb == "check") return Check(window, view, action, error);
    // dblclick and rclick go through the same selection path, so they select the row first;
    // RowEvents then adds their extra event.
    if (verb == "select" || verb == "dblclick" || verb == "rclick") return Select(window, view, action, error);
    if (verb == "menu") return Menu(window, view, action, error);
    if (verb == "close") {
        {
            base::MutexLock hold(window.mutex);
            window.model.CloseContextMenu();
        }
        // No control is checked first; what a click on 2 does is left to the presenter.
        view.Dispatch({2, Event::kClicked, -1});  // the close box and Escape are a click on Cancel
        return true;
    }
    // "answer" is a known verb that suits only message boxes, so it gets its own reason here.
    error = verb == "answer" ? "the window is not a message box" : "unknown action " + verb;
    return false;
}

bool PerformMessageAction(Window& window, const Action& action, std::string& error) {
    int id = 0;
    if (action.verb == "answer") {
        // Button names map to control ids, which the model is then asked for. The match is exact
        // and case-sensitive, so "ok" fails.
        static constexpr std::pair<std::string_view, int> kButtons[] = {{"OK", 1}, {"Cancel", 2}, {"Yes", 6}, {"No", 7}};
        for (const auto& [name, buttonId] : kButtons) {
            if (action.arg == name) id = buttonId;
        }
        if (id == 0) {
            error = "no button named \"" + action.arg + "\" (OK, Cancel, Yes or No)";
            return false;
        }
    } else if (action.verb == "click") {
        // A raw id is accepted too, but it must still be a button of this message box (checked
        // below).
        id = action.id;
    } else if (action.verb == "close") {
        // No button check is needed here, because CloseAnswer picks the answer from the box's
        // button set.
        EndMessage(window, static_cast<int>(CloseAnswer(window.buttons)));
        return true;
    } else {
        error = action.verb + " does not apply to a message box";
        return false;
    }
    {
        base::MutexLock hold(window.mutex);
        const HeadlessControl* c = window.model.Find(id);
        // Both "answer" and "click" fail when the box has no such button; a Yes/No box given "OK"
        // reports "has no OK button".
        if (c == nullptr || !c->IsButton()) {
            error = action.verb == "answer" ? "the message box has no " + action.arg + " button"
                                            : "no control " + std::to_string(id);
            return false;
        }
    }
    // EndMessage takes window.mutex itself, so it is called only after the check's scope has
    // ended.
    EndMessage(window, id);
    return true;
}

}  // namespace ui::headless
