/*
 * Holds a headless window's controls, copied from a dialog template or built as a message box's
 * label and buttons, plus its menu bar and any open context menu. List and tree helpers are static
 * and act on the HeadlessControl they are passed. The exception is AddTreeItem, which takes
 * handles from the model's own counter. Tree items are kept flat, each naming its parent handle,
 * so children, lookups and paths are found by linear scans. Menu edits are stored per command in
 * menuChanges_ and reapplied to the menu bar, to the open context menu, and to every context menu
 * opened later.
 */
#include "ui/headless/headless_model.h"

#include <algorithm>

namespace ui::headless {

using resources::ControlKind;

bool HeadlessControl::IsList() const {
    return kind == ControlKind::kListBox || kind == ControlKind::kComboBox || kind == ControlKind::kListView;
}

bool HeadlessControl::IsButton() const {
    // Check boxes and radio buttons count as buttons too, through IsToggle.
    return kind == ControlKind::kPushButton || kind == ControlKind::kDefaultButton || IsToggle();
}

bool HeadlessControl::IsToggle() const {
    return kind == ControlKind::kCheckBox || kind == ControlKind::kRadioButton;
}

namespace {

// The command items of a menu template from `first` on, down to the end of the pop-up they belong to.
std::vector<HeadlessMenuItem> CommandItems(std::span<const resources::MenuItemTemplate> items, std::size_t first,
                                           int depth) {
    std::vector<HeadlessMenuItem> out;
    // The walk stops at the first item shallower than `depth`, which ends the pop-up, but keeps
    // items of nested pop-ups below it. Pop-up headers, separators and command 0 add nothing, and
    // every item starts unchecked.
    for (std::size_t i = first; i < items.size() && items[i].depth >= depth; ++i) {
        const auto& item = items[i];
        if (item.popup || item.separator || item.command == 0) continue;
        out.push_back({item.command, item.text ? item.text : "", !item.grayed, false});
    }
    return out;
}

}  // namespace

DialogModel::DialogModel(const resources::DialogTemplate& dialog, const resources::MenuTemplate* menu) {
    controls_.reserve(dialog.controls.size());
    for (const auto& t : dialog.controls) {
        HeadlessControl c;
        c.id = t.id;
        c.kind = t.kind;
        c.text = t.text ? t.text : "";
        c.enabled = !t.disabled;
        c.visible = !t.hidden;
        c.multiSelect = t.multiSelect;
        // Lists, trees and progress bars show no text of their own ("List1" is the script's placeholder).
        if (c.IsList() || c.IsTree() || c.kind == ControlKind::kProgress) c.text.clear();
        controls_.push_back(std::move(c));
    }
    // With a floor of 0 the walk runs to the end of the template, so the bar holds the command
    // items of every pop-up in template order.
    if (menu != nullptr) menuBar_ = CommandItems(menu->items, 0, 0);
}

// The label takes kMessageTextId, and the buttons carry the ids their answers use (OK 1, Cancel 2,
// Yes 6, No 7). A `buttons` value outside the four cases gives a box with the label alone.
DialogModel DialogModel::ForMessage(std::string_view text, MessageButtons buttons) {
    DialogModel model;
    HeadlessControl label;
    label.id = kMessageTextId;
    label.kind = ControlKind::kLabel;
    label.text = std::string(text);
    model.controls_.push_back(std::move(label));
    auto button = [&model](int id, const char* caption) {
        HeadlessControl b;
        b.id = id;
        b.kind = ControlKind::kPushButton;
        b.text = caption;
        model.controls_.push_back(std::move(b));
    };
    switch (buttons) {
        case MessageButtons::kOk: button(1, "OK"); break;
        case MessageButtons::kOkCancel: button(1, "OK"); button(2, "Cancel"); break;
        case MessageButtons::kYesNo: button(6, "Yes"); button(7, "No"); break;
        case MessageButtons::kYesNoCancel: button(6, "Yes"); button(7, "No"); button(2, "Cancel"); break;
    }
    return model;
}

// A linear scan in which the first control with the id wins. A label's id may be shared, as with
// -1.
HeadlessControl* DialogModel::Find(int id) {
    auto it = std::find_if(controls_.begin(), controls_.end(), [id](const HeadlessControl& c) { return c.id == id; });
    return it == controls_.end() ? nullptr : &*it;
}

const HeadlessControl* DialogModel::Find(int id) const { return const_cast<DialogModel*>(this)->Find(id); }

// Only the first column is compared, exactly, and rows with no cells are skipped. For rows
// {"a","x"}, {"b"}, the text "b" gives 1.
int DialogModel::FindRow(const HeadlessControl& list, std::string_view text) {
    for (std::size_t i = 0; i < list.rows.size(); ++i) {
        const auto& cells = list.rows[i].cells;
        if (!cells.empty() && cells.front() == text) return static_cast<int>(i);
    }
    return -1;
}

std::vector<int> DialogModel::SelectedRows(const HeadlessControl& list) {
    std::vector<int> out;
    for (std::size_t i = 0; i < list.rows.size(); ++i) {
        if (list.rows[i].selected) out.push_back(static_cast<int>(i));
    }
    return out;
}

// A row that is -1 or out of range clears every row. Rows {0, 2} selected with row 2 gives true,
// because row 0 flips. multiSelect is not consulted.
bool DialogModel::SelectOnly(HeadlessControl& list, int row) {
    bool changed = false;
    for (std::size_t i = 0; i < list.rows.size(); ++i) {
        const bool want = static_cast<int>(i) == row;
        if (list.rows[i].selected != want) changed = true;
        list.rows[i].selected = want;
    }
    return changed;
}

TreeItem DialogModel::AddTreeItem(HeadlessControl& tree, TreeItem parent, std::string_view text, std::intptr_t data,
                                  bool hasChildren) {
    // A parent that is neither the root nor an item of this tree adds nothing and returns
    // kTreeRoot, which callers see as failure.
    if (parent != kTreeRoot && FindTreeItem(tree, parent) == nullptr) return kTreeRoot;
    HeadlessTreeItem item;
    // Handles come from one counter for the whole model, starting at 1. So no two items in any of
    // its trees share a handle, and RemoveTreeItems never lets one be reused.
    item.handle = nextTreeItem_++;
    item.parent = parent;
    item.text = std::string(text);
    item.data = data;
    item.hasChildren = hasChildren;
    tree.tree.push_back(std::move(item));
    return tree.tree.back().handle;
}

HeadlessTreeItem* DialogModel::FindTreeItem(HeadlessControl& tree, TreeItem item) {
    auto it = std::find_if(tree.tree.begin(), tree.tree.end(),
                           [item](const HeadlessTreeItem& t) { return t.handle == item; });
    return it == tree.tree.end() ? nullptr : &*it;
}

const HeadlessTreeItem* DialogModel::FindTreeItem(const HeadlessControl& tree, TreeItem item) {
    return FindTreeItem(const_cast<HeadlessControl&>(tree), item);
}

// Children come out in the order they were added, because `tree` keeps that order.
std::vector<TreeItem> DialogModel::TreeChildren(const HeadlessControl& tree, TreeItem parent) {
    std::vector<TreeItem> out;
    for (const auto& t : tree.tree) {
        if (t.parent == parent) out.push_back(t.handle);
    }
    return out;
}

TreeItem DialogModel::FindTreeChild(const HeadlessControl& tree, TreeItem parent, std::string_view text) {
    for (const auto& t : tree.tree) {
        if (t.parent == parent && t.text == text) return t.handle;
    }
    // kTreeRoot means no child of `parent` has that text. When several do, the earliest added
    // wins.
    return kTreeRoot;
}

// The path is built upward by prepending each ancestor. Item "c" under "b" under "a" gives
// "a/b/c". An unknown handle gives "", and an unknown ancestor ends the path early.
std::string DialogModel::TreePath(const HeadlessControl& tree, TreeItem item) {
    std::string path;
    // Each step goes to an item added earlier, so the walk ends.
    for (std::size_t guard = 0; item != kTreeRoot && guard <= tree.tree.size(); ++guard) {
        const HeadlessTreeItem* t = FindTreeItem(tree, item);
        if (t == nullptr) break;
        path = path.empty() ? t->text : t->text + "/" + path;
        item = t->parent;
    }
    return path;
}

void DialogModel::RemoveTreeItems(HeadlessControl& tree) {
    tree.tree.clear();
    // The selected handle no longer exists once the items are cleared, so the selection goes back
    // to the root, meaning none.
    tree.selectedTreeItem = kTreeRoot;
}

// `popup` counts top-level pop-ups only, from 0. Its commands are the items after it down to the
// next top-level item. A missing menu or a bad index returns false and leaves any open context
// menu as it was. Otherwise the new menu replaces the open one, with every recorded change
// applied.
bool DialogModel::OpenContextMenu(int menuId, int popup) {
    const resources::MenuTemplate* menu = resources::FindMenuTemplate(menuId);
    if (menu == nullptr || popup < 0) return false;
    int seen = -1;
    for (std::size_t i = 0; i < menu->items.size(); ++i) {
        const auto& item = menu->items[i];
        if (item.depth != 0 || !item.popup) continue;
        if (++seen == popup) {
            std::vector<HeadlessMenuItem> items = CommandItems(menu->items, i + 1, 1);
            ApplyChanges(items);
            contextMenu_ = std::move(items);
            return true;
        }
    }
    return false;
}

const HeadlessMenuItem* DialogModel::ActiveMenuItem(int command) const {
    // While a context menu is open, commands found only in the menu bar return null.
    const std::vector<HeadlessMenuItem>& items = contextMenu_ ? *contextMenu_ : menuBar_;
    auto it = std::find_if(items.begin(), items.end(), [command](const HeadlessMenuItem& m) { return m.command == command; });
    return it == items.end() ? nullptr : &*it;
}

// Each command keeps a single record, created empty on first use. The returned reference lasts
// only until another command's record is added.
DialogModel::MenuChange& DialogModel::ChangeOf(int command) {
    auto it = std::find_if(menuChanges_.begin(), menuChanges_.end(),
                           [command](const MenuChange& c) { return c.command == command; });
    if (it != menuChanges_.end()) return *it;
    menuChanges_.push_back({command, {}, {}, {}});
    return menuChanges_.back();
}

// Only fields a change has set are written, so the other fields keep their template values.
void DialogModel::ApplyChanges(std::vector<HeadlessMenuItem>& items) const {
    for (auto& item : items) {
        for (const auto& change : menuChanges_) {
            if (change.command != item.command) continue;
            if (change.enabled) item.enabled = *change.enabled;
            if (change.checked) item.checked = *change.checked;
            if (change.text) item.text = *change.text;
        }
    }
}

// A command in neither list is still recorded, and takes effect when a context menu holding it
// opens.
void DialogModel::EnableMenuItem(int command, bool enabled) {
    ChangeOf(command).enabled = enabled;
    ApplyChanges(menuBar_);
    if (contextMenu_) ApplyChanges(*contextMenu_);
}

void DialogModel::CheckMenuItem(int command, bool checked) {
    ChangeOf(command).checked = checked;
    ApplyChanges(menuBar_);
    if (contextMenu_) ApplyChanges(*contextMenu_);
}

void DialogModel::SetMenuItemText(int command, std::string_view text) {
    ChangeOf(command).text = std::string(text);
    ApplyChanges(menuBar_);
    if (contextMenu_) ApplyChanges(*contextMenu_);
}

}  // namespace ui::headless
