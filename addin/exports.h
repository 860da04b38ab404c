// Every procedure the add-in exports to Excel, by its exact export name. The argument lists fix the
// stdcall byte counts in BrantwellVeltrana.def ("C" text is const char*, "N" int*, "J" int, "R" an
// old-style value, "U" and "X" version-12 values); a wrong count corrupts Excel's stack.
#pragma once

#include <cstdint>

#include "addin/xl_api.h"

// Add-in life cycle.
XLL_EXPORT int XLL_CALL xlAutoOpen();
XLL_EXPORT int XLL_CALL xlAutoClose();
XLL_EXPORT int XLL_CALL xlAutoAdd();
XLL_EXPORT int XLL_CALL xlAutoRemove();
XLL_EXPORT xl::XLOPER* XLL_CALL xlAutoRegister(xl::XLOPER* name);
XLL_EXPORT xl::XLOPER* XLL_CALL xlAddInManagerInfo(xl::XLOPER* action);
XLL_EXPORT void XLL_CALL xlAutoFree12(xl::XLOPER12* value);
XLL_EXPORT void XLL_CALL SetExcel12EntryPt(xl::MdCallBack12Proc callback) XLL_LINK_NAME("_SetExcel12EntryPt");

// COM entry points (HRESULT results).
XLL_EXPORT std::int32_t XLL_CALL DllGetClassObject(const void* clsid, const void* iid, void** object);
XLL_EXPORT std::int32_t XLL_CALL DllCanUnloadNow();
XLL_EXPORT std::int32_t XLL_CALL DllRegisterServer();

// Commands (registered "A", or exported only).
XLL_EXPORT int XLL_CALL fSetupServer();
XLL_EXPORT int XLL_CALL BWLVT_PlotMap();
XLL_EXPORT int XLL_CALL BWLVT_BulkLoad();
XLL_EXPORT int XLL_CALL fPinboardWizard();
XLL_EXPORT int XLL_CALL fChipWizard();
XLL_EXPORT int XLL_CALL fChipData();
XLL_EXPORT int XLL_CALL fBucketWizard();
XLL_EXPORT int XLL_CALL DebugMap();
XLL_EXPORT int XLL_CALL DebugPinWizard();
XLL_EXPORT int XLL_CALL DebugChip();

// Registered worksheet functions.
XLL_EXPORT xl::XLOPER* XLL_CALL FuncPinboardOld(const char* cellName, const char* p1, const char* p2, const char* p3,
                                                const char* p4, const char* p5, const char* p6, const char* row,
                                                const char* column, const char* serverOverride);
XLL_EXPORT void XLL_CALL FuncPinboard(const char* cellName, const char* p1, const char* p2, const char* p3,
                                      const char* p4, const char* p5, const char* p6, const char* row,
                                      const char* column, const char* serverOverride, xl::XLOPER12* asyncHandle);
XLL_EXPORT xl::XLOPER* XLL_CALL FuncFilter(const char* filterName, const char* p1, const char* p2, const char* p3,
                                           const char* p4);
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
XLL_EXPORT xl::XLOPER12* XLL_CALL BWL_StringElement(xl::XLOPER12* listOfValues, int elementIndex,
                                                    const char* delimiter, const char* blankValue,
                                                    const char* options);

// Worksheet functions exported but not registered (workbooks register them themselves).
XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_Bucket(const char* bucketName, const char* fieldId, const char* conditions,
                                             const char* unused, xl::XLOPER* parameterA, xl::XLOPER* parameterB);
XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_BucketValue(const char* bucketName, const char* unused, const char* key);
XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_BucketParameter(const char* name, const char* value, const char* reference);
XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_Weather(const char* town, const char* kind);
XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_Products(xl::XLOPER* value, const char* outputField, int* resultIndex,
                                               xl::XLOPER* input3, xl::XLOPER* input4, xl::XLOPER* unused1,
                                               xl::XLOPER* unused2);
XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_ProductSales(const char* p1, const char* measure, const char* p2,
                                                   const char* p3, const char* p4);
XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_Chip(const char* chipName, const char* outputField, int* resultIndex,
                                           xl::XLOPER* input1, xl::XLOPER* input2, xl::XLOPER* input3,
                                           xl::XLOPER* input4);
XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_GeoLocation(const char* part1, const char* part2, const char* part3,
                                                  const char* part4, const char* part5, const char* part6,
                                                  const char* what);
XLL_EXPORT xl::XLOPER* XLL_CALL FuncBookingCapacity(xl::XLOPER* a1, xl::XLOPER* a2, xl::XLOPER* a3, xl::XLOPER* a4,
                                                    xl::XLOPER* a5, xl::XLOPER* a6);
XLL_EXPORT xl::XLOPER* XLL_CALL FuncBookingUsage(double a, const char* b, const char* c, double d);
