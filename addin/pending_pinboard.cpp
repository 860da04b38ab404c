// Pinboard functions and the Pinboard Wizard, not built yet. The old-style function answers the static
// #N/A (Excel copies it); the asynchronous one completes its call once with a pooled #N/A record.
#include "addin/boundary.h"
#include "addin/exports.h"
#include "addin/pending.h"

using namespace addin;

XLL_EXPORT xl::XLOPER* XLL_CALL FuncPinboardOld(const char*, const char*, const char*, const char*, const char*,
                                                const char*, const char*, const char*, const char*, const char*) {
    return GuardedResult("FuncPinboardOld", [] {
        TracePending("FuncPinboardOld");
        return StaticError(xl::xlerrNA);
    });
}

XLL_EXPORT void XLL_CALL FuncPinboard(const char*, const char*, const char*, const char*, const char*, const char*,
                                      const char*, const char*, const char*, const char*, xl::XLOPER12* asyncHandle) {
    GuardedAsync("FuncPinboard", asyncHandle, [](AsyncCall& call) {
        TracePending("FuncPinboard");
        call.CompleteWithError(xl::xlerrNA);
    });
}

XLL_EXPORT int XLL_CALL fPinboardWizard() {
    return GuardedCommand("fPinboardWizard", [] {
        TracePending("fPinboardWizard");
        return 0;
    });
}

// The same wizard and formula as fPinboardWizard.
XLL_EXPORT int XLL_CALL fBucketWizard() {
    return GuardedCommand("fBucketWizard", [] {
        TracePending("fBucketWizard");
        return 0;
    });
}

XLL_EXPORT int XLL_CALL DebugPinWizard() {
    return GuardedCommand("DebugPinWizard", [] {
        TheApp().LoadSettings();  // the wizard itself follows with the pinboard subsystem
        TracePending("DebugPinWizard");
        return 0;
    });
}
