// The --ui script driver's window system on the Windows build: the add-in's real windows.
#include <memory>

#include "tools/xlhost/ui/ui_backend.h"
#include "tools/xlhost/ui/win32_backend.h"

namespace xlhost::ui {

std::unique_ptr<UiBackend> MakeUiBackend() { return std::make_unique<Win32UiBackend>(); }

}  // namespace xlhost::ui
