// Stand-in for Excel's XLCall32.dll: add-ins find Excel4v and Excel4 here. Both forward to the host
// executable's own export "Excel4v".
#include <windows.h>

#include <cstdarg>

#include "xl/xl_api.h"

namespace {

constexpr int kMaxArgs = 255;

xl::Excel4vProc HostExcel4v() {
    static const auto proc = reinterpret_cast<xl::Excel4vProc>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(nullptr), "Excel4v")));
    return proc;
}

}  // namespace

extern "C" int __stdcall Excel4v(int xlfn, xl::XLOPER* result, int count, xl::XLOPER** opers) {
    const auto forward = HostExcel4v();
    return forward ? forward(xlfn, result, count, opers) : xl::xlretFailed;
}

extern "C" int __cdecl Excel4(int xlfn, xl::XLOPER* result, int count, ...) {
    if (count < 0 || count > kMaxArgs) return xl::xlretInvCount;
    xl::XLOPER* opers[kMaxArgs];
    va_list list;
    va_start(list, count);
    for (int i = 0; i < count; ++i) opers[i] = va_arg(list, xl::XLOPER*);
    va_end(list);
    return Excel4v(xlfn, result, count, opers);
}
