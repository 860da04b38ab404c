// The in-memory controls and menus of one headless window: made from a dialog's template (or from a message
// box's text and buttons), changed by the view on the dialog's thread and by driver actions, read by the
// driver. Plain data with no lock of its own: its window (headless_window.h) guards it.
//
// Dump format (the headless driver's "dump" read; the Win32 driver backend writes the same), one line per
// control in template order, then one per menu item:
//
//     ID<TAB>KIND<TAB>"TEXT"<TAB>STATE[<TAB>rows: ROW | ROW ...]
//
//   ID     the control id (-1 for labels nobody addresses); a menu item's command
//   KIND   button, default-button, check-box, radio-button, group-box, label, edit, list-box, combo-box,
//          list-view, tree-view, progress, up-down, picture; menu-item (the menu bar), context-item (the
//          open context menu)
//   TEXT   the control's text, inner quotes doubled, a line break as \n
//   STATE  space-separated words: enabled|disabled visible|hidden (menu items: enabled|disabled only); then
//          checked|unchecked for check boxes, radio buttons and menu items; selected=I,J (0-based rows) for
//          lists with a selection; selected=PATH for a tree with a selection; position=P range=L..H for
//          progress bars
//   rows   lists, list views and combo boxes: each row's column texts joined by "|"; tree views: every item
//          added so far as its path "parent/child", depth first. The field is there for these kinds only,
//          as "rows:" alone when there are none.
//
// A message box dumps its text as control 65535 (label), then its buttons (1 OK, 2 Cancel, 6 Yes, 7 No).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "resources/dialog_templates.h"
#include "ui/dialog_view.h"

namespace ui::headless {

inline constexpr int kMessageTextId = 65535;

struct HeadlessRow {
    std::vector<std::string> cells;
    std::intptr_t data = 0;
    bool selected = false;
};

struct HeadlessTreeItem {
    TreeItem handle = kTreeRoot;
    TreeItem parent = kTreeRoot;
    std::string text;
    std::intptr_t data = 0;
    bool hasChildren = false;
    bool expanded = false;
};

struct HeadlessControl {
    int id = 0;
    resources::ControlKind kind = resources::ControlKind::kLabel;
    std::string text;
    bool enabled = true;
    bool visible = true;
    bool checked = false;
    bool multiSelect = false;
    std::vector<ListColumn> columns;
    std::vector<HeadlessRow> rows;
    std::vector<HeadlessTreeItem> tree;  // in the order added
    TreeItem selectedTreeItem = kTreeRoot;
    int low = 0, high = 100, position = 0;

    bool IsList() const;        // list box, combo box or list view
    bool IsTree() const { return kind == resources::ControlKind::kTreeView; }
    bool IsButton() const;      // push, default, check or radio button
    bool IsToggle() const;      // check box or radio button
};

struct HeadlessMenuItem {
    int command = 0;
    std::string text;
    bool enabled = true;
    bool checked = false;
};

class DialogModel {
public:
    DialogModel() = default;
    // menu: the dialog's menu bar (may be null).
    DialogModel(const resources::DialogTemplate& dialog, const resources::MenuTemplate* menu);
    // A message box: its text and its buttons.
    static DialogModel ForMessage(std::string_view text, MessageButtons buttons);

    HeadlessControl* Find(int id);
    const HeadlessControl* Find(int id) const;
    const std::vector<HeadlessControl>& Controls() const { return controls_; }

    // Rows of a list: the 0-based index of the row whose first column is `text`, -1 when none.
    static int FindRow(const HeadlessControl& list, std::string_view text);
    static std::vector<int> SelectedRows(const HeadlessControl& list);
    // Selects exactly `row` (-1: nothing); answers whether the selection changed.
    static bool SelectOnly(HeadlessControl& list, int row);

    // Tree items.
    TreeItem AddTreeItem(HeadlessControl& tree, TreeItem parent, std::string_view text, std::intptr_t data,
                         bool hasChildren);
    static HeadlessTreeItem* FindTreeItem(HeadlessControl& tree, TreeItem item);
    static const HeadlessTreeItem* FindTreeItem(const HeadlessControl& tree, TreeItem item);
    static std::vector<TreeItem> TreeChildren(const HeadlessControl& tree, TreeItem parent);
    static TreeItem FindTreeChild(const HeadlessControl& tree, TreeItem parent, std::string_view text);
    static std::string TreePath(const HeadlessControl& tree, TreeItem item);
    static void RemoveTreeItems(HeadlessControl& tree);

    // Menus: the menu bar, and the context menu open (pop-up `popup` of menu `menuId`) until a command is
    // chosen or it is dismissed. Changes to a command apply to both, and to context menus opened later.
    bool HasMenuBar() const { return !menuBar_.empty(); }
    bool OpenContextMenu(int menuId, int popup);
    void CloseContextMenu() { contextMenu_.reset(); }
    bool HasContextMenu() const { return contextMenu_.has_value(); }
    // The item of `command` in the open context menu if one is open, else in the menu bar.
    const HeadlessMenuItem* ActiveMenuItem(int command) const;
    void EnableMenuItem(int command, bool enabled);
    void CheckMenuItem(int command, bool checked);
    void SetMenuItemText(int command, std::string_view text);

    std::string Dump() const;

private:
    struct MenuChange {
        int command = 0;
        std::optional<bool> enabled;
        std::optional<bool> checked;
        std::optional<std::string> text;
    };
    void ApplyChanges(std::vector<HeadlessMenuItem>& items) const;
    MenuChange& ChangeOf(int command);

    std::vector<HeadlessControl> controls_;
    std::vector<HeadlessMenuItem> menuBar_;
    std::optional<std::vector<HeadlessMenuItem>> contextMenu_;
    std::vector<MenuChange> menuChanges_;
    TreeItem nextTreeItem_ = 1;
};

}  // namespace ui::headless
