#include "platform/display.h"

namespace platform {

// The workbench shows no windows: its dialogs and message boxes are headless.
bool HasVisibleDesktop() { return false; }

}  // namespace platform
