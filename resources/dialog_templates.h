// The dialogs and menus of the add-in as tables, made at build time from the dialog scripts in dialogs/*.rc
// (tools: rc_templates.py). The Windows build shows the compiled resources themselves; the headless view builds
// its in-memory controls from these tables, so both builds know the same ids, kinds, texts and initial states.
#pragma once

#include <span>

namespace resources {

enum class ControlKind {
    kPushButton,
    kDefaultButton,
    kCheckBox,
    kRadioButton,
    kGroupBox,
    kLabel,
    kEdit,
    kListBox,
    kComboBox,
    kListView,
    kTreeView,
    kProgress,
    kUpDown,
    kPicture,
};

struct ControlTemplate {
    int id;  // -1 for labels nobody addresses
    ControlKind kind;
    const char* text;
    bool disabled;  // WS_DISABLED
    bool hidden;    // NOT WS_VISIBLE
    bool multiSelect;  // list views without LVS_SINGLESEL, list boxes with LBS_MULTIPLESEL / LBS_EXTENDEDSEL
    int x, y, width, height;  // dialog units
};

struct DialogTemplate {
    int id;
    const char* caption;
    int menuId;  // 0: no menu bar
    int width, height;
    std::span<const ControlTemplate> controls;
};

struct MenuItemTemplate {
    int depth;    // 0: top-level item or pop-up of the menu bar
    bool popup;   // opens the items of depth + 1 that follow it
    bool separator;
    bool grayed;
    int command;  // 0 for pop-ups and separators
    const char* text;
};

struct MenuTemplate {
    int id;
    std::span<const MenuItemTemplate> items;
};

// nullptr when the add-in has no such dialog or menu.
const DialogTemplate* FindDialogTemplate(int id);
const MenuTemplate* FindMenuTemplate(int id);

}  // namespace resources
