// The Windows build drives the add-in's real windows in this process (ui/win32/ runs them).
#include "tools/xlhost/ui/ui_backend_factory.h"
#include "tools/xlhost/ui/win32_backend.h"

namespace xlhost::ui {

std::unique_ptr<UiBackend> MakeUiBackend(const AddinModule&, std::string&) {
    return std::make_unique<Win32UiBackend>();
}

}  // namespace xlhost::ui
