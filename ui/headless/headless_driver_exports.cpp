// The UI driver's entry point, exported by the Linux module (a global beside the .def's names, see
// addin/CMakeLists.txt); the test host's --ui option looks it up.
#include "ui/headless/headless_driver.h"

extern "C" __attribute__((visibility("default"))) const VeltranaUiDriverApi* VeltranaUiDriver(void) {
    return ui::headless::AttachDriver();
}
