// What the add-in registers with Excel when it opens: its commands, its menu and its worksheet functions.
#pragma once

#include <array>
#include <span>

#include "addin/version.h"

namespace addin {

// A macro-sheet command: type text "A", function text = procedure, empty argument text, macro type "2",
// shortcut text "l".
struct CommandRow {
    const char* procedure;
    const char* category;
};

// One row of the menu: name, command, shortcut (empty), status-bar text, help (empty).
struct MenuRow {
    const char* name;
    const char* command;
    const char* statusText;
};

// A worksheet function: macro type "1", shortcut text "Text", empty help topic.
struct FunctionRow {
    const char* procedure;
    const char* typeText;
    const char* excelName;
    const char* argumentText;
    const char* functionHelp;
    const char* category;
    std::span<const char* const> argumentHelp;
};

inline constexpr const char* kMenuName = "Veltrana";
inline constexpr const char* kAddInName = VELTRANA_ADDIN_NAME;

std::span<const CommandRow> CommandTable();
std::span<const MenuRow> MenuTable();
std::span<const FunctionRow> FunctionTable();

}  // namespace addin
