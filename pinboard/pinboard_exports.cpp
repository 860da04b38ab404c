// The exported "Pinboard" and "PinboardOld" procedures. The add-in core compiles this file (the module
// keeps every procedure of the core), the work itself lives in the pinboard library.
#include "pinboard/pinboard_exports.h"
#include "net/transport/request_deadline.h"
#include "pinboard/pinboard_function.h"
#include "pinboard/pinboard_old.h"
#include "xl/boundary.h"
#include "xl/value_pool.h"

namespace {
std::string_view View(const char* s) { return s ? std::string_view(s) : std::string_view(); }

pinboard::PinboardArgs MakeArgs(const char* cellName, const char* const (&params)[6], const char* row,
                                const char* column, const char* serverOverride) {
    pinboard::PinboardArgs args;
    args.name = View(cellName);
    for (int i = 0; i < 6; ++i) args.p[i] = View(params[i]);
    args.row = View(row);
    args.column = View(column);
    args.serverOverride = View(serverOverride);
    return args;
}
}  // namespace

XLL_EXPORT void XLL_CALL FuncPinboard(const char* cellName, const char* p1, const char* p2, const char* p3,
                                      const char* p4, const char* p5, const char* p6, const char* row,
                                      const char* column, const char* serverOverride, xl::XLOPER12* asyncHandle) {
    xl::GuardedAsync("FuncPinboard", asyncHandle, [&](xl::AsyncCall& call) {
        const net::WorksheetCallDeadline deadline;  // every request of this call ends by it
        pinboard::PinboardCallCount().fetch_add(1);
        // The record (and its text) stays the add-in's: it goes back to the pool once Excel has copied it.
        xl::PooledResult result;
        result->xltype = xl::xltypeErr;
        result->val.err = xl::xlerrNA;
        const char* const params[6] = {p1, p2, p3, p4, p5, p6};
        pinboard::AnswerPinboard(MakeArgs(cellName, params, row, column, serverOverride), result.get());
        call.Complete(result.get());
    });
}

XLL_EXPORT xl::XLOPER* XLL_CALL FuncPinboardOld(const char* cellName, const char* p1, const char* p2, const char* p3,
                                                const char* p4, const char* p5, const char* p6, const char* row,
                                                const char* column, const char* serverOverride) {
    return xl::GuardedResult("FuncPinboardOld", [&] {
        const net::WorksheetCallDeadline deadline;  // every request of this call ends by it
        const char* const params[6] = {p1, p2, p3, p4, p5, p6};
        return pinboard::AnswerPinboardOld(MakeArgs(cellName, params, row, column, serverOverride));
    });
}
