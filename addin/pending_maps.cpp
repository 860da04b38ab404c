// The map debugging command, not built yet: it returns 0. (BWLVT_PlotMap lives with the map engine,
// maps/plot_map_command.cpp; BWLVT_GeoLocation with the geocoder, maps/geo/geo_location_function.cpp.)
#include "addin/boundary.h"
#include "addin/exports.h"
#include "addin/pending.h"

using namespace addin;

XLL_EXPORT int XLL_CALL DebugMap() {
    return GuardedCommand("DebugMap", [] {
        TracePending("DebugMap");
        return 0;
    });
}
