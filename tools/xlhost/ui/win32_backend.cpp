/*
 * Implements UiBackend with Win32 for the windows of the current process; a WindowId is an HWND's
 * value. Windows() orders windows by when each was first seen, newest first. Each action first
 * ends any open menu (EndMenu) and checks the control (UsableControl). It then posts the messages
 * a user's input would produce and calls WaitHandled. WaitHandled posts a sync message carrying an
 * event to the view dialog found by SyncTarget and waits for the event, twice. Payloads sent by
 * pointer that could outlive the call go to inFlight_, and events of syncs given up on go to
 * abandoned_, both under mutex_.
 */
#include "tools/xlhost/ui/win32_backend.h"

#include <commctrl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>
#include <utility>

#include "resources/dialog_templates.h"
#include "ui/win32/control_kinds.h"
#include "ui/win32/driver_messages.h"

namespace xlhost::ui {

using resources::ControlKind;
using ::ui::win32::ControlKindOf;

namespace {

// The limit for each wait below, matching the "within 10 seconds" in their messages.
constexpr auto kDeadline = std::chrono::seconds(10);
constexpr DWORD kHandOverMs = 100;  // a sent action's handler opening a modal window holds the send no longer
constexpr DWORD kPollMs = 10;

std::string Id(int id) { return std::to_string(id); }

// Compares class names without regard to case.
bool ClassIs(HWND window, const char* name) {
    return ::lstrcmpiA(::ui::win32::ClassNameOf(window).c_str(), name) == 0;
}

// RAII for the event of one sync.
class SyncEvent {
public:
    // A manual-reset event that starts unsignalled; a failed create leaves a null handle, which
    // WaitHandled reports.
    SyncEvent() : handle_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~SyncEvent() {
        if (handle_ != nullptr) ::CloseHandle(handle_);
    }
    SyncEvent(const SyncEvent&) = delete;
    SyncEvent& operator=(const SyncEvent&) = delete;
    HANDLE Get() const { return handle_; }
    // Hands the handle out so the destructor no longer closes it.
    HANDLE Release() { return std::exchange(handle_, nullptr); }

private:
    HANDLE handle_;
};

// True only when the thread's GUI info can be read and that thread is in a menu loop; info is
// refilled each call so EndMenu can poll with it.
bool ThreadInMenu(HWND window, GUITHREADINFO& info) {
    info = GUITHREADINFO{};
    info.cbSize = sizeof info;
    const DWORD thread = ::GetWindowThreadProcessId(window, nullptr);
    return ::GetGUIThreadInfo(thread, &info) && (info.flags & GUI_INMENUMODE) != 0;
}

struct ThreadWindows {
    const char* className = nullptr;  // null: any
    bool viewDialogsOnly = false;
    std::vector<HWND> found;
};

// Always returns TRUE so the enumeration visits every window of the thread.
BOOL CALLBACK CollectThreadWindow(HWND window, LPARAM context) {
    auto& search = *reinterpret_cast<ThreadWindows*>(context);
    if (search.className != nullptr && !ClassIs(window, search.className)) return TRUE;
    if (search.viewDialogsOnly && !win32::IsViewDialog(window)) return TRUE;
    search.found.push_back(window);
    return TRUE;
}

// Top-level windows of the thread that owns `window`, filtered by class and by the view-dialog
// property when asked.
std::vector<HWND> WindowsOfThread(HWND window, const char* className, bool viewDialogsOnly) {
    ThreadWindows search{className, viewDialogsOnly, {}};
    ::EnumThreadWindows(::GetWindowThreadProcessId(window, nullptr), &CollectThreadWindow,
                        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

struct ProcessWindows {
    DWORD process = 0;
    std::vector<HWND> found;  // top first
};

BOOL CALLBACK CollectProcessWindow(HWND window, LPARAM context) {
    auto& search = *reinterpret_cast<ProcessWindows*>(context);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    // Menus and tool tips are parts of other windows, not windows a script works.
    if (process == search.process && ::IsWindowVisible(window) && !ClassIs(window, "#32768") &&
        !ClassIs(window, TOOLTIPS_CLASSA)) {
        search.found.push_back(window);
    }
    return TRUE;
}

// Any other word gives 0, which Answer and Close take as no such button.
int AnswerId(std::string_view button) {
    if (button == "OK") return IDOK;
    if (button == "Cancel") return IDCANCEL;
    if (button == "Yes") return IDYES;
    if (button == "No") return IDNO;
    return 0;
}

// Splits on every slash and keeps empty parts: "a/b" gives "a","b", "a" gives one part, and "a//b"
// gives "a","","b".
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) return parts;
        start = slash + 1;
    }
}

}  // namespace

// --- Shared helpers --------------------------------------------------------------------------------------------

namespace win32 {

// The send gives up when the target hangs or the time runs out; nullopt then tells callers there
// was no answer, which a result of 0 could not.
std::optional<LRESULT> Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    if (::SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG | SMTO_BLOCK, kReadTimeoutMs,
                              &result) == 0) {
        return std::nullopt;
    }
    return static_cast<LRESULT>(result);
}

// The buffer holds the reported length plus a terminator, with a negative length taken as 0. The
// copied count is clamped to the buffer less the terminator: length 5 gives a buffer of 6, and a
// copy of 5 keeps 5 characters.
std::optional<std::string> SentText(HWND window) {
    const auto length = Ask(window, WM_GETTEXTLENGTH);
    if (!length) return std::nullopt;
    std::string text(static_cast<std::size_t>(std::max<LRESULT>(*length, 0)) + 1, '\0');
    const auto copied = Ask(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    if (!copied) return std::nullopt;
    text.resize(static_cast<std::size_t>(std::clamp<LRESULT>(*copied, 0, static_cast<LRESULT>(text.size() - 1))));
    return text;
}

bool IsViewDialog(HWND window) { return ::GetPropA(window, ::ui::win32::kDialogWindowProperty) != nullptr; }

// A dialog-class window that is not a view dialog and whose text child is a Static control.
bool IsMessageBoxWindow(HWND window) {
    if (!ClassIs(window, "#32770") || IsViewDialog(window)) return false;
    HWND text = ::GetDlgItem(window, 0xFFFF);
    return text != nullptr && ClassIs(text, "Static");
}

// Walks from the window itself up its owners for the first view dialog. Failing that it takes the
// first view dialog of the same thread, and when there is none it returns null, which makes
// WaitHandled skip the sync.
HWND SyncTarget(HWND window) {
    for (HWND candidate = window; candidate != nullptr; candidate = ::GetWindow(candidate, GW_OWNER)) {
        if (IsViewDialog(candidate)) return candidate;
    }
    const std::vector<HWND> dialogs = WindowsOfThread(window, nullptr, true);
    return dialogs.empty() ? nullptr : dialogs.front();
}

// Returns the menu of the first visible popup-menu window of the thread that names one; null when
// none does.
HMENU OpenContextMenu(HWND window) {
    for (HWND popup : WindowsOfThread(window, "#32768", false)) {
        if (!::IsWindowVisible(popup)) continue;
        if (const auto menu = Ask(popup, MN_GETHMENU); menu && *menu != 0) return reinterpret_cast<HMENU>(*menu);
    }
    return nullptr;
}

// 0 when the list has no header or either window gives no answer.
int ListViewColumnCount(HWND list) {
    const auto header = Ask(list, LVM_GETHEADER);
    if (!header || *header == 0) return 0;
    const auto count = Ask(reinterpret_cast<HWND>(*header), HDM_GETITEMCOUNT);
    return count ? static_cast<int>(*count) : 0;
}

// The text is read into a 1024-character buffer, so longer cells come back cut; no answer gives an
// empty string.
std::string ListViewCell(HWND list, int row, int column) {
    std::string buffer(1024, '\0');
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    const auto length = Ask(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    if (!length) return {};
    buffer.resize(static_cast<std::size_t>(std::clamp<LRESULT>(*length, 0, static_cast<LRESULT>(buffer.size() - 1))));
    return buffer;
}

HTREEITEM TreeNext(HWND tree, UINT relation, HTREEITEM from) {
    const auto next = Ask(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(from));
    return next ? reinterpret_cast<HTREEITEM>(*next) : nullptr;
}

// TVM_GETITEM answers success, not a length, so the text ends at the first terminator.
std::string TreeItemText(HWND tree, HTREEITEM item) {
    std::string buffer(1024, '\0');
    TVITEMA read{};
    read.mask = TVIF_TEXT;
    read.hItem = item;
    read.pszText = buffer.data();
    read.cchTextMax = static_cast<int>(buffer.size());
    if (!Ask(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&read))) return {};
    buffer.resize(std::char_traits<char>::length(buffer.c_str()));
    return buffer;
}

}  // namespace win32

// --- Windows ----------------------------------------------------------------------------------------------------

std::vector<WindowId> Win32UiBackend::Windows() {
    // Collects the visible windows of this process, top of the z-order first.
    ProcessWindows search;
    search.process = ::GetCurrentProcessId();
    ::EnumWindows(&CollectProcessWindow, reinterpret_cast<LPARAM>(&search));
    std::lock_guard<std::mutex> hold(mutex_);
    std::map<HWND, std::uint64_t> open;
    // Windows seen for the first time together count from the bottom of the z-order up: the top one is newest.
    for (auto it = search.found.rbegin(); it != search.found.rend(); ++it) {
        auto seen = firstSeen_.find(*it);
        open[*it] = seen != firstSeen_.end() ? seen->second : ++seenCount_;
    }
    // Replacing the map forgets closed windows, so a handle value reused later counts as new.
    firstSeen_ = open;
    std::vector<std::pair<std::uint64_t, HWND>> order;
    for (const auto& [window, seen] : open) order.emplace_back(seen, window);
    // Sorting through reverse iterators puts the highest number, the newest window, first.
    std::sort(order.rbegin(), order.rend());
    std::vector<WindowId> ids;
    for (const auto& entry : order) ids.push_back(static_cast<WindowId>(reinterpret_cast<std::uintptr_t>(entry.second)));
    return ids;
}

// A null handle, a destroyed window and another process's window all give the same "the window is
// closed".
HWND Win32UiBackend::WindowOf(WindowId window, std::string& error) const {
    HWND handle = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
    DWORD process = 0;
    if (handle == nullptr || !::IsWindow(handle) || (::GetWindowThreadProcessId(handle, &process), process) !=
                                                         ::GetCurrentProcessId()) {
        error = "the window is closed";
        return nullptr;
    }
    return handle;
}

std::string Win32UiBackend::Caption(WindowId window) {
    std::string error;
    HWND handle = WindowOf(window, error);
    if (handle == nullptr) return {};
    return win32::SentText(handle).value_or(std::string());
}

bool Win32UiBackend::IsMessageBox(WindowId window) {
    std::string error;
    HWND handle = WindowOf(window, error);
    return handle != nullptr && win32::IsMessageBoxWindow(handle);
}

// Checks run in this order, so a disabled control reports itself before the message about a modal
// window over its dialog.
HWND Win32UiBackend::UsableControl(HWND window, int id, std::string& error) const {
    HWND control = ::GetDlgItem(window, id);
    if (control == nullptr) {
        error = "no control " + Id(id);
    } else if (!::IsWindowEnabled(control)) {
        error = "control " + Id(id) + " is disabled";
    } else if ((::GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) == 0) {
        error = "control " + Id(id) + " is hidden";
    } else if (!::IsWindowEnabled(window)) {
        error = "the window takes no input while a modal window is open over it";
    } else {
        return control;
    }
    return nullptr;
}

// --- Keeping step with the dialog's thread ---------------------------------------------------------------------

bool Win32UiBackend::WaitHandled(HWND window, std::string& error) {
    // The whole deadline covers both rounds together.
    HWND target = win32::SyncTarget(window);
    if (target == nullptr) return true;  // nothing answers; the actions that need it wait for the window to go
    // Two rounds: what the thread posted to itself while handling the action (the dialog manager turns a close
    // into a posted Cancel click; the view settles a list's selection with a post) is handled before the second.
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    for (int round = 0; round < 2; ++round) {
        SyncEvent event;
        if (event.Get() == nullptr) {
            error = "no event for the sync";
            return false;
        }
        // When the post fails because the action closed the window, the action counts as done.
        if (!::PostMessageA(target, ::ui::win32::DriverSyncMessage(), reinterpret_cast<WPARAM>(event.Get()), 0)) {
            if (::IsWindow(target)) {
                error = "the window takes no messages";
                return false;
            }
            return true;
        }
        for (;;) {
            // Polling every 10 ms notices a destroyed target instead of waiting out the deadline.
            if (::WaitForSingleObject(event.Get(), kPollMs) == WAIT_OBJECT_0) break;
            // A closed window's queued messages are dropped with it: nobody sets the event any more.
            if (!::IsWindow(target)) return true;
            if (std::chrono::steady_clock::now() >= deadline) {
                std::lock_guard<std::mutex> hold(mutex_);
                // The handle is kept rather than closed, because the posted sync message still
                // carries it and may yet be handled.
                abandoned_.push_back(event.Release());
                error = "the window's thread did not finish the action within 10 seconds";
                return false;
            }
        }
    }
    return true;
}

// Polls until the window is destroyed. Then it syncs with `after` if that is still a window, so
// what the owner does when the window closes is done before the call returns.
bool Win32UiBackend::WaitGone(HWND window, HWND after, std::string& error) {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (::IsWindow(window)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            error = "the window did not close within 10 seconds";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    return after == nullptr || !::IsWindow(after) || WaitHandled(after, error);
}

// When the send times out and the target is still there, the handler is taken as busy, for
// instance with a modal window it opened. The payload moves to inFlight_ so the pointer stays
// valid, and the call counts as a success.
bool Win32UiBackend::SendPointer(HWND target, UINT message, WPARAM wParam, std::shared_ptr<void> payload,
                                 std::string& error) {
    DWORD_PTR result = 0;
    if (::SendMessageTimeoutA(target, message, wParam, reinterpret_cast<LPARAM>(payload.get()), SMTO_NORMAL,
                              kHandOverMs, &result) != 0) {
        return true;
    }
    if (!::IsWindow(target)) {
        error = "the window is closed";
        return false;
    }
    std::lock_guard<std::mutex> hold(mutex_);
    inFlight_.push_back(std::move(payload));
    return true;
}

// With no menu open, returns at once without a sync. Otherwise it posts the cancel to the menu's
// owner (or the window), polls until the menu loop ends, and syncs so the thread has finished with
// the menu.
bool Win32UiBackend::EndMenu(HWND window, std::string& error) {
    GUITHREADINFO info{};
    if (!ThreadInMenu(window, info)) return true;
    // The window manager's default for WM_CANCELMODE ends the thread's menu loop (TrackPopupMenu returns 0).
    ::PostMessageA(info.hwndMenuOwner != nullptr ? info.hwndMenuOwner : window, WM_CANCELMODE, 0, 0);
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (ThreadInMenu(window, info)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            error = "the open menu did not close within 10 seconds";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    return WaitHandled(window, error);
}

// --- Actions ----------------------------------------------------------------------------------------------------

bool Win32UiBackend::Click(WindowId window, int id, std::string& error) {
    // Accepts push, default, check and radio buttons only. The click is posted and then awaited
    // through WaitHandled.
    HWND handle = WindowOf(window, error);
    if (handle == nullptr || !EndMenu(handle, error)) return false;
    HWND control = UsableControl(handle, id, error);
    if (control == nullptr) return false;
    const auto kind = ControlKindOf(control);
    // An unknown kind, an empty optional, counts as not a button.
    if (!kind || (*kind != ControlKind::kPushButton && *kind != ControlKind::kDefaultButton &&
                  *kind != ControlKind::kCheckBox && *kind != ControlKind::kRadioButton)) {
        error = "control " + Id(id) + " is not a button";
        return false;
    }
    ::PostMessageA(control, BM_CLICK, 0, 0);
    return WaitHandled(handle, error);
}

bool Win32UiBackend::Type(WindowId window, int id, std::string_view text, std::string& error) {
    HWND handle = WindowOf(window, error);
    if (handle == nullptr || !EndMenu(handle, error)) return false;
    HWND control = UsableControl(handle, id, error);
    if (control == nullptr) return false;
    const auto kind = ControlKindOf(control);
    // An empty optional equals neither kind, so a control of unknown kind is refused.
    if (kind != ControlKind::kEdit && kind != ControlKind::kComboBox) {
        error = "control " + Id(id) + " is not an edit";
        return false;
    }
    // An edit tells its dialog itself (EN_CHANGE) when its text is set; a combo box's edit does not.
    auto copy = std::make_shared<std::string>(text);
    // The aliasing shared_ptr points at the characters but owns the string, so the text outlives a
    // send that timed out.
    if (!SendPointer(control, WM_SETTEXT, 0, std::shared_ptr<void>(copy, copy->data()), error)) return false;
    if (kind == ControlKind::kComboBox) {
        ::PostMessageA(handle, WM_COMMAND, MAKEWPARAM(id, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(control));
    }
    return WaitHandled(handle, error);
}

bool Win32UiBackend::Check(WindowId window, int id, bool checked, std::string& error) {
    HWND handle = WindowOf(window, error);
    if (handle == nullptr || !EndMenu(handle, error)) return false;
    HWND control = UsableControl(handle, id, error);
    if (control == nullptr) return false;
    const auto kind = ControlKindOf(control);
    if (kind != ControlKind::kCheckBox && kind != ControlKind::kRadioButton) {
        error = "control " + Id(id) + " is not a check box";
        return false;
    }
    // The current state is read first. When it already matches, nothing is posted and no sync is
    // done. An indeterminate box counts as unchecked, so unchecking it does nothing.
    const auto state = win32::Ask(control, BM_GETCHECK);
    if (!state) {
        error = "the window does not answer";
        return false;
    }
    if ((*state == BST_CHECKED) == checked) return true;
    // Checking any box, or unchecking a check box, is a single click.
    if (checked || kind == ControlKind::kCheckBox) {
        ::PostMessageA(control, BM_CLICK, 0, 0);
    } else {
        // A click never unchecks a radio button: take the check off and tell the dialog as a click would.
        ::PostMessageA(control, BM_SETCHECK, BST_UNCHECKED, 0);
        ::PostMessageA(handle, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
    }
    return WaitHandled(handle, error);
}

// Rows are counted by kind; any other kind, or no answer, gives 0 rows. An index must lie within 0
// to count-1. A text is compared with a list view's first column or a box's whole item text, and
// the first equal row wins.
bool Win32UiBackend::FindListRow(HWND list, const RowRef& row, int id, int& index, std::string& error) const {
    const auto kind = ControlKindOf(list);
    int count = 0;
    if (kind == ControlKind::kListView) count = static_cast<int>(win32::Ask(list, LVM_GETITEMCOUNT).value_or(0));
    if (kind == ControlKind::kListBox) count = static_cast<int>(win32::Ask(list, LB_GETCOUNT).value_or(0));
    if (kind == ControlKind::kComboBox) count = static_cast<int>(win32::Ask(list, CB_GETCOUNT).value_or(0));
    if (row.text.empty()) {
        if (row.index < 0 || row.index >= count) {
            error = "control " + Id(id) + " has no row " + Id(row.index);
            return false;
        }
        index = row.index;
        return true;
    }
    for (int r = 0; r < count; ++r) {
        std::string first;
        if (kind == ControlKind::kListView) {
            first = win32::ListViewCell(list, r, 0);
        } else {
            const bool box = kind == ControlKind::kListBox;
            const auto length = win32::Ask(list, box ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, static_cast<WPARAM>(r));
            // Room for the reported length plus a terminator; the copied count is then clamped as
            // in SentText.
            first.assign(static_cast<std::size_t>(std::max<LRESULT>(length.value_or(0), 0)) + 1, '\0');
            const auto copied = win32::Ask(list, box ? LB_GETTEXT : CB_GETLBTEXT, static_cast<WPARAM>(r),
                                           reinterpret_cast<LPARAM>(first.data()));
            first.resize(static_cast<std::size_t>(std::clamp<LRESULT>(copied.value_or(0), 0,
                                                                      static_cast<LRESULT>(first.size() - 1))));
        }
        if (first == row.text) {
            index = r;
            return true;
        }
    }
    error = "control " + Id(id) + " has no row \"" + row.text + "\"";
    return false;
}

// Matches the path's parts one level at a time, from the tree's roots down, by exact text among
// the previous match's children. Each part but the last is expanded and synced, so children added
// on expansion exist before the next level is searched. For "a/b" it finds root "a", expands it,
// syncs, then finds its child "b".
bool Win32UiBackend::ExpandTo(HWND window, HWND tree, const std::string& path, HTREEITEM& item, std::string& error) {
    const int id = ::GetDlgCtrlID(tree);
    HTREEITEM parent = nullptr;
    const std::vector<std::string> parts = SplitPath(path);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        HTREEITEM found = nullptr;
        for (HTREEITEM child = parent ? win32::TreeNext(tree, TVGN_CHILD, parent) : win32::TreeNext(tree, TVGN_ROOT, nullptr);
             child != nullptr; child = win32::TreeNext(tree, TVGN_NEXT, child)) {
            if (win32::TreeItemText(tree, child) == parts[i]) {
                found = child;
                break;
            }
        }
        if (found == nullptr) {
            error = "control " + Id(id) + " has no tree item \"" + path + "\"";
            return false;
        }
        if (i + 1 < parts.size()) {
            // Expanding as a user would: the dialog hears TVN_ITEMEXPANDING and may add the children now.
            ::PostMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(found));
            if (!WaitHandled(window, error)) return false;
            // The expansion's handling may have closed the dialog, and the tree with it.
            if (!::IsWindow(tree)) {
                error = "the window closed while expanding \"" + parts[i] + "\"";
                return false;
            }
        }
        parent = found;
    }
    item = parent;
    return true;
}

bool Win32UiBackend::ClickRow(WindowId window, int id, const RowRef& row, RowClick click, std::string& error) {
    HWND handle = WindowOf(window, error);
    if (handle == nullptr || !EndMenu(handle, error)) return false;
    HWND control = UsableControl(handle, id, error);
    if (control == nullptr) return false;
    const auto kind = ControlKindOf(control);
    if (kind == ControlKind::kTreeView) {
        HTREEITEM item = nullptr;
        // An index counts only root items in sibling order; deeper items are reached by path text.
        if (row.text.empty()) {
            HTREEITEM top = win32::TreeNext(control, TVGN_ROOT, nullptr);
            for (int i = 0; top != nullptr && i < row.index; ++i) top = win32::TreeNext(control, TVGN_NEXT, top);
            // For a negative index the loop never runs and top is the first root, so the index is
            // rejected here explicitly.
            if (row.index < 0 || top == nullptr) {
                error = "control " + Id(id) + " has no row " + Id(row.index);
                return false;
            }
            item = top;
        } else if (!ExpandTo(handle, control, row.text, item, error)) {
            return false;
        }
        ::PostMessageA(control, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
        if (!WaitHandled(handle, error)) return false;
        if (click == RowClick::kSelect) return true;
        // The view asks the tree which item is under the mouse, as it must for a real click: put the mouse there.
        auto rect = std::make_shared<RECT>();
        *reinterpret_cast<HTREEITEM*>(rect.get()) = item;
        // The mouse moves only when the tree gives a rectangle for the item; otherwise the
        // notification goes without it.
        if (win32::Ask(control, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(rect.get())).value_or(0) != 0) {
            POINT centre{(rect->left + rect->right) / 2, (rect->top + rect->bottom) / 2};
            ::ClientToScreen(control, &centre);
            ::SetCursorPos(centre.x, centre.y);
        }
        // Held by shared_ptr so SendPointer can keep it alive if the handler is still busy when
        // the send times out.
        auto header = std::make_shared<NMHDR>();
        header->hwndFrom = control;
        header->idFrom = static_cast<UINT_PTR>(id);
        header->code = click == RowClick::kDouble ? NM_DBLCLK : NM_RCLICK;
        return SendPointer(handle, WM_NOTIFY, static_cast<WPARAM>(id), header, error) && WaitHandled(handle, error);
    }
    if (kind != ControlKind::kListView && kind != ControlKind::kListBox && kind != ControlKind::kComboBox) {
        error = "control " + Id(id) + " has no rows";
        return false;
    }
    int index = -1;
    if (!FindListRow(control, row, id, index, error)) return false;
    if (kind == ControlKind::kListView) {
        // A click selects exactly that row. The row is selected (and focused) first and the others deselected
        // after, each change a message of its own: the list never passes through an empty selection, so the view
        // tells its presenter once, of this row, however the dialog's thread interleaves the messages. The
        // list's messages take pointers and are not marshalled; the pointers are good within this process.
        std::vector<std::shared_ptr<LVITEMA>> changes;
        // A state of 0 clears only the selected bit, so the focus is left as it is; each item
        // struct is kept in changes until the posts are handled.
        auto post = [&](int row, UINT state) {
            auto change = std::make_shared<LVITEMA>();
            change->stateMask = state == 0 ? LVIS_SELECTED : state;
            change->state = state;
            ::PostMessageA(control, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(change.get()));
            changes.push_back(std::move(change));
        };
        std::vector<int> selected;
        // Lists the rows selected before any change by asking for the next selected row from -1
        // on, stopping at -1 or when there is no answer.
        for (int r = -1; (r = static_cast<int>(win32::Ask(control, LVM_GETNEXTITEM, static_cast<WPARAM>(r), LVNI_SELECTED)
                                                      .value_or(-1))) >= 0;) {
            selected.push_back(r);
        }
        post(index, LVIS_SELECTED | LVIS_FOCUSED);
        for (int r : selected) {
            if (r != index) post(r, 0);
        }
        ::PostMessageA(control, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
        // The posted changes may still be waiting in the queue, so their structs go to inFlight_
        // to keep their pointers valid.
        if (!WaitHandled(handle, error)) {
            std::lock_guard<std::mutex> hold(mutex_);
            inFlight_.insert(inFlight_.end(), changes.begin(), changes.end());
            return false;
        }
        if (click == RowClick::kSelect) return true;
        // Carries the row in iItem, so the dialog learns which row was activated.
        auto activate = std::make_shared<NMITEMACTIVATE>();
        activate->hdr.hwndFrom = control;
        activate->hdr.idFrom = static_cast<UINT_PTR>(id);
        activate->hdr.code = click == RowClick::kDouble ? NM_DBLCLK : NM_RCLICK;
        activate->iItem = index;
        return SendPointer(handle, WM_NOTIFY, static_cast<WPARAM>(id), activate, error) && WaitHandled(handle, error);
    }
    // The row lookup comes first, so a missing row is reported before the right-click refusal.
    if (click == RowClick::kRight) {
        error = "control " + Id(id) + " takes no right click (list views and trees do)";
        return false;
    }
    // List and combo boxes tell their dialog only about a user's selection: tell it as they would.
    const bool box = kind == ControlKind::kListBox;
    // A multiple-selection list box first clears every selection (-1) and then selects the row;
    // others take a single current selection.
    const bool multi = box && (::GetWindowLongA(control, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
    if (multi) {
        ::PostMessageA(control, LB_SETSEL, FALSE, -1);
        ::PostMessageA(control, LB_SETSEL, TRUE, index);
    } else {
        ::PostMessageA(control, box ? LB_SETCURSEL : CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
    ::PostMessageA(handle, WM_COMMAND, MAKEWPARAM(id, box ? LBN_SELCHANGE : CBN_SELCHANGE),
                   reinterpret_cast<LPARAM>(control));
    // A double click follows the selection change, as a user's would.
    if (click == RowClick::kDouble) {
        ::PostMessageA(handle, WM_COMMAND, MAKEWPARAM(id, box ? LBN_DBLCLK : CBN_DBLCLK), reinterpret_cast<LPARAM>(control));
    }
    return WaitHandled(handle, error);
}

bool Win32UiBackend::Select(WindowId window, int id, const RowRef& row, std::string& error) {
    return ClickRow(window, id, row, RowClick::kSelect, error);
}

bool Win32UiBackend::DoubleClick(WindowId window, int id, const RowRef& row, std::string& error) {
    return ClickRow(window, id, row, RowClick::kDouble, error);
}

bool Win32UiBackend::RightClick(WindowId window, int id, const RowRef& row, std::string& error) {
    return ClickRow(window, id, row, RowClick::kRight, error);
}

// While the window's thread is in a menu loop, the command is looked up in the visible popup menu;
// otherwise in the window's own menu bar.
bool Win32UiBackend::Menu(WindowId window, int command, std::string& error) {
    HWND handle = WindowOf(window, error);
    if (handle == nullptr) return false;
    const bool context = [&] {
        GUITHREADINFO info{};
        return ThreadInMenu(handle, info);
    }();
    HMENU menu = context ? win32::OpenContextMenu(handle) : ::GetMenu(handle);
    // In a menu loop with no popup found, menu stays null; state is then -1 and the error says the
    // command is not in the context menu.
    if (menu == nullptr && !context) {
        error = "the window has no menu";
        return false;
    }
    // GetMenuState answers -1 when the command is not in the menu.
    const UINT state = menu ? ::GetMenuState(menu, static_cast<UINT>(command), MF_BYCOMMAND) : static_cast<UINT>(-1);
    if (state == static_cast<UINT>(-1)) {
        error = "command " + Id(command) + (context ? " is not in the context menu" : " is not in the menu");
        return false;
    }
    if ((state & (MF_GRAYED | MF_DISABLED)) != 0) {
        error = "menu command " + Id(command) + " is disabled";
        return false;
    }
    // The menu is ended only after the lookup, because the popup's items are read while it is
    // still open.
    if (!EndMenu(handle, error)) return false;
    if (!::IsWindowEnabled(handle)) {
        error = "the window takes no input while a modal window is open over it";
        return false;
    }
    ::PostMessageA(handle, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    return WaitHandled(handle, error);
}

bool Win32UiBackend::Answer(WindowId window, std::string_view button, std::string& error) {
    HWND handle = WindowOf(window, error);
    if (handle == nullptr) return false;
    if (!win32::IsMessageBoxWindow(handle)) {
        error = "the window is not a message box";
        return false;
    }
    // An unknown word gives id 0 and so no control, reported as a missing button.
    const int id = AnswerId(button);
    HWND control = id != 0 ? ::GetDlgItem(handle, id) : nullptr;
    if (control == nullptr || (::GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) == 0) {
        error = "the message box has no " + std::string(button) + " button";
        return false;
    }
    // The owner is read before the box closes, since a destroyed window no longer gives its owner.
    HWND owner = win32::SyncTarget(::GetWindow(handle, GW_OWNER) ? ::GetWindow(handle, GW_OWNER) : handle);
    ::PostMessageA(handle, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
    return WaitGone(handle, owner, error);
}

// A view dialog gets WM_CLOSE and a sync. A message box is answered through the first visible
// button of Cancel, No and OK. Any other window gets WM_CLOSE and a wait for it to go.
bool Win32UiBackend::Close(WindowId window, std::string& error) {
    HWND handle = WindowOf(window, error);
    if (handle == nullptr || !EndMenu(handle, error)) return false;
    if (win32::IsViewDialog(handle)) {
        // The dialog manager turns the close box into a click on Cancel; the presenter decides what it does.
        ::PostMessageA(handle, WM_CLOSE, 0, 0);
        return WaitHandled(handle, error);
    }
    if (win32::IsMessageBoxWindow(handle)) {
        // As its close box would: the box answers Cancel, or No, or OK, whichever it has.
        for (const char* button : {"Cancel", "No", "OK"}) {
            HWND control = ::GetDlgItem(handle, AnswerId(button));
            // Only a visible button counts; a message box with none of the three falls through to
            // WM_CLOSE below.
            if (control != nullptr && (::GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) != 0) {
                return Answer(window, button, error);
            }
        }
    }
    HWND owner = ::GetWindow(handle, GW_OWNER);
    HWND after = owner ? win32::SyncTarget(owner) : win32::SyncTarget(handle);
    // When the closing window is itself the sync target, there is nothing to sync with after it
    // goes.
    if (after == handle) after = nullptr;
    ::PostMessageA(handle, WM_CLOSE, 0, 0);
    return WaitGone(handle, after, error);
}

}  // namespace xlhost::ui
