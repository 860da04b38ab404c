/*
 * Finds Excel's main window by asking Excel for a window handle through xlGetHwnd. It then walks
 * every top-level window for one in this process whose handle's low 16 bits match that answer.
 */
#include "ui/win32/excel_window.h"

#include "ui/win32/control_kinds.h"
#include "xl/excel_call.h"
#include "xl/xl_api.h"

namespace ui::win32 {
namespace {

struct Search {
    WORD lowWord = 0;
    HWND found = nullptr;
};

BOOL CALLBACK MatchLowWord(HWND window, LPARAM context) {
    auto& search = *reinterpret_cast<Search*>(context);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process != ::GetCurrentProcessId() || LOWORD(reinterpret_cast<UINT_PTR>(window)) != search.lowWord) return TRUE;
    // The first match is kept, but a later match of class XLMAIN replaces it, so the main window
    // wins over any other window that shares the low bits.
    if (search.found == nullptr || ClassNameOf(window) == "XLMAIN") search.found = window;
    return TRUE;
}

}  // namespace

HWND ExcelMainWindow() {
    xl::XLOPER answer{};
    if (xl::XlCall4(xl::xlGetHwnd, &answer, {}) != xl::xlretSuccess || answer.xltype != xl::xltypeInt ||
        answer.val.w == 0) {
        return nullptr;
    }
    Search search;
    search.lowWord = static_cast<WORD>(answer.val.w);
    ::EnumWindows(&MatchLowWord, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace ui::win32
