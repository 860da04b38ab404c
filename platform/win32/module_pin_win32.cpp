#include <windows.h>

#include <atomic>

#include "platform/module_pin.h"

namespace platform {

bool PinThisModule() {
    static std::atomic<bool> pinned{false};
    if (pinned.load()) return true;
    HMODULE module = nullptr;
    // The module that holds this function, pinned: FreeLibrary no longer unloads it until the process ends.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                            reinterpret_cast<LPCWSTR>(&PinThisModule), &module)) {
        return false;
    }
    pinned.store(true);
    return true;
}

}  // namespace platform
