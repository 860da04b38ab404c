// The entry points through which the add-in calls the host: the version-12 callback "MdCallBack12"
// and the classic Excel4v/Excel4 (on Windows reached through the stand-in XLCall32.dll). They turn the
// raw records into host values, answer, and write the answer into the add-in's result record. The
// storage behind an answer stays with the host until the add-in passes it to xlFree. Nothing thrown
// inside the host crosses back into the add-in.
#include <cstdarg>
#include <exception>
#include <vector>

#include "tools/xlhost/callbacks.h"
#include "tools/xlhost/excel_host.h"
#include "tools/xlhost/xloper_convert.h"
#include "xl/xl_api.h"

namespace xlhost {
namespace {

constexpr int kMaxCallbackArgs = 255;
constexpr int kFlagsIgnored = xl::xlIntl | xl::xlPrompt;

template <typename Oper>
void Free(ExcelHost& host, int count, Oper** opers) {
    for (int i = 0; i < count; ++i) {
        if (opers[i] != nullptr) host.Frees().Release(StoragePointer(*opers[i]));
    }
}

// xlAsyncReturn(handle, value): completes a call once; a second completion is a breach.
int AsyncReturn(ExcelHost& host, int count, xl::XLOPER12** opers) {
    if (count != 2 || opers[0] == nullptr || opers[1] == nullptr) return xl::xlretInvCount;
    if ((opers[0]->xltype & ~(xl::xlbitDLLFree | xl::xlbitXLFree)) != xl::xltypeBigData) {
        return xl::xlretInvAsynchronousContext;
    }
    xl::XLOPER12* result = opers[1];
    std::string function;
    switch (host.Async().Complete(opers[0]->val.bigdata.h.hdata, FromXloper12(*result), &function)) {
        case AsyncTracker::Completion::Accepted:
            // Excel copies the value and never gives it back through xlAutoFree12: the add-in keeps it.
            if (result->xltype & xl::xlbitDLLFree) {
                host.ReportBreach("asynchronous call of " + function +
                                  " was completed with a value marked xlbitDLLFree (Excel never frees it)");
            }
            if (result->xltype & xl::xlbitXLFree) host.Frees().Release(StoragePointer(*result));
            return xl::xlretSuccess;
        case AsyncTracker::Completion::AlreadyCompleted:
            host.ReportBreach("asynchronous call of " + function + " was completed more than once");
            return xl::xlretInvAsynchronousContext;
        case AsyncTracker::Completion::UnknownHandle: break;
    }
    return xl::xlretInvAsynchronousContext;
}

// After a callback of the running function answered xlretUncalced, Excel takes only xlFree from it.
bool RefusedAfterUncalculated(ExcelHost& host) {
    FunctionCall* call = FunctionCallScope::Current();
    if (call == nullptr || !call->uncalculated) return false;
    host.ReportBreach(call->function + " called back into Excel after an xlretUncalced answer");
    return true;
}

template <typename Oper, typename ToValue, typename ToOper>
int Dispatch(int xlfn, int count, Oper** opers, Oper* result, ToValue toValue, ToOper toOper) {
    ExcelHost* host = ExcelHost::Current();
    if (host == nullptr) return xl::xlretFailed;
    if (count < 0 || count > kMaxCallbackArgs || (count > 0 && opers == nullptr)) return xl::xlretInvCount;
    const int fn = xlfn & ~kFlagsIgnored;
    if (fn == xl::xlFree) {
        Free(*host, count, opers);
        return xl::xlretSuccess;
    }
    if (RefusedAfterUncalculated(*host)) return xl::xlretFailed;
    std::vector<Value> args;
    args.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) args.push_back(opers[i] ? toValue(*opers[i]) : Value::Missing());
    Value answer;
    const int rc = DispatchCallback(*host, fn, args, answer);
    if (result != nullptr) {
        XlArena arena;
        toOper(rc == xl::xlretSuccess ? answer : Value::Error(xl::xlerrValue), *result, arena);
        host->Frees().Adopt(StoragePointer(*result), std::move(arena));
    }
    return rc;
}

int Callback12(int xlfn, int count, xl::XLOPER12** opers, xl::XLOPER12* result) {
    if ((xlfn & ~kFlagsIgnored) == xl::xlAsyncReturn) {
        ExcelHost* host = ExcelHost::Current();
        if (host == nullptr) return xl::xlretFailed;
        if (count != 2 || opers == nullptr) return xl::xlretInvCount;
        if (RefusedAfterUncalculated(*host)) return xl::xlretFailed;
        return AsyncReturn(*host, count, opers);
    }
    return Dispatch(xlfn, count, opers, result, [](const xl::XLOPER12& o) { return FromXloper12(o); },
                    [](const Value& v, xl::XLOPER12& o, XlArena& a) { ToXloper12(v, o, a); });
}

int Callback4(int xlfn, int count, xl::XLOPER** opers, xl::XLOPER* result) {
    // Asynchronous handles are version-12 values: xlAsyncReturn has no old-style form.
    if ((xlfn & ~kFlagsIgnored) == xl::xlAsyncReturn) return xl::xlretInvXlfn;
    return Dispatch(xlfn, count, opers, result, [](const xl::XLOPER& o) { return FromXloper(o); },
                    [](const Value& v, xl::XLOPER& o, XlArena& a) { ToXloper(v, o, a); });
}

}  // namespace
}  // namespace xlhost

XLL_EXPORT int XLL_CALL MdCallBack12(int xlfn, int count, xl::XLOPER12** opers, xl::XLOPER12* result) {
    try {
        return xlhost::Callback12(xlfn, count, opers, result);
    } catch (...) {
        return xl::xlretFailed;
    }
}

XLL_EXPORT int XLL_CALL Excel4v(int xlfn, xl::XLOPER* result, int count, xl::XLOPER** opers) {
    try {
        return xlhost::Callback4(xlfn, count, opers, result);
    } catch (...) {
        return xl::xlretFailed;
    }
}

#if !defined(_WIN32)
// On Windows Excel4 lives in the stand-in XLCall32.dll.
XLL_EXPORT int Excel4(int xlfn, xl::XLOPER* result, int count, ...) {
    if (count < 0 || count > 255) return xl::xlretInvCount;
    std::vector<xl::XLOPER*> opers(static_cast<std::size_t>(count));
    va_list list;
    va_start(list, count);
    for (auto& oper : opers) oper = va_arg(list, xl::XLOPER*);
    va_end(list);
    return Excel4v(xlfn, result, count, opers.data());
}
#endif
