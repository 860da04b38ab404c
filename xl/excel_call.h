// The two roads back into Excel.
//
// Old-style calls (registration, menus, coercion of old-style values) go through Excel4v of XLCall32.dll,
// found at run time. After every call the temporary value area is reset, so temporary values live only
// until the next call. COERCE is passed on only with one argument, or with two whose second is an
// integer naming the target type; any other form answers xlretInvCount without calling Excel.
//
// Version-12 calls (asynchronous completion, coercion of version-12 values, FORMULA) go through Excel's
// version-12 callback. The callback is bound once: on the first version-12 call, or when Excel hands a
// pointer to _SetExcel12EntryPt@4, the host process's "MdCallBack12" export is looked up; when it
// exists it is used from then on and handed-over pointers are ignored, otherwise the handed-over pointer
// is used. Up to 255 arguments; more answer xlretInvCount, and with no callback known the answer is
// xlretFailed. Version-12 calls are safe on any thread Excel calls the add-in on.
#pragma once

#include <initializer_list>

#include "xl/xl_api.h"

namespace xl {

int XlCall4v(int xlfn, xl::XLOPER* result, int count, xl::XLOPER** opers);
int XlCall4(int xlfn, xl::XLOPER* result, std::initializer_list<xl::XLOPER*> args);

int XlCall12v(int xlfn, int count, xl::XLOPER12** opers, xl::XLOPER12* result);
int XlCall12(int xlfn, xl::XLOPER12* result, std::initializer_list<xl::XLOPER12*> args);

// What _SetExcel12EntryPt@4 does with the pointer Excel hands over.
void HandOverExcel12EntryPoint(xl::MdCallBack12Proc proc);

// Replaces how Excel's callbacks are found (excel4v is used as it is; findMdCallBack12 plays
// the host's main-module lookup) and forgets any bound callback.
void SetExcelBindingForTesting(xl::Excel4vProc excel4v, xl::MdCallBack12Proc (*findMdCallBack12)());
// Back to the platform's lookups, nothing bound.
void ResetExcelBindingForTesting();

}  // namespace xl
