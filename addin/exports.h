// The add-in's own entry points: its life cycle with Excel and the COM entry points. The worksheet
// functions and commands are declared by their subsystems (pinboard/pinboard_exports.h, ...).
// The argument lists fix the stdcall byte counts in BrantwellVeltrana.def ("C" text is const char*, "N" int*, "J" int, "R" an
// old-style value, "U" and "X" version-12 values); a wrong count corrupts Excel's stack.
#pragma once

#include <cstdint>

#include "xl/xl_api.h"

XLL_EXPORT int XLL_CALL xlAutoOpen();
XLL_EXPORT int XLL_CALL xlAutoClose();
XLL_EXPORT int XLL_CALL xlAutoAdd();
XLL_EXPORT int XLL_CALL xlAutoRemove();
XLL_EXPORT xl::XLOPER* XLL_CALL xlAutoRegister(xl::XLOPER* name);
XLL_EXPORT xl::XLOPER* XLL_CALL xlAddInManagerInfo(xl::XLOPER* action);
XLL_EXPORT void XLL_CALL xlAutoFree12(xl::XLOPER12* value);
XLL_EXPORT void XLL_CALL SetExcel12EntryPt(xl::MdCallBack12Proc callback) XLL_LINK_NAME("_SetExcel12EntryPt");
XLL_EXPORT std::int32_t XLL_CALL DllGetClassObject(const void* clsid, const void* iid, void** object);
XLL_EXPORT std::int32_t XLL_CALL DllCanUnloadNow();
XLL_EXPORT std::int32_t XLL_CALL DllRegisterServer();
