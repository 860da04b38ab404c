// Exported to Excel: the filter and bucket worksheet functions. The argument lists fix the stdcall byte counts in
// BrantwellVeltrana.def ("C" text is const char*, "N" int*, "J" int, "R" an old-style value, "U" and "X"
// version-12 values); a wrong count corrupts Excel's stack.
#pragma once

#include "xl/xl_api.h"

XLL_EXPORT xl::XLOPER* XLL_CALL FuncFilter(const char* filterName, const char* p1, const char* p2, const char* p3,
                                           const char* p4);
XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_Bucket(const char* bucketName, const char* fieldId, const char* conditions,
                                             const char* unused, xl::XLOPER* parameterA, xl::XLOPER* parameterB);
XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_BucketValue(const char* bucketName, const char* unused, const char* key);
XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_BucketParameter(const char* name, const char* value, const char* reference);
