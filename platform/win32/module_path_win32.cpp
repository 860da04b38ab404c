#include <windows.h>

#include <string>

#include "platform/module_path.h"

namespace platform {

std::string FindLoadedAddinPath(std::string_view baseName) {
    const std::string fileName = std::string(baseName) + ".xll";
    HMODULE module = GetModuleHandleA(fileName.c_str());
    if (!module) return {};
    char path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(module, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    return std::string(path, n);
}

}  // namespace platform
