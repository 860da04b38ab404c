// The browser-emulation store backed by the real settings store (the registry on Windows).
#pragma once

#include <memory>

#include "pinboard/pinboard_catalogue.h"

namespace pinboard {

std::shared_ptr<BrowserEmulationStore> MakePlatformBrowserEmulationStore();

}  // namespace pinboard
