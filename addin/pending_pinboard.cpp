// The Pinboard Wizard, not built yet.
#include "addin/boundary.h"
#include "addin/exports.h"
#include "addin/pending.h"

using namespace addin;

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
