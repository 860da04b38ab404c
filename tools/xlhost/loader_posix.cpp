#include <dlfcn.h>

#include "tools/xlhost/loader.h"

namespace xlhost {

std::unique_ptr<AddinModule> AddinModule::Load(const std::string& path, std::string& error) {
    // A bare file name would make dlopen search the library path; the add-in is a file.
    std::string file = path;
    if (file.find('/') == std::string::npos) file = "./" + file;
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        error = reason ? reason : "dlopen failed";
        return nullptr;
    }
    return std::unique_ptr<AddinModule>(new AddinModule(handle, path));
}

void AddinModule::Unload() {
    if (handle_ == nullptr) return;
    dlclose(handle_);
    handle_ = nullptr;
}

void* AddinModule::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

}  // namespace xlhost
