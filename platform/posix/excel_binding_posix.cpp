// On the Linux workbench the host program exports Excel4v and MdCallBack12 from its executable.
#include <dlfcn.h>

#include "platform/excel_binding.h"

namespace platform {

xl::Excel4vProc FindExcel4v() { return reinterpret_cast<xl::Excel4vProc>(::dlsym(RTLD_DEFAULT, "Excel4v")); }

xl::MdCallBack12Proc FindMdCallBack12() {
    return reinterpret_cast<xl::MdCallBack12Proc>(::dlsym(RTLD_DEFAULT, "MdCallBack12"));
}

int CallExcel4v(xl::Excel4vProc proc, int xlfn, xl::XLOPER* result, int count, xl::XLOPER** opers) {
    return proc(xlfn, result, count, opers);
}

int CallMdCallBack12(xl::MdCallBack12Proc proc, int xlfn, int count, xl::XLOPER12** opers, xl::XLOPER12* result) {
    return proc(xlfn, count, opers, result);
}

}  // namespace platform
