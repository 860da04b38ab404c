/*
 * Builds an activation context from manifest resource 2 of the module that holds this code, once
 * per process, and lets callers activate it around window creation. ThisModule finds that module
 * from the address of one of its own functions. ScopedActivation activates the shared context that
 * Manifest() builds on first use. EnsureCommonControls loads comctl32 and registers its control
 * classes once, and must run while a ScopedActivation is alive so the manifest picks the library's
 * version.
 */
#include "ui/win32/module_context.h"

#include <commctrl.h>

#include <array>
#include <mutex>

namespace ui::win32 {
namespace {

// The manifest's context for the process's lifetime; released when the module unloads.
class ManifestContext {
public:
    ManifestContext() {
        std::array<char, MAX_PATH> path{};
        HMODULE module = ThisModule();
        // If the module path cannot be read, handle_ stays INVALID_HANDLE_VALUE. Valid() is then
        // false, and every ScopedActivation does nothing.
        if (::GetModuleFileNameA(module, path.data(), static_cast<DWORD>(path.size())) == 0) return;
        ACTCTXA request{};
        request.cbSize = sizeof request;
        request.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.lpSource = path.data();
        request.hModule = module;
        request.lpResourceName = MAKEINTRESOURCEA(2);
        handle_ = ::CreateActCtxA(&request);
    }
    ~ManifestContext() {
        if (Valid()) ::ReleaseActCtx(handle_);
    }
    ManifestContext(const ManifestContext&) = delete;
    ManifestContext& operator=(const ManifestContext&) = delete;

    // CreateActCtxA reports failure with INVALID_HANDLE_VALUE; a null handle is also treated as no
    // context.
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE Handle() const { return handle_; }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

const ManifestContext& Manifest() {
    // A function-local static is built once, on first use, with thread-safe initialisation. It is
    // destroyed at process exit, which releases the context.
    static const ManifestContext context;
    return context;
}

}  // namespace

HMODULE ThisModule() {
    HMODULE module = nullptr;
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCSTR>(&ThisModule), &module);
    return module;
}

ScopedActivation::ScopedActivation() {
    const ManifestContext& context = Manifest();
    if (context.Valid()) active_ = ::ActivateActCtx(context.Handle(), &cookie_) != FALSE;
}

ScopedActivation::~ScopedActivation() {
    if (active_) ::DeactivateActCtx(0, cookie_);
}

void EnsureCommonControls() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Loaded while the manifest's context is active, "comctl32.dll" is version 6; the module stays loaded
        // for the process's lifetime, as the classes it registers must.
        HMODULE comctl = ::LoadLibraryA("comctl32.dll");
        if (comctl == nullptr) return;
        using InitProc = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
        auto init = reinterpret_cast<InitProc>(reinterpret_cast<void*>(::GetProcAddress(comctl, "InitCommonControlsEx")));
        if (init == nullptr) return;
        INITCOMMONCONTROLSEX classes{};
        classes.dwSize = sizeof classes;
        classes.dwICC = ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_PROGRESS_CLASS |
                        ICC_UPDOWN_CLASS;
        init(&classes);
    });
}

}  // namespace ui::win32
