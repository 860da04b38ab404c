// Completing asynchronous worksheet calls. Each call of an asynchronous function is completed exactly
// once, on the thread Excel called it on, before the function returns.
#pragma once

#include "xl/xl_api.h"

namespace xl {

// Hands result to Excel for the call identified by handle (xlAsyncReturn, no result slot). Excel copies
// the value and never gives it back (no xlAutoFree12 for asynchronous results): the add-in keeps
// ownership, and a pooled record goes back to its pool once this returns, whatever Excel answered. The
// DLL-free bit is cleared before the value is handed over. Returns Excel's answer code.
int CompleteAsync12(xl::XLOPER12* handle, xl::XLOPER12* result);

// Completes the call with a pooled error value, which goes back to the pool afterwards.
int CompleteAsyncWithError12(xl::XLOPER12* handle, int err);

}  // namespace xl
