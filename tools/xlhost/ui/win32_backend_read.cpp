// Reads of the Win32 backend, and Dump() in the headless view's dump format (ui/headless/headless_model.h):
// one line per control in dialog order, then the menu bar's command items and those of an open context menu.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <array>
#include <functional>

#include "tools/xlhost/ui/win32_backend.h"
#include "ui/dump_format.h"
#include "ui/win32/control_kinds.h"

namespace xlhost::ui {

using resources::ControlKind;
using ::ui::win32::ControlKindOf;

namespace {

// The control id a message box's text is read from, and the id its text line is listed under in a
// dump.
constexpr int kMessageTextId = 0xFFFF;
// A message box's buttons in the order the headless view lists them.
constexpr std::array<std::pair<int, const char*>, 4> kMessageButtons{
    {{IDOK, "OK"}, {IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}}};

std::string Id(int id) { return std::to_string(id); }

// Controls whose kind is not known are listed with the word "control".
const char* KindWord(std::optional<ControlKind> kind) { return kind ? ::ui::DumpKindWord(*kind) : "control"; }

// Lists, trees and progress bars show no text of their own ("List1" is the script's placeholder); a combo box's
// text is its edit's.
bool ShowsNoText(std::optional<ControlKind> kind) {
    // A combo box is not in this set, so its text is read from the window like any other control.
    return kind && (*kind == ControlKind::kListView || *kind == ControlKind::kListBox ||
                    *kind == ControlKind::kTreeView || *kind == ControlKind::kProgress);
}

// Reads row `row` of a list box when `box` is true, and of a combo box's list otherwise. A failed
// or negative length leaves a one-char buffer. The copied count is clamped to the buffer size
// minus one, which drops the terminator. For a length of 5 the buffer holds 6 chars and 5 are
// kept; a window that does not answer gives "".
std::string BoxRowText(HWND list, int row, bool box) {
    const auto length = win32::Ask(list, box ? LB_GETTEXTLEN : CB_GETLBTEXTLEN, static_cast<WPARAM>(row));
    std::string text(static_cast<std::size_t>(std::max<LRESULT>(length.value_or(0), 0)) + 1, '\0');
    const auto copied =
        win32::Ask(list, box ? LB_GETTEXT : CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(std::clamp<LRESULT>(copied.value_or(0), 0, static_cast<LRESULT>(text.size() - 1))));
    return text;
}

// Kinds other than list view, list box and combo box count 0 rows, as do a window that does not
// answer and a negative count.
int ListRowCount(HWND list, ControlKind kind) {
    std::optional<LRESULT> count;
    if (kind == ControlKind::kListView) count = win32::Ask(list, LVM_GETITEMCOUNT);
    if (kind == ControlKind::kListBox) count = win32::Ask(list, LB_GETCOUNT);
    if (kind == ControlKind::kComboBox) count = win32::Ask(list, CB_GETCOUNT);
    return static_cast<int>(std::max<LRESULT>(count.value_or(0), 0));
}

// A row's column texts joined by "|".
std::string ListRow(HWND list, ControlKind kind, int row) {
    // Any kind but a list view is read through BoxRowText: with list box messages for a list box,
    // and combo box messages for anything else.
    if (kind != ControlKind::kListView) return BoxRowText(list, row, kind == ControlKind::kListBox);
    std::string joined;
    // At least one column is read, so a list view that reports no columns still gives its item
    // text. With three columns a row reads "a|b|c".
    const int columns = std::max(1, win32::ListViewColumnCount(list));
    for (int column = 0; column < columns; ++column) {
        if (column > 0) joined += '|';
        joined += win32::ListViewCell(list, row, column);
    }
    return joined;
}

std::vector<int> ListSelection(HWND list, ControlKind kind) {
    std::vector<int> rows;
    if (kind == ControlKind::kListView) {
        int row = -1;
        // The search starts at -1, which finds the first selected row, and each hit becomes the
        // next start. The loop ends on -1 or on a window that does not answer.
        while ((row = static_cast<int>(win32::Ask(list, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED)
                                           .value_or(-1))) >= 0) {
            rows.push_back(row);
        }
    } else if (kind == ControlKind::kComboBox) {
        if (const LRESULT row = win32::Ask(list, CB_GETCURSEL).value_or(-1); row >= 0) rows.push_back(static_cast<int>(row));
    } else if ((::GetWindowLongA(list, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0) {
        const int count = ListRowCount(list, kind);
        for (int row = 0; row < count; ++row) {
            if (win32::Ask(list, LB_GETSEL, static_cast<WPARAM>(row)).value_or(0) > 0) rows.push_back(row);
        }
    } else if (const LRESULT row = win32::Ask(list, LB_GETCURSEL).value_or(-1); row >= 0) {
        rows.push_back(static_cast<int>(row));
    }
    return rows;
}

// Climbs from the item to the root and puts each parent's text in front, so item "b" under "a"
// gives "a/b". The walk stops after 64 levels.
std::string TreePath(HWND tree, HTREEITEM item) {
    std::string path;
    for (int depth = 0; item != nullptr && depth < 64; ++depth) {
        const std::string text = win32::TreeItemText(tree, item);
        path = path.empty() ? text : text + "/" + path;
        item = win32::TreeNext(tree, TVGN_PARENT, item);
    }
    return path;
}

// Every item, depth first, as its path.
void TreeRows(HWND tree, HTREEITEM parent, const std::string& prefix, std::vector<std::string>& rows, int depth) {
    // Recursion stops past 64 levels. A null parent starts at the first root item and walks its
    // siblings.
    if (depth > 64) return;
    for (HTREEITEM child = parent ? win32::TreeNext(tree, TVGN_CHILD, parent) : win32::TreeNext(tree, TVGN_ROOT, nullptr);
         child != nullptr; child = win32::TreeNext(tree, TVGN_NEXT, child)) {
        const std::string path = prefix.empty() ? win32::TreeItemText(tree, child) : prefix + "/" + win32::TreeItemText(tree, child);
        rows.push_back(path);
        TreeRows(tree, child, path, rows, depth + 1);
    }
}

// "visible" tests only the control's own style bit, not its parents'. For toggles only BST_CHECKED
// counts as checked, so an indeterminate box reads "unchecked".
std::vector<std::string> StateWords(HWND control, std::optional<ControlKind> kind) {
    std::vector<std::string> words;
    words.emplace_back(::IsWindowEnabled(control) ? "enabled" : "disabled");
    words.emplace_back((::GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE) != 0 ? "visible" : "hidden");
    if (kind && ::ui::win32::IsToggleKind(*kind)) {
        words.emplace_back(win32::Ask(control, BM_GETCHECK).value_or(0) == BST_CHECKED ? "checked" : "unchecked");
    }
    return words;
}

std::string JoinWords(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words) out += (out.empty() ? "" : " ") + word;
    return out;
}

std::string ControlLine(HWND control) {
    const int id = ::GetDlgCtrlID(control);
    const auto kind = ControlKindOf(control);
    const std::string text = ShowsNoText(kind) ? std::string() : win32::SentText(control).value_or(std::string());
    // Fields are tab-separated: id, kind word, quoted text, then the space-separated state words.
    std::string line = Id(id) + '\t' + KindWord(kind) + '\t' + ::ui::QuoteDumpText(text) + '\t' + JoinWords(StateWords(control, kind));
    if (!kind) return line;
    if (::ui::win32::IsListKind(*kind)) {
        const std::vector<int> selected = ListSelection(control, *kind);
        if (!selected.empty()) {
            // Selected row indexes join the state-words field, comma-separated. Row texts follow
            // in a separate field, so rows "a" and "b" give "\trows: a | b".
            line += " selected=";
            for (std::size_t i = 0; i < selected.size(); ++i) line += (i > 0 ? "," : "") + Id(selected[i]);
        }
        line += "\trows:";
        const int count = ListRowCount(control, *kind);
        for (int row = 0; row < count; ++row) line += (row > 0 ? " | " : " ") + ListRow(control, *kind, row);
    } else if (*kind == ControlKind::kTreeView) {
        // The tree's caret item, its selection, is given as a full path.
        if (HTREEITEM selected = win32::TreeNext(control, TVGN_CARET, nullptr)) line += " selected=" + TreePath(control, selected);
        std::vector<std::string> rows;
        // The dump lists every item at every depth as a path. RowCount and Row see only top-level
        // items.
        TreeRows(control, nullptr, std::string(), rows, 0);
        line += "\trows:";
        for (std::size_t i = 0; i < rows.size(); ++i) line += (i > 0 ? " | " : " ") + rows[i];
    } else if (*kind == ControlKind::kProgress) {
        PBRANGE range{};
        // When the bar does not answer, the range stays 0..0.
        win32::Ask(control, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&range));
        line += " position=" + Id(static_cast<int>(win32::Ask(control, PBM_GETPOS).value_or(0))) +
                " range=" + Id(range.iLow) + ".." + Id(range.iHigh);
    }
    return line;
}

// The command items of a menu and its pop-ups, depth first.
void MenuLines(HMENU menu, const char* kind, std::string& out, int depth) {
    const int count = ::GetMenuItemCount(menu);
    // Pop-ups are walked into and not listed themselves, and separators are skipped. Nesting is
    // followed at most 8 levels deep.
    for (int i = 0; i < count && depth < 8; ++i) {
        const UINT state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (HMENU popup = ::GetSubMenu(menu, i)) {
            MenuLines(popup, kind, out, depth + 1);
            continue;
        }
        if ((state & MF_SEPARATOR) != 0) continue;
        std::array<char, 256> text{};
        ::GetMenuStringA(menu, static_cast<UINT>(i), text.data(), static_cast<int>(text.size()), MF_BYPOSITION);
        // Item text is read into a 256-byte buffer, so longer text is cut short.
        out += Id(static_cast<int>(::GetMenuItemID(menu, i))) + '\t' + kind + '\t' + ::ui::QuoteDumpText(text.data()) + '\t' +
               ((state & (MF_GRAYED | MF_DISABLED)) != 0 ? "disabled" : "enabled") +
               ((state & MF_CHECKED) != 0 ? " checked" : " unchecked") + '\n';
    }
}

// The text line is always marked "enabled visible". Buttons follow in kMessageButtons order;
// missing or hidden buttons are left out, and visible ones are given the states of a push button.
std::string MessageBoxDump(HWND box) {
    std::string out;
    out += Id(kMessageTextId) + "\tlabel\t" + ::ui::QuoteDumpText(win32::SentText(::GetDlgItem(box, kMessageTextId)).value_or("")) +
           "\tenabled visible\n";
    for (const auto& [id, caption] : kMessageButtons) {
        HWND button = ::GetDlgItem(box, id);
        if (button == nullptr || (::GetWindowLongA(button, GWL_STYLE) & WS_VISIBLE) == 0) continue;
        out += Id(id) + "\tbutton\t" + ::ui::QuoteDumpText(caption) + '\t' + JoinWords(StateWords(button, ControlKind::kPushButton)) + '\n';
    }
    return out;
}

}  // namespace

// For lists, trees and progress bars this returns empty text and success without asking the
// control. Other controls fail only when they do not answer the text request.
bool Win32UiBackend::Text(WindowId window, int id, std::string& text, std::string& error) {
    HWND handle = WindowOf(window, error);
    if (handle == nullptr) return false;
    HWND control = ::GetDlgItem(handle, id);
    if (control == nullptr) {
        error = "no control " + Id(id);
        return false;
    }
    if (ShowsNoText(ControlKindOf(control))) {
        text.clear();
        return true;
    }
    auto read = win32::SentText(control);
    if (!read) {
        error = "the window does not answer";
        return false;
    }
    text = std::move(*read);
    return true;
}

bool Win32UiBackend::State(WindowId window, int id, std::vector<std::string>& words, std::string& error) {
    HWND handle = WindowOf(window, error);
    if (handle == nullptr) return false;
    HWND control = ::GetDlgItem(handle, id);
    if (control == nullptr) {
        error = "no control " + Id(id);
        return false;
    }
    words = StateWords(control, ControlKindOf(control));
    return true;
}

// A tree counts only its top-level items. A missing control has no kind, so it reaches the error
// below as "no control".
bool Win32UiBackend::RowCount(WindowId window, int id, int& rows, std::string& error) {
    HWND handle = WindowOf(window, error);
    if (handle == nullptr) return false;
    HWND control = ::GetDlgItem(handle, id);
    const auto kind = control ? ControlKindOf(control) : std::nullopt;
    if (kind == ControlKind::kTreeView) {
        rows = 0;
        for (HTREEITEM top = win32::TreeNext(control, TVGN_ROOT, nullptr); top != nullptr;
             top = win32::TreeNext(control, TVGN_NEXT, top)) {
            ++rows;
        }
        return true;
    }
    if (!kind || !::ui::win32::IsListKind(*kind)) {
        error = control ? "control " + Id(id) + " has no rows" : "no control " + Id(id);
        return false;
    }
    rows = ListRowCount(control, *kind);
    return true;
}

bool Win32UiBackend::Row(WindowId window, int id, int row, std::string& joined, std::string& error) {
    int rows = 0;
    // RowCount checks the window and the control and sets the bound, so `row` is in range from
    // here on.
    if (!RowCount(window, id, rows, error)) return false;
    if (row < 0 || row >= rows) {
        error = "control " + Id(id) + " has no row " + Id(row);
        return false;
    }
    HWND control = ::GetDlgItem(WindowOf(window, error), id);
    const auto kind = ControlKindOf(control);
    // A tree's row is its row-th top-level item, given as text only, not as a path.
    if (kind == ControlKind::kTreeView) {
        HTREEITEM item = win32::TreeNext(control, TVGN_ROOT, nullptr);
        for (int i = 0; item != nullptr && i < row; ++i) item = win32::TreeNext(control, TVGN_NEXT, item);
        joined = item ? win32::TreeItemText(control, item) : std::string();
        return true;
    }
    // RowCount succeeded, and the control is not a tree, so it has a list kind and `*kind` is set.
    joined = ListRow(control, *kind, row);
    return true;
}

// A message box that does not answer its text request still succeeds, with empty text.
bool Win32UiBackend::MessageText(WindowId window, std::string& text, std::string& error) {
    HWND handle = WindowOf(window, error);
    if (handle == nullptr) return false;
    if (!win32::IsMessageBoxWindow(handle)) {
        error = "the window is not a message box";
        return false;
    }
    text = win32::SentText(::GetDlgItem(handle, kMessageTextId)).value_or(std::string());
    return true;
}

// A window that cannot be found gives an empty dump, and its error is dropped. Only direct
// children are listed, in window order. Menu bar items come next, then those of an open context
// menu.
std::string Win32UiBackend::Dump(WindowId window) {
    std::string error;
    HWND handle = WindowOf(window, error);
    if (handle == nullptr) return {};
    if (win32::IsMessageBoxWindow(handle)) return MessageBoxDump(handle);
    std::string out;
    for (HWND child = ::GetWindow(handle, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        out += ControlLine(child) + '\n';
    }
    if (HMENU bar = ::GetMenu(handle)) MenuLines(bar, "menu-item", out, 0);
    if (HMENU context = win32::OpenContextMenu(handle)) MenuLines(context, "context-item", out, 0);
    return out;
}

}  // namespace xlhost::ui
