// The map debugging command, not built yet: it returns 0. (BWLVT_PlotMap lives in plot_map_command.cpp,
// BWLVT_GeoLocation with the geocoder, maps/geo/geo_location_function.cpp.)
#include "maps/map_exports.h"
#include "xl/boundary.h"

XLL_EXPORT int XLL_CALL DebugMap() {
    return xl::GuardedCommand("DebugMap", [] {
        xl::TraceNotBuilt("DebugMap");
        return 0;
    });
}
