// Keeping the add-in's module loaded for the rest of the process. Excel may unload an add-in (the
// Add-In Manager, UNREGISTER of the module) while the add-in's own worker threads still run code inside
// it; a pinned module stays mapped however often it is released, so those threads never run into
// unmapped code.
#pragma once

namespace platform {

// Pins the module this code is linked into (Windows: GetModuleHandleEx with the pin flag; Linux: the
// object is reopened with RTLD_NODELETE). Safe to call repeatedly; true once the module is pinned, false
// when it could not be (or the code runs in a program of its own, where there is nothing to pin).
bool PinThisModule();

}  // namespace platform
