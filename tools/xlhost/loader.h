// Loading the add-in module and finding its exports: dlopen/dlsym on Linux, LoadLibrary/GetProcAddress
// on Windows.
#pragma once

#include <memory>
#include <string>

namespace xlhost {

class AddinModule {
public:
    // Loads the module at path (as given: relative paths resolve the platform's way). Nothing on
    // failure, with the reason in error.
    static std::unique_ptr<AddinModule> Load(const std::string& path, std::string& error);

    // The module stays loaded until Unload (or the process ends).
    ~AddinModule() = default;

    // Drops the host's hold on the module (FreeLibrary, dlclose), once. A module that pinned itself
    // stays mapped; otherwise its code is gone and no export may be called afterwards.
    void Unload();
    bool Loaded() const { return handle_ != nullptr; }

    void* Symbol(const char* name) const;
    const std::string& Path() const { return path_; }

private:
    AddinModule(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}

    void* handle_;
    std::string path_;
};

}  // namespace xlhost
