// Exported to Excel: the place geocoding worksheet function (exported, registered by workbooks). The argument lists fix the stdcall byte counts in
// BrantwellVeltrana.def ("C" text is const char*, "N" int*, "J" int, "R" an old-style value, "U" and "X"
// version-12 values); a wrong count corrupts Excel's stack.
#pragma once

#include "xl/xl_api.h"

XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_GeoLocation(const char* part1, const char* part2, const char* part3,
                                                  const char* part4, const char* part5, const char* part6,
                                                  const char* what);
