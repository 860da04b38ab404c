// The window system the --ui driver works on this build: the add-in's headless dialogs (through the module's
// VeltranaUiDriver table) on Linux, its real windows on Windows.
#pragma once

#include <memory>
#include <string>

#include "tools/xlhost/loader.h"
#include "tools/xlhost/ui/ui_backend.h"

namespace xlhost::ui {

// Attaches to the loaded add-in; nothing, with the reason in error, when its windows cannot be driven.
std::unique_ptr<UiBackend> MakeUiBackend(const AddinModule& addin, std::string& error);

}  // namespace xlhost::ui
