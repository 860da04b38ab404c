// Excel's main window, the owner of the add-in's dialogs and message boxes.
#pragma once

#include <windows.h>

namespace ui::win32 {

// Asks Excel (xlGetHwnd). 32-bit Excel answers only the low 16 bits of the handle through the old-style call,
// so the window is the top-level window of this process whose handle ends in them (Excel's main window class
// preferred). Null when Excel names no window of this process: the dialogs then have no owner.
HWND ExcelMainWindow();

}  // namespace ui::win32
