/*
 * Hands asynchronous results back to Excel, building a pooled error record for the error form.
 */
#include "xl/async_return.h"

#include "xl/excel_call.h"
#include "xl/value_pool.h"

namespace xl {

int CompleteAsync12(xl::XLOPER12* handle, xl::XLOPER12* result) {
    // The add-in keeps ownership, so the DLL-free mark is dropped before the value is handed over.
    if (result != nullptr) result->xltype &= ~xl::xlbitDLLFree;
    return XlCall12(xl::xlAsyncReturn, nullptr, {handle, result});
}

int CompleteAsyncWithError12(xl::XLOPER12* handle, int err) {
    PooledResult result;
    result->val.err = err;
    result->xltype = xl::xltypeErr;
    return CompleteAsync12(handle, result.get());
}

}  // namespace xl
