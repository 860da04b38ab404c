/*
 * Turns dialog control kinds and texts into the words and quoted strings of a text dump of a
 * dialog.
 */
#include "ui/dump_format.h"

namespace ui {

const char* DumpKindWord(resources::ControlKind kind) {
    using resources::ControlKind;
    switch (kind) {
        case ControlKind::kPushButton: return "button";
        case ControlKind::kDefaultButton: return "default-button";
        case ControlKind::kCheckBox: return "check-box";
        case ControlKind::kRadioButton: return "radio-button";
        case ControlKind::kGroupBox: return "group-box";
        case ControlKind::kLabel: return "label";
        case ControlKind::kEdit: return "edit";
        case ControlKind::kListBox: return "list-box";
        case ControlKind::kComboBox: return "combo-box";
        case ControlKind::kListView: return "list-view";
        case ControlKind::kTreeView: return "tree-view";
        case ControlKind::kProgress: return "progress";
        case ControlKind::kUpDown: return "up-down";
        case ControlKind::kPicture: return "picture";
    }
    // Reached only by a value outside the listed enumerators.
    return "control";
}

// Wraps text in double quotes, doubles any inner quote, writes a newline as \n and drops carriage
// returns. For example, a"b followed by CR LF becomes "a""b\n".
std::string QuoteDumpText(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        if (ch == '"') {
            out += "\"\"";
        } else if (ch == '\n') {
            out += "\\n";
        } else if (ch != '\r') {
            out += ch;
        }
    }
    out += '"';
    return out;
}

}  // namespace ui
