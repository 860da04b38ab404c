// DialogModel::Dump: the text form of a headless window's controls (format in headless_model.h).
#include <string>

#include "ui/dump_format.h"
#include "ui/headless/headless_model.h"

namespace ui::headless {
namespace {

using resources::ControlKind;

// Joins a row's column texts with "|" and no separator at either end: {"a", "b", "c"} gives
// "a|b|c", and no cells give "".
std::string JoinCells(const std::vector<std::string>& cells) {
    std::string out;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) out += '|';
        out += cells[i];
    }
    return out;
}

// The tree's items depth first: children in the order added, under their parents.
void AppendTreeRows(const HeadlessControl& tree, TreeItem parent, std::string& out, bool& first, int depth) {
    // Deeper nested calls write nothing, which bounds the recursion on a deeply nested tree.
    if (depth > 64) return;
    for (TreeItem child : DialogModel::TreeChildren(tree, parent)) {
        // `first` is shared by every level of the recursion, so only the tree's first row gets the
        // lone space: "rows: a | a/b | c".
        out += first ? " " : " | ";
        first = false;
        // Each row is the item's whole path from the root, not its own text alone.
        out += DialogModel::TreePath(tree, child);
        AppendTreeRows(tree, child, out, first, depth + 1);
    }
}

std::string ControlLine(const HeadlessControl& c) {
    std::string line = std::to_string(c.id) + '\t' + DumpKindWord(c.kind) + '\t' + QuoteDumpText(c.text) + '\t';
    line += c.enabled ? "enabled" : "disabled";
    line += c.visible ? " visible" : " hidden";
    if (c.IsToggle()) line += c.checked ? " checked" : " unchecked";
    if (c.IsList()) {
        const std::vector<int> selected = DialogModel::SelectedRows(c);
        // The selected= word appears only when some row is selected: rows {0, 2} give "
        // selected=0,2".
        if (!selected.empty()) {
            line += " selected=";
            for (std::size_t i = 0; i < selected.size(); ++i) {
                if (i > 0) line += ',';
                line += std::to_string(selected[i]);
            }
        }
    }
    if (c.IsTree() && c.selectedTreeItem != kTreeRoot) line += " selected=" + DialogModel::TreePath(c, c.selectedTreeItem);
    if (c.kind == ControlKind::kProgress) {
        line += " position=" + std::to_string(c.position) + " range=" + std::to_string(c.low) + ".." +
                std::to_string(c.high);
    }
    // Lists and trees always get the rows field, so one with no rows still ends its line with
    // "rows:".
    if (c.IsList()) {
        line += "\trows:";
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            line += i > 0 ? " | " : " ";
            line += JoinCells(c.rows[i].cells);
        }
    } else if (c.IsTree()) {
        line += "\trows:";
        bool first = true;
        AppendTreeRows(c, kTreeRoot, line, first, 0);
    }
    return line;
}

// Menu items get no visible or hidden word, and always a checked or unchecked word.
std::string MenuLine(const HeadlessMenuItem& item, const char* kind) {
    return std::to_string(item.command) + '\t' + kind + '\t' + QuoteDumpText(item.text) + '\t' +
           (item.enabled ? "enabled" : "disabled") + (item.checked ? " checked" : " unchecked");
}

}  // namespace

std::string DialogModel::Dump() const {
    std::string out;
    // Controls come first in template order, then the menu bar, then the context menu only while
    // one is open. Every line, the last included, ends with a newline.
    for (const HeadlessControl& c : controls_) out += ControlLine(c) + '\n';
    for (const HeadlessMenuItem& item : menuBar_) out += MenuLine(item, "menu-item") + '\n';
    if (contextMenu_) {
        for (const HeadlessMenuItem& item : *contextMenu_) out += MenuLine(item, "context-item") + '\n';
    }
    return out;
}

}  // namespace ui::headless
