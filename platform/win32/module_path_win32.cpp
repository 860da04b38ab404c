#include <windows.h>

#include <string>

#include "platform/module_path.h"

namespace platform {

std::string ThisAddinPath() {
    HMODULE module = nullptr;
    // The module that holds this function, without touching its reference count.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&ThisAddinPath), &module) ||
        module == nullptr || module == GetModuleHandleA(nullptr)) {
        return {};
    }
    char path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    return std::string(path, n);
}

}  // namespace platform
