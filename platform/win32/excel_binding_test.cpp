// Runs under Wine: calls through the balanced-call thunk into a callee that pops its arguments and one
// that leaves them, many times over, and checks arguments, results and the caller's stack.
#include <cstdio>

#include "platform/excel_binding.h"

namespace {

int __cdecl LeavesArguments(int xlfn, xl::XLOPER* result, int count, xl::XLOPER** opers) {
    return xlfn + count + (result ? 1000 : 0) + (opers ? 10000 : 0);
}

int __stdcall PopsArguments(int xlfn, xl::XLOPER* result, int count, xl::XLOPER** opers) {
    return xlfn + count + (result ? 1000 : 0) + (opers ? 10000 : 0);
}

int __stdcall PopsArguments12(int xlfn, int count, xl::XLOPER12** opers, xl::XLOPER12* result) {
    return xlfn * 2 + count + (result ? 1000 : 0) + (opers ? 10000 : 0);
}

}  // namespace

int main() {
    volatile int sentinel = 0x5eed;
    xl::XLOPER result{};
    xl::XLOPER* opers[1] = {&result};
    xl::XLOPER12 result12{};
    xl::XLOPER12* opers12[1] = {&result12};
    for (int i = 0; i < 1000; ++i) {
        const int a = platform::CallExcel4v(reinterpret_cast<xl::Excel4vProc>(&LeavesArguments), i, &result, 3, opers);
        const int b = platform::CallExcel4v(&PopsArguments, i, nullptr, 2, opers);
        const int c = platform::CallMdCallBack12(&PopsArguments12, i, 1, opers12, &result12);
        if (a != i + 3 + 11000 || b != i + 2 + 10000 || c != 2 * i + 1 + 11000 || sentinel != 0x5eed) {
            std::printf("call %d: %d %d %d sentinel %x\n", i, a, b, c, sentinel);
            return 1;
        }
    }
    std::printf("balanced calls ok\n");
    return 0;
}
