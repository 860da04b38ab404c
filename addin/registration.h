// Registering the add-in's commands, menu and worksheet functions with Excel, and removing the menu.
// Main thread only; results of REGISTER and ADD.MENU are not checked (a row that fails does not stop
// the others).
#pragma once

#include "xl/xl_api.h"

namespace addin {

// The menu lives on the worksheet menu bar, before "Help". Its presence is tested, and it is removed,
// on the same bar, so a second open while Excel stays running does not add a second menu.
inline constexpr int kMenuBar = 10;

// Asks Excel for the add-in's own file name (xlGetName) and keeps it as the module text of every
// registration; returns it (an empty text when Excel does not answer).
xl::XLOPER* LoadModuleText();

void RegisterCommands(xl::XLOPER* moduleText);
// Adds the "Veltrana" menu unless GET.BAR finds it already there.
void AddVeltranaMenu();
void RegisterFunctions(xl::XLOPER* moduleText);
// Deletes the "Veltrana" menu when GET.BAR finds it.
void RemoveVeltranaMenu();
// Deletes the Excel name of every command and function RegisterCommands and RegisterFunctions
// registered (SET.NAME without a value), so that none stays in the function wizard once the add-in
// is removed.
void DeleteRegisteredNames();

}  // namespace addin
