// Excel's callbacks on Windows: Excel4v from XLCall32.dll (found by name at run time, so the add-in does
// not import the DLL), MdCallBack12 from the host process's main module.
#include <windows.h>

#include <cstdint>

#include "platform/excel_binding.h"

namespace platform {
namespace {

struct FourArgCall {
    std::uintptr_t args[4];  // pushed last to first, so args[0] is the first parameter
    void* proc;
};

// Calls proc with four 32-bit arguments and puts the stack pointer back from a saved copy afterwards,
// so a callee that pops its arguments (stdcall) and one that leaves them (cdecl) both return cleanly.
// ESI is preserved by the callee under either convention.
__attribute__((noinline)) int CallFourArgBalanced(const FourArgCall* call) {
#if defined(__i386__)
    int result;
    __asm__ volatile(
        "movl %%esp, %%esi\n\t"
        "pushl 12(%1)\n\t"
        "pushl 8(%1)\n\t"
        "pushl 4(%1)\n\t"
        "pushl 0(%1)\n\t"
        "call *16(%1)\n\t"
        "movl %%esi, %%esp\n\t"
        : "=a"(result)
        : "D"(call)
        : "esi", "ecx", "edx", "memory", "cc");
    return result;
#else
    using Proc = int(__stdcall*)(std::uintptr_t, std::uintptr_t, std::uintptr_t, std::uintptr_t);
    return reinterpret_cast<Proc>(call->proc)(call->args[0], call->args[1], call->args[2], call->args[3]);
#endif
}

}  // namespace

xl::Excel4vProc FindExcel4v() {
    HMODULE module = GetModuleHandleA("XLCall32.dll");
    if (!module) module = LoadLibraryA("XLCall32.dll");
    if (!module) return nullptr;
    return reinterpret_cast<xl::Excel4vProc>(reinterpret_cast<void*>(GetProcAddress(module, "Excel4v")));
}

xl::MdCallBack12Proc FindMdCallBack12() {
    HMODULE main = GetModuleHandleA(nullptr);
    if (!main) return nullptr;
    return reinterpret_cast<xl::MdCallBack12Proc>(reinterpret_cast<void*>(GetProcAddress(main, "MdCallBack12")));
}

int CallExcel4v(xl::Excel4vProc proc, int xlfn, xl::XLOPER* result, int count, xl::XLOPER** opers) {
    const FourArgCall call{{static_cast<std::uintptr_t>(xlfn), reinterpret_cast<std::uintptr_t>(result),
                            static_cast<std::uintptr_t>(count), reinterpret_cast<std::uintptr_t>(opers)},
                           reinterpret_cast<void*>(proc)};
    return CallFourArgBalanced(&call);
}

int CallMdCallBack12(xl::MdCallBack12Proc proc, int xlfn, int count, xl::XLOPER12** opers, xl::XLOPER12* result) {
    const FourArgCall call{{static_cast<std::uintptr_t>(xlfn), static_cast<std::uintptr_t>(count),
                            reinterpret_cast<std::uintptr_t>(opers), reinterpret_cast<std::uintptr_t>(result)},
                           reinterpret_cast<void*>(proc)};
    return CallFourArgBalanced(&call);
}

}  // namespace platform
