// The Windows build drives the add-in's real windows; until that backend exists, --ui is not available there.
#include "tools/xlhost/ui/ui_backend_factory.h"

namespace xlhost::ui {

std::unique_ptr<UiBackend> MakeUiBackend(const AddinModule&, std::string& error) {
    error = "not available";
    return nullptr;
}

}  // namespace xlhost::ui
