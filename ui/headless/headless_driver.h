// The UI driver table (headless_driver_api.h) over the headless desktop. The module's exported
// VeltranaUiDriver() (headless_driver_exports.cpp) answers AttachDriver(); tests call it directly.
#pragma once

#include "ui/headless/headless_driver_api.h"

namespace ui::headless {

// Attaches the driver (headless windows wait for it from now on) and answers the table.
const VeltranaUiDriverApi* AttachDriver();
// Detaches it again: windows opened later no longer wait (tests).
void DetachDriver();

}  // namespace ui::headless
