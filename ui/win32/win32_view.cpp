/*
 * Implements the dialog view over a live Win32 dialog: presenter calls become control messages,
 * and control notifications become ControlEvents for the presenter. Controls are found by id
 * through GetDlgItem and classified by window class name, so each list method works on a list
 * view, a list box or a combo box. Changes the view makes itself run with a Quiet guard held, and
 * selection notifications are dispatched only while quiet_ is 0. List view selection changes are
 * settled through a posted message and compared with knownSelections_. closed_ stops all dispatch
 * after Close or WM_DESTROY, and the shared Win32Poster forwards posts until it is detached.
 */
#include "ui/win32/win32_view.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <array>
#include <mutex>

#include "ui/win32/control_kinds.h"
#include "ui/win32/module_context.h"
#include "ui/win32/win32_dialog.h"

namespace ui::win32 {

namespace {

// Private messages of the view's own dialogs.
constexpr UINT kSettleMessage = WM_APP + 1;  // wParam: a list view whose selection changed
// The posted message carries DialogPoster posts onto the dialog's thread, where Handle hands them
// to the presenter's OnPosted.
constexpr UINT kPostedMessage = WM_APP + 2;  // a DialogPoster post: wParam message, lParam param

enum class ListClass { kNone, kListView, kListBox, kComboBox };

// Class names are compared without case. A null control, or any other class, is kNone, which every
// list method treats as nothing to do.
ListClass ListClassOf(HWND control) {
    if (control == nullptr) return ListClass::kNone;
    const std::string name = ClassNameOf(control);
    if (::lstrcmpiA(name.c_str(), WC_LISTVIEWA) == 0) return ListClass::kListView;
    if (::lstrcmpiA(name.c_str(), "ListBox") == 0) return ListClass::kListBox;
    if (::lstrcmpiA(name.c_str(), "ComboBox") == 0) return ListClass::kComboBox;
    return ListClass::kNone;
}

bool IsClass(HWND control, const char* name) { return control && ::lstrcmpiA(ClassNameOf(control).c_str(), name) == 0; }

LONG StyleOf(HWND window) { return ::GetWindowLongA(window, GWL_STYLE); }

std::string WindowText(HWND window) {
    if (window == nullptr) return {};
    const int length = ::GetWindowTextLengthA(window);
    if (length <= 0) return {};
    // The buffer has room for the terminator. The string is then cut to the count actually copied,
    // which can be shorter if the text changed between the two calls.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int copied = ::GetWindowTextA(window, text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    return text;
}

// The A messages take non-const text pointers even where they only read.
char* Writable(std::string& text) { return text.data(); }

// Columns are counted through the list view's header control; a list view without a header counts
// as 0 columns.
int ListViewColumnCount(HWND list) {
    HWND header = reinterpret_cast<HWND>(::SendMessageA(list, LVM_GETHEADER, 0, 0));
    return header ? static_cast<int>(::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

std::string ListViewCell(HWND list, int row, int column) {
    std::string buffer(256, '\0');
    for (;;) {
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = buffer.data();
        item.cchTextMax = static_cast<int>(buffer.size());
        const auto length = static_cast<std::size_t>(
            ::SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)));
        // LVM_GETITEMTEXTA answers the number of characters copied, so a result that fills the
        // buffer may have been cut short. In that case the buffer grows fourfold and the read
        // repeats, up to 65536, where whatever was read is kept. Example: for 300 characters the
        // first read returns 255; 256 is not below 256, so the buffer becomes 1024, and the second
        // read returns 300, which is kept.
        if (length + 1 < buffer.size() || buffer.size() >= 65536) {
            buffer.resize(std::min(length, buffer.size() - 1));
            return buffer;
        }
        buffer.assign(buffer.size() * 4, '\0');
    }
}

// The text is copied into a local string because LVM_SETITEMTEXTA needs a writable pointer. The
// copy lives through the synchronous SendMessage.
void SetListViewCell(HWND list, int row, int column, std::string_view text) {
    std::string copy(text);
    LVITEMA item{};
    item.iSubItem = column;
    item.pszText = Writable(copy);
    ::SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// Row -1 applies the state to every item. The mask picks which state bits change; the other bits
// are left alone.
void SetListViewRowState(HWND list, int row, UINT state, UINT mask) {
    LVITEMA item{};
    item.stateMask = mask;
    item.state = state;
    ::SendMessageA(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

// Both the multiple-selection and the extended-selection styles count as multi-select.
bool ListBoxIsMulti(HWND list) { return (StyleOf(list) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

// Serves both list boxes and combo boxes: lengthMessage and textMessage are the LB_ or CB_ pair.
// An error result or an empty row gives an empty string.
std::string ListBoxText(HWND list, int row, UINT lengthMessage, UINT textMessage) {
    const LRESULT length = ::SendMessageA(list, lengthMessage, static_cast<WPARAM>(row), 0);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const LRESULT copied =
        ::SendMessageA(list, textMessage, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    return text;
}

HTREEITEM AsTreeItem(TreeItem item) { return reinterpret_cast<HTREEITEM>(item); }
TreeItem FromTreeItem(HTREEITEM item) { return reinterpret_cast<TreeItem>(item); }

// Answers null when the relation has no item, which is what ends the sibling walk in TreeChildren.
HTREEITEM NextTreeItem(HWND tree, UINT relation, HTREEITEM from) {
    return reinterpret_cast<HTREEITEM>(
        ::SendMessageA(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(from)));
}

}  // namespace

// Hands posts to the dialog's thread until the dialog is destroyed; after that, posts go nowhere (the handle
// may be reused by another window by then).
class Win32Poster final : public DialogPoster {
public:
    explicit Win32Poster(HWND dialog) : dialog_(dialog) {}

    // Post and Detach share the mutex, so once Detach has returned no further message is posted to
    // the old handle. The handle may belong to another window by then.
    void Post(int message, std::intptr_t param) override {
        std::lock_guard<std::mutex> hold(mutex_);
        if (dialog_ != nullptr) {
            ::PostMessageA(dialog_, kPostedMessage, static_cast<WPARAM>(static_cast<unsigned>(message)),
                           static_cast<LPARAM>(param));
        }
    }

    // Called from Destroyed at WM_DESTROY and again from the view's destructor; the second call
    // changes nothing.
    void Detach() {
        std::lock_guard<std::mutex> hold(mutex_);
        dialog_ = nullptr;
    }

private:
    std::mutex mutex_;
    HWND dialog_;
};

// poster_ is handed out as a shared_ptr by Poster(), so its holders can outlive the view. After
// Detach their posts are dropped.
Win32View::Win32View(HWND dialog, DialogPresenter& presenter, HMODULE resources)
    : dialog_(dialog), presenter_(presenter), resources_(resources), poster_(std::make_shared<Win32Poster>(dialog)) {}

Win32View::~Win32View() { poster_->Detach(); }

INT_PTR Win32View::Init() {
    // Every list view child gets full-row selection before OnInit fills the dialog.
    for (HWND child = ::GetWindow(dialog_, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (ListClassOf(child) == ListClass::kListView) {
            ::SendMessageA(child, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
        }
    }
    presenter_.OnInit(*this);
    // Shown now rather than when its loop first goes idle, so that the dialog is on screen before anything
    // already queued for this thread is handled.
    if (!closed_) ::ShowWindow(dialog_, SW_SHOWNORMAL);
    // FALSE tells the dialog manager that focus is already placed, because SetFocus ran during
    // OnInit. TRUE lets the dialog manager focus the first tab stop.
    return focusPlaced_ ? FALSE : TRUE;
}

// Marks the view closed so that timers, posts and settle messages arriving after destruction
// begins no longer reach the presenter.
void Win32View::Destroyed() {
    closed_ = true;
    poster_->Detach();
}

HWND Win32View::Control(int id) const { return ::GetDlgItem(dialog_, id); }

// Every presenter event passes through here; after Close or WM_DESTROY nothing is dispatched.
void Win32View::Dispatch(const ControlEvent& event) {
    if (!closed_) presenter_.OnEvent(*this, event);
}

// nullopt means the message is not the view's, and the dialog procedure then returns FALSE for
// default processing.
std::optional<INT_PTR> Win32View::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: return OnCommand(wParam, lParam);
        case WM_NOTIFY: return OnNotify(*reinterpret_cast<const NMHDR*>(lParam), lParam);
        case WM_TIMER:
            // Timers can still fire between Close and the window's destruction; the closed_ check
            // keeps those ticks from the presenter.
            if (!closed_) presenter_.OnTimer(*this, static_cast<int>(wParam));
            return TRUE;
        // The settle message is handled even after close, because ListViewSelectionChanged reaches
        // the presenter only through Dispatch, which checks closed_.
        case kSettleMessage: ListViewSelectionChanged(static_cast<int>(wParam)); return TRUE;
        case kPostedMessage:
            if (!closed_) presenter_.OnPosted(*this, static_cast<int>(wParam), static_cast<std::intptr_t>(lParam));
            return TRUE;
        default: return std::nullopt;
    }
}

std::optional<INT_PTR> Win32View::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    HWND control = reinterpret_cast<HWND>(lParam);
    if (control == nullptr) {
        // A menu command (0) or accelerator (1); Enter and Escape without an OK or Cancel button come this way too.
        if (id == IDOK || id == IDCANCEL) {
            Dispatch({id, Event::kClicked, -1});
        } else if (code == 0 || code == 1) {
            Dispatch({id, Event::kMenuCommand, -1});
        }
        return TRUE;
    }
    // Buttons report only clicks; other button notifications are consumed without an event.
    if (IsClass(control, "Button")) {
        if (code == BN_CLICKED) Dispatch({id, Event::kClicked, -1});
        return TRUE;
    }
    if (IsClass(control, "Edit")) {
        // EN_CHANGE is not filtered by quiet_, so text set through SetText on an edit also arrives
        // here as kTextChanged.
        if (code == EN_CHANGE) Dispatch({id, Event::kTextChanged, -1});
        return TRUE;
    }
    switch (ListClassOf(control)) {
        case ListClass::kListBox:
            // Selection changes the view makes itself (quiet_ nonzero) are not reported. The row
            // told is the lowest selected row, or -1 when none is selected.
            if (code == LBN_SELCHANGE && quiet_ == 0) {
                const std::vector<int> rows = SelectedRows(id);
                Dispatch({id, Event::kSelectionChanged, rows.empty() ? -1 : rows.front()});
            } else if (code == LBN_DBLCLK) {
                // For a double click the row reported is the caret item, the one with the focus
                // rectangle.
                Dispatch({id, Event::kDoubleClicked, ::SendMessageA(control, LB_GETCARETINDEX, 0, 0)});
            }
            return TRUE;
        case ListClass::kComboBox:
            if (code == CBN_SELCHANGE && quiet_ == 0) {
                Dispatch({id, Event::kSelectionChanged, ::SendMessageA(control, CB_GETCURSEL, 0, 0)});
            } else if (code == CBN_EDITCHANGE) {
                // CBN_EDITCHANGE comes from typing in the combo box's edit field.
                Dispatch({id, Event::kTextChanged, -1});
            }
            return TRUE;
        // Commands from any other class fall through to default handling.
        default: return std::nullopt;
    }
}

std::optional<INT_PTR> Win32View::OnNotify(const NMHDR& header, LPARAM lParam) {
    const int id = static_cast<int>(header.idFrom);
    HWND from = header.hwndFrom;
    if (ListClassOf(from) == ListClass::kListView) {
        if (header.code == LVN_ITEMCHANGED) {
            const auto& change = *reinterpret_cast<const NMLISTVIEW*>(lParam);
            // Only a change of the selected bit counts; changes to focus or other state bits are
            // ignored.
            const bool selection = (change.uChanged & LVIF_STATE) != 0 &&
                                   ((change.uOldState ^ change.uNewState) & LVIS_SELECTED) != 0;
            // One click deselects one row and selects another: the event waits until the selection settles.
            if (selection && quiet_ == 0 && !closed_ &&
                std::find(pendingSelections_.begin(), pendingSelections_.end(), id) == pendingSelections_.end()) {
                // pendingSelections_ holds the ids of lists that already have a settle message
                // posted, so a burst of LVN_ITEMCHANGED from one click posts only once. Example:
                // clicking row 3 while row 1 is selected gives a deselect of 1 and a select of 3.
                // Only the first of these posts, and by the time the post is handled both changes
                // have happened.
                pendingSelections_.push_back(id);
                ::PostMessageA(dialog_, kSettleMessage, static_cast<WPARAM>(id), 0);
            }
        } else if (header.code == NM_DBLCLK || header.code == NM_RCLICK) {
            // iItem is -1 when the click hit no row, and that -1 is passed on as the event's row.
            const int row = reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem;
            Dispatch({id, header.code == NM_DBLCLK ? Event::kDoubleClicked : Event::kRightClicked, row});
        }
        ::SetWindowLongPtrA(dialog_, DWLP_MSGRESULT, 0);
        return TRUE;
    }
    if (IsClass(from, WC_TREEVIEWA)) {
        // TVN_ notifications carry an NMTREEVIEW; the A and W forms have the same layout up to the text pointers.
        auto tree = [lParam] { return reinterpret_cast<const NMTREEVIEWA*>(lParam); };
        switch (header.code) {
            case TVN_SELCHANGEDA:
            case TVN_SELCHANGEDW:
                // The event's value is the newly selected item's handle as a TreeItem.
                if (quiet_ == 0) Dispatch({id, Event::kSelectionChanged, FromTreeItem(tree()->itemNew.hItem)});
                break;
            case TVN_ITEMEXPANDINGA:
            case TVN_ITEMEXPANDINGW:
                // Only expanding is reported, not collapsing, and only when the expansion was not
                // made by the view itself, as in ExpandTreeItem.
                if (quiet_ == 0 && (tree()->action & TVE_EXPAND) != 0) {
                    Dispatch({id, Event::kItemExpanding, FromTreeItem(tree()->itemNew.hItem)});
                }
                break;
            case NM_DBLCLK: Dispatch({id, Event::kDoubleClicked, TreeItemAtCursorOrSelected(from)}); break;
            case NM_RCLICK: Dispatch({id, Event::kRightClicked, TreeItemAtCursorOrSelected(from)}); break;
            default: break;
        }
        ::SetWindowLongPtrA(dialog_, DWLP_MSGRESULT, 0);  // lets the tree expand and act as it would
        return TRUE;
    }
    return std::nullopt;
}

void Win32View::ListViewSelectionChanged(int id) {
    pendingSelections_.erase(std::remove(pendingSelections_.begin(), pendingSelections_.end(), id),
                             pendingSelections_.end());
    // The item is read when the settle message arrives, so it is the settled selection and not a
    // middle step of the change.
    const std::intptr_t item = SelectionItem(id);
    // A click on the selected row, or the last step of a change already told, changes nothing the presenter sees.
    std::intptr_t& known = knownSelections_.try_emplace(id, -1).first->second;
    // knownSelections_ starts each list at -1. SelectRow and ClearRows update it through
    // RememberSelection, so changes the view makes are not told later. Example: after SelectRow(5)
    // records 5, a user click on row 5 settles at 5 and dispatches nothing.
    if (item == known) return;
    known = item;
    Dispatch({id, Event::kSelectionChanged, item});
}

// The focused row is taken when it is also selected, so in a multi-select list it is preferred
// over lower selected rows. Otherwise the lowest selected row is taken, or -1 when none is
// selected.
std::intptr_t Win32View::SelectionItem(int id) const {
    HWND list = Control(id);
    const auto focused = static_cast<int>(::SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    if (focused >= 0 && (::SendMessageA(list, LVM_GETITEMSTATE, static_cast<WPARAM>(focused), LVIS_SELECTED) & LVIS_SELECTED) != 0) {
        return focused;
    }
    return ::SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
}

void Win32View::RememberSelection(int id) {
    // Only list views are tracked, since the other list kinds report selection directly from their
    // own notifications.
    if (ListClassOf(Control(id)) == ListClass::kListView) knownSelections_[id] = SelectionItem(id);
}

// Prefers the item under the mouse, because a right click or double click need not move the tree's
// selection. Falls back to the caret (selected) item, or null when there is none.
TreeItem Win32View::TreeItemAtCursorOrSelected(HWND tree) const {
    TVHITTESTINFO hit{};
    if (::GetCursorPos(&hit.pt) && ::ScreenToClient(tree, &hit.pt)) {
        ::SendMessageA(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (hit.hItem != nullptr && (hit.flags & TVHT_ONITEM) != 0) return FromTreeItem(hit.hItem);
    }
    return FromTreeItem(NextTreeItem(tree, TVGN_CARET, nullptr));
}

// --- Any control ---------------------------------------------------------------------------------------------

void Win32View::SetText(int id, std::string_view text) {
    // The string_view is copied to supply the terminator that SetWindowTextA needs.
    if (HWND control = Control(id)) ::SetWindowTextA(control, std::string(text).c_str());
}

std::string Win32View::Text(int id) const {
    HWND control = Control(id);
    // Lists, trees and progress bars show no text of their own ("List1" is the script's placeholder); a combo
    // box's text is its edit's.
    const ListClass list = ListClassOf(control);
    if (control == nullptr || list == ListClass::kListView || list == ListClass::kListBox ||
        IsClass(control, WC_TREEVIEWA) || IsClass(control, PROGRESS_CLASSA)) {
        return {};
    }
    return WindowText(control);
}

void Win32View::SetEnabled(int id, bool enabled) {
    if (HWND control = Control(id)) ::EnableWindow(control, enabled ? TRUE : FALSE);
}

bool Win32View::IsEnabled(int id) const {
    HWND control = Control(id);
    // A missing control reads as disabled.
    return control != nullptr && ::IsWindowEnabled(control) != FALSE;
}

void Win32View::SetVisible(int id, bool visible) {
    if (HWND control = Control(id)) ::ShowWindow(control, visible ? SW_SHOW : SW_HIDE);
}

bool Win32View::IsVisible(int id) const {
    // The control's own flag: while OnInit runs the dialog itself is not shown yet.
    HWND control = Control(id);
    return control != nullptr && (StyleOf(control) & WS_VISIBLE) != 0;
}

void Win32View::SetChecked(int id, bool checked) {
    if (HWND control = Control(id)) {
        ::SendMessageA(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

bool Win32View::IsChecked(int id) const {
    HWND control = Control(id);
    // The indeterminate state counts as unchecked; only BST_CHECKED is true.
    return control != nullptr && ::SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32View::SetFocus(int id) {
    // WM_NEXTDLGCTL with lParam TRUE moves focus to this exact control through the dialog manager,
    // which also updates the default button.
    HWND control = Control(id);
    if (control == nullptr) return;
    ::SendMessageA(dialog_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
    // Recorded so that Init answers FALSE and the dialog manager keeps this focus.
    focusPlaced_ = true;
}

// --- Lists -----------------------------------------------------------------------------------------------------

void Win32View::SetColumns(int id, std::span<const ListColumn> columns) {
    HWND list = Control(id);
    if (ListClassOf(list) != ListClass::kListView) return;
    // The guard keeps notifications caused by these changes from reaching the presenter as user
    // actions; the other modifying methods use it the same way.
    Quiet quiet(*this);
    // Columns are deleted from the last one down, so every index is still valid when its turn
    // comes.
    for (int column = ListViewColumnCount(list) - 1; column >= 0; --column) {
        ::SendMessageA(list, LVM_DELETECOLUMN, static_cast<WPARAM>(column), 0);
    }
    int index = 0;
    for (const ListColumn& column : columns) {
        std::string title = column.title;
        LVCOLUMNA description{};
        description.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        description.cx = column.width;
        description.pszText = Writable(title);
        description.iSubItem = index;
        ::SendMessageA(list, LVM_INSERTCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&description));
        ++index;
    }
}

void Win32View::ClearRows(int id) {
    HWND list = Control(id);
    Quiet quiet(*this);
    switch (ListClassOf(list)) {
        case ListClass::kListView:
            ::SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
            // Remembers the empty list's selection, -1, so that a first selection made later by
            // the user is reported.
            RememberSelection(id);
            break;
        case ListClass::kListBox: ::SendMessageA(list, LB_RESETCONTENT, 0, 0); break;
        case ListClass::kComboBox: ::SendMessageA(list, CB_RESETCONTENT, 0, 0); break;
        case ListClass::kNone: break;
    }
}

int Win32View::AddRow(int id, std::span<const std::string> cells, std::intptr_t data) {
    HWND list = Control(id);
    // List and combo boxes get only the first cell; list views take the rest as subitems. With no
    // cells the row's first cell is empty.
    std::string first = cells.empty() ? std::string() : cells.front();
    Quiet quiet(*this);
    switch (ListClassOf(list)) {
        case ListClass::kListView: {
            LVITEMA item{};
            item.mask = LVIF_TEXT | LVIF_PARAM;
            // Inserting at the current count appends. The index the control answers is returned,
            // not iItem.
            item.iItem = RowCount(id);
            item.pszText = Writable(first);
            item.lParam = static_cast<LPARAM>(data);
            const int row = static_cast<int>(::SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
            if (row < 0) return -1;
            for (std::size_t column = 1; column < cells.size(); ++column) {
                SetListViewCell(list, row, static_cast<int>(column), cells[column]);
            }
            return row;
        }
        case ListClass::kListBox:
        case ListClass::kComboBox: {
            const bool box = ListClassOf(list) == ListClass::kListBox;
            // LB_ADDSTRING and CB_ADDSTRING answer the new row's index (a sorted box places the
            // string in order) or a negative error.
            const LRESULT row = ::SendMessageA(list, box ? LB_ADDSTRING : CB_ADDSTRING, 0,
                                               reinterpret_cast<LPARAM>(first.c_str()));
            if (row < 0) return -1;
            ::SendMessageA(list, box ? LB_SETITEMDATA : CB_SETITEMDATA, static_cast<WPARAM>(row),
                           static_cast<LPARAM>(data));
            return static_cast<int>(row);
        }
        case ListClass::kNone: return -1;
    }
    return -1;
}

void Win32View::SetCell(int id, int row, int column, std::string_view text) {
    HWND list = Control(id);
    // Out-of-range rows and negative columns are ignored. Non-list controls have a RowCount of 0,
    // so they return here too.
    if (row < 0 || row >= RowCount(id) || column < 0) return;
    Quiet quiet(*this);
    switch (ListClassOf(list)) {
        case ListClass::kListView:
            // A list view with no columns still has column 0, hence the max with 1.
            if (column < std::max(1, ListViewColumnCount(list))) SetListViewCell(list, row, column, text);
            break;
        case ListClass::kListBox:
        case ListClass::kComboBox: {
            if (column != 0) return;
            // A list box row's text cannot change in place: the row is replaced, keeping its datum and selection.
            const bool box = ListClassOf(list) == ListClass::kListBox;
            // The selection and the datum are read before deleting, since the delete loses both.
            const std::vector<int> selected = SelectedRows(id);
            const std::intptr_t data = RowData(id, row);
            const std::string copy(text);
            ::SendMessageA(list, box ? LB_DELETESTRING : CB_DELETESTRING, static_cast<WPARAM>(row), 0);
            ::SendMessageA(list, box ? LB_INSERTSTRING : CB_INSERTSTRING, static_cast<WPARAM>(row),
                           reinterpret_cast<LPARAM>(copy.c_str()));
            ::SendMessageA(list, box ? LB_SETITEMDATA : CB_SETITEMDATA, static_cast<WPARAM>(row),
                           static_cast<LPARAM>(data));
            // In a multi-select box this adds the row back to the selection; in a single-select
            // box or combo box it makes the row the selection.
            if (std::find(selected.begin(), selected.end(), row) != selected.end()) SelectRow(id, row);
            break;
        }
        case ListClass::kNone: break;
    }
}

std::string Win32View::Cell(int id, int row, int column) const {
    HWND list = Control(id);
    if (row < 0 || row >= RowCount(id) || column < 0) return {};
    switch (ListClassOf(list)) {
        case ListClass::kListView:
            return column < std::max(1, ListViewColumnCount(list)) ? ListViewCell(list, row, column) : std::string();
        case ListClass::kListBox: return column == 0 ? ListBoxText(list, row, LB_GETTEXTLEN, LB_GETTEXT) : std::string();
        case ListClass::kComboBox:
            return column == 0 ? ListBoxText(list, row, CB_GETLBTEXTLEN, CB_GETLBTEXT) : std::string();
        case ListClass::kNone: return {};
    }
    return {};
}

int Win32View::RowCount(int id) const {
    HWND list = Control(id);
    LRESULT count = 0;
    switch (ListClassOf(list)) {
        case ListClass::kListView: count = ::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0); break;
        case ListClass::kListBox: count = ::SendMessageA(list, LB_GETCOUNT, 0, 0); break;
        case ListClass::kComboBox: count = ::SendMessageA(list, CB_GETCOUNT, 0, 0); break;
        case ListClass::kNone: break;
    }
    // Error answers (negative results) and non-list controls count as 0 rows.
    return count > 0 ? static_cast<int>(count) : 0;
}

std::intptr_t Win32View::RowData(int id, int row) const {
    HWND list = Control(id);
    // Out-of-range rows answer 0, the same as a row whose datum is 0.
    if (row < 0 || row >= RowCount(id)) return 0;
    switch (ListClassOf(list)) {
        case ListClass::kListView: {
            LVITEMA item{};
            item.mask = LVIF_PARAM;
            item.iItem = row;
            ::SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
            return static_cast<std::intptr_t>(item.lParam);
        }
        case ListClass::kListBox: return ::SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(row), 0);
        case ListClass::kComboBox: return ::SendMessageA(list, CB_GETITEMDATA, static_cast<WPARAM>(row), 0);
        case ListClass::kNone: return 0;
    }
    return 0;
}

std::vector<int> Win32View::SelectedRows(int id) const {
    HWND list = Control(id);
    std::vector<int> rows;
    switch (ListClassOf(list)) {
        case ListClass::kListView: {
            int row = -1;
            // Each LVM_GETNEXTITEM search starts after the given row, with -1 meaning before the
            // first. An answer of -1 ends the walk.
            while ((row = static_cast<int>(::SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(row),
                                                          LVNI_SELECTED))) >= 0) {
                rows.push_back(row);
            }
            break;
        }
        case ListClass::kListBox:
            if (ListBoxIsMulti(list)) {
                // Multi-select boxes fill the array with up to count selected indices and answer
                // how many they wrote. Single-select boxes answer through LB_GETCURSEL, which
                // gives -1 when nothing is selected.
                const LRESULT count = ::SendMessageA(list, LB_GETSELCOUNT, 0, 0);
                if (count > 0) {
                    rows.resize(static_cast<std::size_t>(count));
                    const LRESULT got = ::SendMessageA(list, LB_GETSELITEMS, static_cast<WPARAM>(count),
                                                       reinterpret_cast<LPARAM>(rows.data()));
                    rows.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
                }
            } else if (const LRESULT row = ::SendMessageA(list, LB_GETCURSEL, 0, 0); row >= 0) {
                rows.push_back(static_cast<int>(row));
            }
            break;
        case ListClass::kComboBox:
            if (const LRESULT row = ::SendMessageA(list, CB_GETCURSEL, 0, 0); row >= 0) rows.push_back(static_cast<int>(row));
            break;
        case ListClass::kNone: break;
    }
    // Sorted ascending, so for every control kind front() is the lowest selected row.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void Win32View::SelectRow(int id, int row) {
    HWND list = Control(id);
    // -1 clears the selection; any other out-of-range row is ignored.
    if (row < -1 || row >= RowCount(id)) return;
    Quiet quiet(*this);
    switch (ListClassOf(list)) {
        case ListClass::kListView: {
            // A multi-select list view keeps its other selected rows, so selecting a row there
            // adds to the selection. A single-select list view, or row -1, is cleared first.
            const bool multi = (StyleOf(list) & LVS_SINGLESEL) == 0;
            if (row == -1 || !multi) SetListViewRowState(list, -1, 0, LVIS_SELECTED);
            if (row >= 0) {
                SetListViewRowState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
                ::SendMessageA(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
            }
            // The new selection is remembered, so a later settle from a user click is compared
            // against it.
            RememberSelection(id);
            break;
        }
        case ListClass::kListBox:
            if (!ListBoxIsMulti(list)) {
                ::SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
            } else if (row == -1) {
                ::SendMessageA(list, LB_SETSEL, FALSE, -1);
            } else {
                ::SendMessageA(list, LB_SETSEL, TRUE, row);
            }
            break;
        case ListClass::kComboBox: ::SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(row), 0); break;
        case ListClass::kNone: break;
    }
}

// --- Trees ------------------------------------------------------------------------------------------------------

void Win32View::ClearTree(int id) {
    HWND tree = Control(id);
    if (!IsClass(tree, WC_TREEVIEWA)) return;
    // Deleting TVI_ROOT removes every item in the tree.
    Quiet quiet(*this);
    ::SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
}

TreeItem Win32View::AddTreeItem(int id, TreeItem parent, std::string_view text, std::intptr_t data, bool hasChildren) {
    HWND tree = Control(id);
    if (!IsClass(tree, WC_TREEVIEWA)) return kTreeRoot;
    std::string copy(text);
    TVINSERTSTRUCTA insert{};
    insert.hParent = parent == kTreeRoot ? TVI_ROOT : AsTreeItem(parent);
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN;
    insert.item.pszText = Writable(copy);
    insert.item.lParam = static_cast<LPARAM>(data);
    // cChildren 1 shows the expand button even before any child exists; expanding such an item
    // raises kItemExpanding.
    insert.item.cChildren = hasChildren ? 1 : 0;
    Quiet quiet(*this);
    return FromTreeItem(reinterpret_cast<HTREEITEM>(
        ::SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert))));
}

void Win32View::SetTreeItemText(int id, TreeItem item, std::string_view text) {
    HWND tree = Control(id);
    if (!IsClass(tree, WC_TREEVIEWA) || item == kTreeRoot) return;
    std::string copy(text);
    TVITEMA change{};
    change.mask = TVIF_TEXT;
    change.hItem = AsTreeItem(item);
    change.pszText = Writable(copy);
    ::SendMessageA(tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&change));
}

std::intptr_t Win32View::TreeItemData(int id, TreeItem item) const {
    HWND tree = Control(id);
    if (!IsClass(tree, WC_TREEVIEWA) || item == kTreeRoot) return 0;
    TVITEMA read{};
    read.mask = TVIF_PARAM;
    read.hItem = AsTreeItem(item);
    if (!::SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&read))) return 0;
    return static_cast<std::intptr_t>(read.lParam);
}

std::vector<TreeItem> Win32View::TreeChildren(int id, TreeItem parent) const {
    HWND tree = Control(id);
    std::vector<TreeItem> children;
    if (!IsClass(tree, WC_TREEVIEWA)) return children;
    // The children of kTreeRoot are the top-level items, reached through TVGN_ROOT. Other items'
    // children are reached through TVGN_CHILD, and then their siblings in order.
    HTREEITEM child = parent == kTreeRoot ? NextTreeItem(tree, TVGN_ROOT, nullptr)
                                          : NextTreeItem(tree, TVGN_CHILD, AsTreeItem(parent));
    for (; child != nullptr; child = NextTreeItem(tree, TVGN_NEXT, child)) children.push_back(FromTreeItem(child));
    return children;
}

TreeItem Win32View::SelectedTreeItem(int id) const {
    HWND tree = Control(id);
    if (!IsClass(tree, WC_TREEVIEWA)) return kTreeRoot;
    // TVGN_CARET names the selected item; with no selection the answer is a null handle.
    return FromTreeItem(NextTreeItem(tree, TVGN_CARET, nullptr));
}

void Win32View::SelectTreeItem(int id, TreeItem item) {
    HWND tree = Control(id);
    if (!IsClass(tree, WC_TREEVIEWA)) return;
    // The guard keeps the TVN_SELCHANGED this causes from being dispatched as a user selection.
    Quiet quiet(*this);
    ::SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(AsTreeItem(item)));
}

void Win32View::ExpandTreeItem(int id, TreeItem item) {
    HWND tree = Control(id);
    if (!IsClass(tree, WC_TREEVIEWA) || item == kTreeRoot) return;
    // The guard keeps the TVN_ITEMEXPANDING this causes from being reported as kItemExpanding.
    Quiet quiet(*this);
    ::SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(AsTreeItem(item)));
}

// --- Progress bars ----------------------------------------------------------------------------------------------

void Win32View::SetProgressRange(int id, int low, int high) {
    // PBM_SETRANGE32 takes full int bounds, unlike the 16-bit PBM_SETRANGE.
    if (HWND bar = Control(id)) ::SendMessageA(bar, PBM_SETRANGE32, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
}

void Win32View::SetProgress(int id, int position) {
    if (HWND bar = Control(id)) ::SendMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

int Win32View::Progress(int id) const {
    HWND bar = Control(id);
    return bar ? static_cast<int>(::SendMessageA(bar, PBM_GETPOS, 0, 0)) : 0;
}

// --- Menus ------------------------------------------------------------------------------------------------------

Win32View::MenuChange& Win32View::ChangeOf(int command) {
    // menuChanges_ keeps one entry per command with its latest settings. The entries are applied
    // again to every context menu loaded later, as well as to the menu bar.
    auto it = std::find_if(menuChanges_.begin(), menuChanges_.end(),
                           [command](const MenuChange& change) { return change.command == command; });
    if (it != menuChanges_.end()) return *it;
    // A new entry has nothing set; ApplyMenuChanges touches only the optional fields that hold a
    // value.
    menuChanges_.push_back({command, {}, {}, {}});
    return menuChanges_.back();
}

void Win32View::ApplyMenuChanges(HMENU menu) const {
    if (menu == nullptr) return;
    for (const MenuChange& change : menuChanges_) {
        const UINT command = static_cast<UINT>(change.command);
        if (change.enabled) ::EnableMenuItem(menu, command, MF_BYCOMMAND | (*change.enabled ? MF_ENABLED : MF_GRAYED));
        if (change.checked) ::CheckMenuItem(menu, command, MF_BYCOMMAND | (*change.checked ? MF_CHECKED : MF_UNCHECKED));
        if (change.text) {
            std::string text = *change.text;
            // SetMenuItemInfoA is called with FALSE, so command is read as a command id, not a
            // position.
            MENUITEMINFOA item{};
            item.cbSize = sizeof item;
            item.fMask = MIIM_STRING;
            item.dwTypeData = Writable(text);
            ::SetMenuItemInfoA(menu, command, FALSE, &item);
        }
    }
}

void Win32View::EnableMenuItem(int command, bool enabled) {
    ChangeOf(command).enabled = enabled;
    // DrawMenuBar redraws the dialog's menu bar, so the changed top-level item shows at once.
    ApplyMenuChanges(::GetMenu(dialog_));
    ::DrawMenuBar(dialog_);
}

void Win32View::CheckMenuItem(int command, bool checked) {
    ChangeOf(command).checked = checked;
    ApplyMenuChanges(::GetMenu(dialog_));
}

void Win32View::SetMenuItemText(int command, std::string_view text) {
    ChangeOf(command).text = std::string(text);
    ApplyMenuChanges(::GetMenu(dialog_));
    ::DrawMenuBar(dialog_);
}

void Win32View::ShowContextMenu(int menuId, int popup) {
    struct MenuDeleter {
        void operator()(HMENU__* menu) const { ::DestroyMenu(menu); }
    };
    // The loaded menu is owned by a unique_ptr, so it is destroyed on every return, after
    // TrackPopupMenu's loop has ended.
    std::unique_ptr<HMENU__, MenuDeleter> menu(::LoadMenuA(resources_, MAKEINTRESOURCEA(menuId)));
    if (!menu || popup < 0) return;
    // popup picks a submenu of the loaded menu resource. The recorded changes are applied to it
    // before it is shown at the mouse position.
    HMENU items = ::GetSubMenu(menu.get(), popup);
    if (items == nullptr) return;
    ApplyMenuChanges(items);
    POINT at{};
    ::GetCursorPos(&at);
    // The menu loop runs here; the chosen command comes back as a WM_COMMAND, like the menu bar's.
    ::TrackPopupMenu(items, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0, dialog_, nullptr);
}

// --- Timers, message boxes, files, closing -------------------------------------------------------------------

void Win32View::StartTimer(int timerId, int intervalMs) {
    ::SetTimer(dialog_, static_cast<UINT_PTR>(timerId), static_cast<UINT>(std::max(intervalMs, 1)), nullptr);
}

void Win32View::StopTimer(int timerId) { ::KillTimer(dialog_, static_cast<UINT_PTR>(timerId)); }

MessageAnswer Win32View::ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                                     MessageButtons buttons) {
    // Owned by the dialog, so the dialog stays disabled while the box is up.
    return ShowMessageBoxOwnedBy(dialog_, text, caption, icon, buttons);
}

std::optional<std::string> Win32View::ChooseFileToOpen(const FileDialogOptions& options) {
    std::string filter;
    // The filter is a list of description and pattern strings, each ended by a null, with one more
    // null closing the list. std::string keeps the embedded nulls.
    for (const auto& [description, patterns] : options.filters) {
        filter += description;
        filter += '\0';
        filter += patterns;
        filter += '\0';
    }
    filter += '\0';
    // A chosen path longer than this buffer makes GetOpenFileNameA fail, which answers nullopt
    // just as Cancel does.
    std::array<char, 4096> file{};
    OPENFILENAMEA request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = dialog_;
    request.lpstrFilter = options.filters.empty() ? nullptr : filter.c_str();
    request.lpstrFile = file.data();
    request.nMaxFile = static_cast<DWORD>(file.size());
    request.lpstrInitialDir = options.initialFolder.empty() ? nullptr : options.initialFolder.c_str();
    request.lpstrTitle = options.title.empty() ? nullptr : options.title.c_str();
    // OFN_NOCHANGEDIR leaves the process's current folder as it was.
    request.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // The manifest context is activated for the file dialog, as for the other windows the view
    // creates.
    ScopedActivation activation;
    if (!::GetOpenFileNameA(&request)) return std::nullopt;
    return std::string(file.data());
}

void Win32View::Close(int result) {
    // Only the first Close counts; EndDialog stores its result as the value RunDialog returns.
    if (closed_) return;
    closed_ = true;
    ::EndDialog(dialog_, result);
}

std::shared_ptr<DialogPoster> Win32View::Poster() { return poster_; }

}  // namespace ui::win32
