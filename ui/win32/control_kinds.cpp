/*
 * Maps a dialog child window to a resources::ControlKind. The window's class name is compared
 * case-insensitively against the classes the scripts use; Button and Static are then split further
 * by their style bits. A push button counts as the default button only when its parent dialog
 * reports that button's id through DM_GETDEFID.
 */
#include "ui/win32/control_kinds.h"

#include <commctrl.h>

#include <array>

namespace ui::win32 {
namespace {

using resources::ControlKind;

bool SameClass(const std::string& name, const char* wanted) { return ::lstrcmpiA(name.c_str(), wanted) == 0; }

bool IsDefaultButton(HWND button) {
    HWND dialog = ::GetParent(button);
    DWORD_PTR answer = 0;
    // A timed send with SMTO_ABORTIFHUNG lets a hung dialog, or a call from another thread, fail
    // after at most 2 s. A missing parent or a failed send counts as not default.
    if (dialog == nullptr ||
        ::SendMessageTimeoutA(dialog, DM_GETDEFID, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer) == 0) {
        return false;
    }
    // The answer carries DC_HASDEFID in its high word and the default id in its low word, which is
    // compared with the button's id cut to a WORD.
    return HIWORD(answer) == DC_HASDEFID && LOWORD(answer) == static_cast<WORD>(::GetDlgCtrlID(button));
}

ControlKind ButtonKind(HWND button) {
    const LONG style = ::GetWindowLongA(button, GWL_STYLE);
    // Button types outside the check, radio and group-box cases, including owner-drawn ones,
    // become a push button or the default button.
    switch (style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE: return ControlKind::kCheckBox;
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: return ControlKind::kRadioButton;
        case BS_GROUPBOX: return ControlKind::kGroupBox;
        default: return IsDefaultButton(button) ? ControlKind::kDefaultButton : ControlKind::kPushButton;
    }
}

ControlKind StaticKind(HWND label) {
    // Icon, bitmap and enhanced-metafile statics are pictures; every other static style is a
    // label.
    switch (::GetWindowLongA(label, GWL_STYLE) & SS_TYPEMASK) {
        case SS_ICON:
        case SS_BITMAP:
        case SS_ENHMETAFILE: return ControlKind::kPicture;
        default: return ControlKind::kLabel;
    }
}

}  // namespace

std::string ClassNameOf(HWND window) {
    std::array<char, 64> name{};
    // The 64-char buffer cuts off longer class names. A failed call gives length 0, so the result
    // is an empty string, which ControlKindOf maps to nullopt.
    const int length = ::GetClassNameA(window, name.data(), static_cast<int>(name.size()));
    return std::string(name.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::optional<ControlKind> ControlKindOf(HWND control) {
    const std::string name = ClassNameOf(control);
    if (SameClass(name, "Button")) return ButtonKind(control);
    if (SameClass(name, "Static")) return StaticKind(control);
    if (SameClass(name, "Edit")) return ControlKind::kEdit;
    if (SameClass(name, "ListBox")) return ControlKind::kListBox;
    if (SameClass(name, "ComboBox")) return ControlKind::kComboBox;
    if (SameClass(name, WC_LISTVIEWA)) return ControlKind::kListView;
    if (SameClass(name, WC_TREEVIEWA)) return ControlKind::kTreeView;
    if (SameClass(name, PROGRESS_CLASSA)) return ControlKind::kProgress;
    if (SameClass(name, UPDOWN_CLASSA)) return ControlKind::kUpDown;
    // Any class not listed here, including an empty name, gives nullopt.
    return std::nullopt;
}

bool IsListKind(ControlKind kind) {
    // A combo box counts as a list kind here.
    return kind == ControlKind::kListBox || kind == ControlKind::kComboBox || kind == ControlKind::kListView;
}

bool IsToggleKind(ControlKind kind) { return kind == ControlKind::kCheckBox || kind == ControlKind::kRadioButton; }

}  // namespace ui::win32
