// The bulk loader, not built yet: the command returns 0.
#include "retail/retail_exports.h"
#include "xl/boundary.h"

XLL_EXPORT int XLL_CALL BWLVT_BulkLoad() {
    return xl::GuardedCommand("BWLVT_BulkLoad", [] {
        xl::TraceNotBuilt("BWLVT_BulkLoad");
        return 0;
    });
}
