// The Pinboard Wizard commands, not built yet: they trace and return 0.
#include "base/app_services.h"
#include "pinboard/pinboard_exports.h"
#include "xl/boundary.h"

XLL_EXPORT int XLL_CALL fPinboardWizard() {
    return xl::GuardedCommand("fPinboardWizard", [] {
        xl::TraceNotBuilt("fPinboardWizard");
        return 0;
    });
}

// The same wizard and formula as fPinboardWizard.
XLL_EXPORT int XLL_CALL fBucketWizard() {
    return xl::GuardedCommand("fBucketWizard", [] {
        xl::TraceNotBuilt("fBucketWizard");
        return 0;
    });
}

XLL_EXPORT int XLL_CALL DebugPinWizard() {
    return xl::GuardedCommand("DebugPinWizard", [] {
        base::App().LoadSettings();  // the wizard itself reads the settings afresh
        xl::TraceNotBuilt("DebugPinWizard");
        return 0;
    });
}
