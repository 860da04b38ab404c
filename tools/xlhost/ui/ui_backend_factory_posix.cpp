/*
 * Builds the headless backend from the add-in's exported VeltranaUiDriver entry, and gives
 * nothing, with the reason in error, when the symbol is missing or its table is null or not
 * version 1.
 */
#include "tools/xlhost/ui/headless_backend.h"
#include "tools/xlhost/ui/ui_backend_factory.h"

namespace xlhost::ui {

std::unique_ptr<UiBackend> MakeUiBackend(const AddinModule& addin, std::string& error) {
    using Entry = const VeltranaUiDriverApi* (*)();
    auto entry = reinterpret_cast<Entry>(addin.Symbol("VeltranaUiDriver"));
    if (entry == nullptr) {
        error = "the add-in " + addin.Path() + " exports no VeltranaUiDriver";
        return nullptr;
    }
    const VeltranaUiDriverApi* api = entry();
    if (api == nullptr || api->version != 1) {
        error = "the add-in's UI driver table is not version 1";
        return nullptr;
    }
    return std::make_unique<HeadlessBackend>(*api);
}

}  // namespace xlhost::ui
