// --ui scripts: one verb a line, worked against the add-in's windows while a command or formulas run.
//
//   wait "Caption"              the newest window with that caption (a trailing * matches a prefix) becomes current
//   click ID                    press a button
//   type ID "text"              replace an edit's text as typing would
//   check ID 0|1                set a check box as a click would
//   select ID N|"text"          select a row by 0-based index or first-column text (tree rows "parent/child")
//   dblclick ID N|"text"        double-click a row
//   rclick ID N|"text"          right-click a row (opens its context menu)
//   menu CMD                    choose a command of the current window's menu bar or open context menu
//   expect ID "text"            the control's text equals
//   expect-state ID WORD        enabled, disabled, visible, hidden, checked or unchecked
//   expect-rows ID N            the number of rows (top-level items of a tree)
//   expect-row ID N "a|b|c"     row N's column texts joined by "|"
//   message "text"              the current window is a message box with this text
//   answer OK|Cancel|Yes|No     press that button of the current message box
//   shot FILE.png               a picture of the current window (the headless build writes its dump to FILE.txt)
//   dump                        print every control of the current window
//   close                       close the current window as its close box would
//
// Texts are in double quotes with inner quotes doubled; \n in a text is a line break and \\ a backslash. Blank
// lines and lines starting with # are skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/xlhost/ui/ui_backend.h"

namespace xlhost::ui {

enum class Verb {
    kWait, kClick, kType, kCheck, kSelect, kDoubleClick, kRightClick, kMenu, kExpect, kExpectState, kExpectRows,
    kExpectRow, kMessage, kAnswer, kShot, kDump, kClose,
};

struct Step {
    int line = 0;
    Verb verb = Verb::kWait;
    std::string word;   // the verb as written
    int id = 0;         // control id or menu command
    int number = 0;     // check's 0|1, expect-rows' N, expect-row's N
    std::string text;   // caption, text, state word, button, file
    RowRef row;         // select, dblclick, rclick
};

struct Script {
    std::vector<Step> steps;
};

// Reads a whole script; false with "line N: reason" in error at the first line not understood.
bool ParseScript(std::string_view text, Script& script, std::string& error);

}  // namespace xlhost::ui
