// Exported to Excel: the chip worksheet functions and commands. The argument lists fix the stdcall byte counts in
// BrantwellVeltrana.def ("C" text is const char*, "N" int*, "J" int, "R" an old-style value, "U" and "X"
// version-12 values); a wrong count corrupts Excel's stack.
#pragma once

#include "xl/xl_api.h"

XLL_EXPORT void XLL_CALL BWLVT_ChipNew(const char* chipName, const char* outputField, int* resultIndex,
                                       xl::XLOPER12* input1, xl::XLOPER12* input2, xl::XLOPER12* input3,
                                       xl::XLOPER12* input4, xl::XLOPER12* asyncHandle);
XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_ChipArray(const char* chipName, const char* outputFields, xl::XLOPER* input1,
                                                xl::XLOPER* input2, xl::XLOPER* input3, xl::XLOPER* input4);
XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_ChipStatic(const char* chipName, const char* outputField,
                                                 const char* resultIndex, xl::XLOPER* input1, xl::XLOPER* input2,
                                                 xl::XLOPER* input3, xl::XLOPER* input4);
XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_ChipAnd(const char* a, const char* b, int* c, xl::XLOPER* input1,
                                              xl::XLOPER* input2, xl::XLOPER* input3, xl::XLOPER* input4);
XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_ChipOr(const char* a, const char* b, int* c, xl::XLOPER* input1,
                                             xl::XLOPER* input2, xl::XLOPER* input3, xl::XLOPER* input4);
XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_Chip(const char* chipName, const char* outputField, int* resultIndex,
                                           xl::XLOPER* input1, xl::XLOPER* input2, xl::XLOPER* input3,
                                           xl::XLOPER* input4);
XLL_EXPORT int XLL_CALL fChipWizard();
XLL_EXPORT int XLL_CALL fChipData();
XLL_EXPORT int XLL_CALL DebugChip();
