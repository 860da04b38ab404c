/*
 * Gives the host executable's file name without its directory or extension, for example
 * "C:\Tools\app.exe" becomes "app". An unreadable or possibly truncated path gives an empty
 * string.
 */
#include <windows.h>

#include <string>

#include "platform/process_name.h"

namespace platform {

std::string HostProcessName() {
    char path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return {};
    std::string name(path, n);
    const std::size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

}  // namespace platform
