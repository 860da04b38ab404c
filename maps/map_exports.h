// Exported to Excel: the map commands. The argument lists fix the stdcall byte counts in
// BrantwellVeltrana.def ("C" text is const char*, "N" int*, "J" int, "R" an old-style value, "U" and "X"
// version-12 values); a wrong count corrupts Excel's stack.
#pragma once

#include "xl/xl_api.h"

XLL_EXPORT int XLL_CALL BWLVT_PlotMap();
XLL_EXPORT int XLL_CALL DebugMap();
