// Finding Excel's callbacks at run time. On Windows, Excel4v lives in XLCall32.dll and the version-12
// callback is the export "MdCallBack12" of the host process's main module. On Linux the host program
// exports both names from its executable.
#pragma once

#include "xl/xl_api.h"

namespace platform {

// The classic Excel4v entry point, or nullptr when the host offers none.
xl::Excel4vProc FindExcel4v();

// The host process's "MdCallBack12" export, or nullptr.
xl::MdCallBack12Proc FindMdCallBack12();

// Calls through the pointers above. Published declarations of these callbacks disagree on who pops the
// arguments, so on 32-bit Windows the call restores the stack pointer itself and works with either.
int CallExcel4v(xl::Excel4vProc proc, int xlfn, xl::XLOPER* result, int count, xl::XLOPER** opers);
int CallMdCallBack12(xl::MdCallBack12Proc proc, int xlfn, int count, xl::XLOPER12** opers, xl::XLOPER12* result);

}  // namespace platform
