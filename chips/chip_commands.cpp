// The Chip Wizard and the chip data dialog, not built yet: the commands trace and return 0.
#include "chips/chip_exports.h"
#include "xl/boundary.h"

namespace {

int NotBuiltCommand(const char* procedure) {
    return xl::GuardedCommand(procedure, [procedure] {
        xl::TraceNotBuilt(procedure);
        return 0;
    });
}

}  // namespace

XLL_EXPORT int XLL_CALL fChipWizard() { return NotBuiltCommand("fChipWizard"); }
XLL_EXPORT int XLL_CALL fChipData() { return NotBuiltCommand("fChipData"); }
