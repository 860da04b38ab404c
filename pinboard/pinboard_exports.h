// Exported to Excel: the "Pinboard" worksheet functions, the list element function and the wizard commands of the pinboard subsystem. The argument lists fix the stdcall byte counts in
// BrantwellVeltrana.def ("C" text is const char*, "N" int*, "J" int, "R" an old-style value, "U" and "X"
// version-12 values); a wrong count corrupts Excel's stack.
#pragma once

#include "xl/xl_api.h"

XLL_EXPORT xl::XLOPER* XLL_CALL FuncPinboardOld(const char* cellName, const char* p1, const char* p2, const char* p3,
                                                const char* p4, const char* p5, const char* p6, const char* row,
                                                const char* column, const char* serverOverride);
XLL_EXPORT void XLL_CALL FuncPinboard(const char* cellName, const char* p1, const char* p2, const char* p3,
                                      const char* p4, const char* p5, const char* p6, const char* row,
                                      const char* column, const char* serverOverride, xl::XLOPER12* asyncHandle);
XLL_EXPORT xl::XLOPER12* XLL_CALL BWL_StringElement(xl::XLOPER12* listOfValues, int elementIndex,
                                                    const char* delimiter, const char* blankValue,
                                                    const char* options);
XLL_EXPORT int XLL_CALL fPinboardWizard();
XLL_EXPORT int XLL_CALL fBucketWizard();
XLL_EXPORT int XLL_CALL DebugPinWizard();
