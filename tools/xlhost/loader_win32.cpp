/*
 * Loads the add-in on Windows. The UTF-8 path is widened for LoadLibraryExW, with a plain
 * LoadLibraryW as a fallback, and exports are found with GetProcAddress. Unload frees the handle
 * once and clears it, so Symbol then returns null.
 */
#include <windows.h>

#include <string>

#include "tools/xlhost/loader.h"

namespace xlhost {

std::unique_ptr<AddinModule> AddinModule::Load(const std::string& path, std::string& error) {
    // The add-in's own imports (and its run-time look-up of XLCall32.dll) resolve next to it first.
    const int chars = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
    // If the conversion fails, the buffer holds only a terminator, so c_str() still points at
    // valid storage.
    std::wstring wide(chars > 0 ? static_cast<std::size_t>(chars) : 1, L'\0');
    if (chars > 0) MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, wide.data(), chars);
    HMODULE handle = LoadLibraryExW(wide.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (handle == nullptr) handle = LoadLibraryW(wide.c_str());
    if (handle == nullptr) {
        // GetLastError is read before anything else can overwrite the failing load's code.
        error = "LoadLibrary failed with error " + std::to_string(GetLastError());
        return nullptr;
    }
    return std::unique_ptr<AddinModule>(new AddinModule(handle, path));
}

void AddinModule::Unload() {
    if (handle_ == nullptr) return;
    FreeLibrary(static_cast<HMODULE>(handle_));
    handle_ = nullptr;
}

void* AddinModule::Symbol(const char* name) const {
    if (handle_ == nullptr) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace xlhost
