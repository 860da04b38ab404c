// Exported to Excel: the retail data functions and the bulk loader command. The argument lists fix the stdcall byte counts in
// BrantwellVeltrana.def ("C" text is const char*, "N" int*, "J" int, "R" an old-style value, "U" and "X"
// version-12 values); a wrong count corrupts Excel's stack.
#pragma once

#include "xl/xl_api.h"

XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_Weather(const char* town, const char* kind);
XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_Products(xl::XLOPER* value, const char* outputField, int* resultIndex,
                                               xl::XLOPER* input3, xl::XLOPER* input4, xl::XLOPER* unused1,
                                               xl::XLOPER* unused2);
XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_ProductSales(const char* p1, const char* measure, const char* p2,
                                                   const char* p3, const char* p4);
XLL_EXPORT xl::XLOPER* XLL_CALL FuncBookingCapacity(xl::XLOPER* a1, xl::XLOPER* a2, xl::XLOPER* a3, xl::XLOPER* a4,
                                                    xl::XLOPER* a5, xl::XLOPER* a6);
XLL_EXPORT xl::XLOPER* XLL_CALL FuncBookingUsage(double a, const char* b, const char* c, double d);
XLL_EXPORT int XLL_CALL BWLVT_BulkLoad();
