/*
 * Routes calls to Excel through two entry points held in atomics: Excel4v for old-style values and
 * the version-12 callback. Each entry point is looked up on first use and cached. The testing
 * hooks replace the lookups and clear the cache. Arguments are checked before any call is made.
 */
#include "xl/excel_call.h"

#include <atomic>

#include "platform/excel_binding.h"
#include "xl/temp_values.h"

namespace xl {
namespace {

constexpr int kMaxArgs12 = 255;

using FindMdCallBack12Fn = xl::MdCallBack12Proc (*)();

// Every writer stores the same value, so plain atomics suffice.
std::atomic<xl::Excel4vProc> g_excel4v{nullptr};
std::atomic<xl::MdCallBack12Proc> g_callback12{nullptr};
std::atomic<FindMdCallBack12Fn> g_findMdCallBack12{&platform::FindMdCallBack12};
std::atomic<bool> g_excel4vOverridden{false};

xl::Excel4vProc CurrentExcel4v() {
    xl::Excel4vProc proc = g_excel4v.load();
    // A test override may install a null Excel4v, and the flag keeps the platform lookup from
    // replacing it, so calls then answer xlretFailed.
    if (!proc && !g_excel4vOverridden.load()) {
        proc = platform::FindExcel4v();
        if (proc) g_excel4v.store(proc);
    }
    return proc;
}

xl::MdCallBack12Proc BoundCallback12() {
    xl::MdCallBack12Proc proc = g_callback12.load();
    if (!proc) {
        // A failed lookup is not cached, so the next call tries again.
        proc = g_findMdCallBack12.load()();
        if (proc) g_callback12.store(proc);
    }
    return proc;
}

bool IsCoerceFormAllowed(int count, xl::XLOPER** opers) {
    if (count == 1) return true;
    // Two-argument COERCE needs a non-null second argument whose base type is xltypeInt.
    return count == 2 && opers && opers[1] && xl::BaseType(opers[1]->xltype) == xl::xltypeInt;
}

}  // namespace

int XlCall4v(int xlfn, xl::XLOPER* result, int count, xl::XLOPER** opers) {
    int rc;
    if (count < 0 || (count > 0 && !opers) || (xlfn == xl::xlCoerce && !IsCoerceFormAllowed(count, opers))) {
        rc = xl::xlretInvCount;
    } else if (xl::Excel4vProc proc = CurrentExcel4v()) {
        rc = platform::CallExcel4v(proc, xlfn, result, count, opers);
    } else {
        rc = xl::xlretFailed;
    }
    // The reset runs on every path, including rejected arguments, so temporaries never outlive the
    // call.
    TempValues().Reset();
    return rc;
}

int XlCall4(int xlfn, xl::XLOPER* result, std::initializer_list<xl::XLOPER*> args) {
    // Excel reads the argument array and never writes it.
    return XlCall4v(xlfn, result, static_cast<int>(args.size()), const_cast<xl::XLOPER**>(args.begin()));
}

int XlCall12v(int xlfn, int count, xl::XLOPER12** opers, xl::XLOPER12* result) {
    if (count < 0 || count > kMaxArgs12 || (count > 0 && !opers)) return xl::xlretInvCount;
    xl::MdCallBack12Proc proc = BoundCallback12();
    if (!proc) return xl::xlretFailed;
    return platform::CallMdCallBack12(proc, xlfn, count, opers, result);
}

int XlCall12(int xlfn, xl::XLOPER12* result, std::initializer_list<xl::XLOPER12*> args) {
    return XlCall12v(xlfn, static_cast<int>(args.size()), const_cast<xl::XLOPER12**>(args.begin()), result);
}

void HandOverExcel12EntryPoint(xl::MdCallBack12Proc proc) {
    // A callback that is already bound wins, and the host export is then preferred over the
    // handed-over pointer.
    if (g_callback12.load()) return;
    xl::MdCallBack12Proc fromHost = g_findMdCallBack12.load()();
    g_callback12.store(fromHost ? fromHost : proc);
}

void SetExcelBindingForTesting(xl::Excel4vProc excel4v, xl::MdCallBack12Proc (*findMdCallBack12)()) {
    g_excel4v.store(excel4v);
    g_excel4vOverridden.store(true);
    // A null finder becomes one answering null, so BoundCallback12 can always call it.
    g_findMdCallBack12.store(findMdCallBack12 ? findMdCallBack12 : +[]() -> xl::MdCallBack12Proc { return nullptr; });
    g_callback12.store(nullptr);
}

void ResetExcelBindingForTesting() {
    g_excel4v.store(nullptr);
    g_excel4vOverridden.store(false);
    g_findMdCallBack12.store(&platform::FindMdCallBack12);
    g_callback12.store(nullptr);
}

}  // namespace xl
