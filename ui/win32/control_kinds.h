// What a dialog's child window is, in the terms of the dialog scripts: a window class and style mapped back to
// resources::ControlKind. Used by the view to read notifications and by UI drivers to describe a dialog. Safe
// from any thread of the process.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "resources/dialog_templates.h"

namespace ui::win32 {

// The window's class name ("Button", "SysListView32").
std::string ClassNameOf(HWND window);

// Null for a window of a class the scripts do not use. A push button is the default button when its dialog
// names it so (DM_GETDEFID), which stays put while the focus moves the default look from button to button.
std::optional<resources::ControlKind> ControlKindOf(HWND control);

bool IsListKind(resources::ControlKind kind);  // list box, combo box or list view
bool IsToggleKind(resources::ControlKind kind);  // check box or radio button

}  // namespace ui::win32
