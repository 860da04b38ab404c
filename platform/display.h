// Whether windows the add-in shows can be seen and answered by someone. Windows: no when VELTRANA_NO_DISPLAY is
// set (unattended runs), under Wine without an X or Wayland display, or in a window station without a visible
// desktop (a service); yes otherwise. The Linux workbench never shows windows.
#pragma once

namespace platform {

bool HasVisibleDesktop();

}  // namespace platform
