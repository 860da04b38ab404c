// Chip functions, the Chip Wizard and the chip data dialog, not built yet. Old-style functions answer
// the static #N/A (Excel copies it); the asynchronous one completes its call once with a pooled #N/A record.
#include "addin/boundary.h"
#include "addin/exports.h"
#include "addin/pending.h"

using namespace addin;

namespace {

xl::XLOPER* PendingChipResult(const char* procedure) {
    return GuardedResult(procedure, [procedure] {
        TracePending(procedure);
        return StaticError(xl::xlerrNA);
    });
}

int PendingChipCommand(const char* procedure) {
    return GuardedCommand(procedure, [procedure] {
        TracePending(procedure);
        return 0;
    });
}

}  // namespace

XLL_EXPORT void XLL_CALL BWLVT_ChipNew(const char*, const char*, int*, xl::XLOPER12*, xl::XLOPER12*, xl::XLOPER12*,
                                       xl::XLOPER12*, xl::XLOPER12* asyncHandle) {
    GuardedAsync("BWLVT_ChipNew", asyncHandle, [](AsyncCall& call) {
        TracePending("BWLVT_ChipNew");
        call.CompleteWithError(xl::xlerrNA);
    });
}

XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_ChipArray(const char*, const char*, xl::XLOPER*, xl::XLOPER*, xl::XLOPER*,
                                                xl::XLOPER*) {
    return PendingChipResult("BWLVT_ChipArray");
}

XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_ChipStatic(const char*, const char*, const char*, xl::XLOPER*, xl::XLOPER*,
                                                 xl::XLOPER*, xl::XLOPER*) {
    return PendingChipResult("BWLVT_ChipStatic");
}

XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_ChipAnd(const char*, const char*, int*, xl::XLOPER*, xl::XLOPER*, xl::XLOPER*,
                                              xl::XLOPER*) {
    return PendingChipResult("BWLVT_ChipAnd");
}

XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_ChipOr(const char*, const char*, int*, xl::XLOPER*, xl::XLOPER*, xl::XLOPER*,
                                             xl::XLOPER*) {
    return PendingChipResult("BWLVT_ChipOr");
}

XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_Chip(const char*, const char*, int*, xl::XLOPER*, xl::XLOPER*, xl::XLOPER*,
                                           xl::XLOPER*) {
    return PendingChipResult("BWLVT_Chip");
}

XLL_EXPORT int XLL_CALL fChipWizard() { return PendingChipCommand("fChipWizard"); }

XLL_EXPORT int XLL_CALL fChipData() { return PendingChipCommand("fChipData"); }

XLL_EXPORT int XLL_CALL DebugChip() { return PendingChipCommand("DebugChip"); }
