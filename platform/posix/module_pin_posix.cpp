#include <dlfcn.h>

#include <atomic>

#include "platform/module_pin.h"

namespace platform {

bool PinThisModule() {
    static std::atomic<bool> pinned{false};
    if (pinned.load()) return true;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&PinThisModule), &info) == 0 || info.dli_fname == nullptr) return false;
    // A second reference with RTLD_NODELETE: the object is never unmapped, whatever dlclose calls follow.
    // RTLD_NOLOAD only finds the object already loaded, it never loads a second copy.
    void* handle = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    if (handle == nullptr) return false;
    pinned.store(true);
    return true;  // the handle is kept on purpose: the reference lives as long as the process
}

}  // namespace platform
