// Completing asynchronous worksheet calls. Each call of an asynchronous function is completed exactly
// once, on the thread Excel called it on, before the function returns.
#pragma once

#include "xl/xl_api.h"

namespace xl {

// Hands result to Excel for the call identified by handle (xlAsyncReturn, no result slot). A result
// taken from AllocResult12 must carry xlbitDLLFree so that Excel gives it back through xlAutoFree12.
// Returns Excel's answer code; on success Excel owns the result.
int CompleteAsync12(xl::XLOPER12* handle, xl::XLOPER12* result);

// Completes the call with a pooled error value. When Excel refuses the completion the record goes back
// to the pool at once.
int CompleteAsyncWithError12(xl::XLOPER12* handle, int err);

}  // namespace xl
