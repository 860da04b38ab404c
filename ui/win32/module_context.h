// The module the dialog resources live in (the one holding this code: the XLL, or a test program), and the
// activation context of its manifest (resource 2), which selects the version 6 common controls. A DLL does not
// run under the host's manifest, so the view activates its own around creating dialogs and message boxes.
#pragma once

#include <windows.h>

namespace ui::win32 {

HMODULE ThisModule();

// Activates the module's manifest context for its lifetime (nothing when the module has none).
class ScopedActivation {
public:
    ScopedActivation();
    ~ScopedActivation();
    ScopedActivation(const ScopedActivation&) = delete;
    ScopedActivation& operator=(const ScopedActivation&) = delete;

private:
    ULONG_PTR cookie_ = 0;
    bool active_ = false;
};

// Registers the common control classes (list and tree views, progress bars, up-down controls) of the
// manifest's comctl32, once per process. Call with a ScopedActivation alive.
void EnsureCommonControls();

}  // namespace ui::win32
