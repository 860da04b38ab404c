// A small add-in that exercises the test host itself: every parameter and return type the host
// marshals, both callback paths, the menu calls, asynchronous completion (right, twice, never),
// ownership bits, reading cells that are not calculated yet, which cell is calling, procedures reached
// only through REGISTER and CALL, and a command that writes cells. The host's self-test cases drive it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/excel_binding.h"
#include "xl/xl_api.h"

using namespace xl;

namespace {

MdCallBack12Proc g_callback12 = nullptr;
std::thread::id g_mainThread;
std::atomic<int> g_autoFree12Calls{0};

// ---- calling the host ---------------------------------------------------------------------------

int Call4(int fn, XLOPER* result, std::vector<XLOPER*> args) {
    static const Excel4vProc excel4v = platform::FindExcel4v();
    if (!excel4v) return xlretFailed;
    return platform::CallExcel4v(excel4v, fn, result, static_cast<int>(args.size()), args.data());
}

int Call12(int fn, XLOPER12* result, std::vector<XLOPER12*> args) {
    MdCallBack12Proc cb = g_callback12 ? g_callback12 : platform::FindMdCallBack12();
    if (!cb) return xlretFailed;
    return platform::CallMdCallBack12(cb, fn, static_cast<int>(args.size()), args.data(), result);
}

// Old-style counted text that lives as long as the holder.
struct Text4 {
    explicit Text4(const std::string& s) : bytes(1, static_cast<char>(s.size())) {
        bytes += s;
        oper.xltype = xltypeStr;
        oper.val.str = bytes.data();
    }
    std::string bytes;
    XLOPER oper{};
};

struct Text12 {
    explicit Text12(const std::u16string& s) : chars(1, static_cast<XCHAR>(s.size())) {
        chars += s;
        oper.xltype = xltypeStr;
        oper.val.str = chars.data();
    }
    std::u16string chars;
    XLOPER12 oper{};
};

XLOPER Num4(double n) {
    XLOPER x{};
    x.xltype = xltypeNum;
    x.val.num = n;
    return x;
}

XLOPER12 Int12(int n) {
    XLOPER12 x{};
    x.xltype = xltypeInt;
    x.val.w = n;
    return x;
}

std::string TextOf(const XLOPER& x) {
    if ((x.xltype & 0xFFF) != xltypeStr || !x.val.str) return {};
    return std::string(x.val.str + 1, static_cast<unsigned char>(x.val.str[0]));
}

std::u16string TextOf12(const XLOPER12& x) {
    if ((x.xltype & 0xFFF) != xltypeStr || !x.val.str) return {};
    return std::u16string(x.val.str + 1, x.val.str[0]);
}

std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A result owned by the add-in: Excel gives it back through xlAutoFree12.
XLOPER12* OwnedText12(const std::u16string& s) {
    auto* x = new XLOPER12{};
    auto* chars = new XCHAR[s.size() + 1];
    chars[0] = static_cast<XCHAR>(s.size());
    std::memcpy(chars + 1, s.data(), s.size() * sizeof(XCHAR));
    x->xltype = xltypeStr | xlbitDLLFree;
    x->val.str = chars;
    return x;
}

XLOPER12* OwnedCopy12(const XLOPER12& v) {
    if ((v.xltype & 0xFFF) == xltypeStr) return OwnedText12(TextOf12(v));
    auto* x = new XLOPER12(v);
    if ((x->xltype & 0xFFF) == xltypeMulti || (x->xltype & 0xFFF) == xltypeRef) {  // not copied deeply here
        x->xltype = xltypeErr;
        x->val.err = xlerrNA;
    }
    x->xltype |= xlbitDLLFree;
    return x;
}

void RegisterRow4(const std::string& module, const std::vector<std::string>& texts) {
    std::vector<Text4> holders;
    holders.reserve(texts.size() + 1);
    holders.emplace_back(module);
    for (const auto& t : texts) holders.emplace_back(t);
    std::vector<XLOPER*> args;
    for (auto& h : holders) args.push_back(&h.oper);
    XLOPER id{};
    Call4(xlfRegister, &id, args);
}

}  // namespace

// ---- entry points -------------------------------------------------------------------------------

XLL_EXPORT void XLL_CALL SetExcel12EntryPt(MdCallBack12Proc callback) XLL_LINK_NAME("_SetExcel12EntryPt");
XLL_EXPORT void XLL_CALL SetExcel12EntryPt(MdCallBack12Proc callback) { g_callback12 = callback; }

XLL_EXPORT int XLL_CALL xlAutoOpen() {
    g_mainThread = std::this_thread::get_id();
    XLOPER name{};
    Call4(xlGetName, &name, {});
    const std::string module = TextOf(name);
    Call4(xlFree, nullptr, {&name});

    // Old-style registrations: procedure, type, name, arguments, macro type, category.
    const std::vector<std::vector<std::string>> rows = {
        {"TestAdd", "BBB$", "TestAdd", "a,b", "1", "Test"},
        {"TestMix", "BBJBJB$", "TestMix", "d1,j1,d2,j2,d3", "1", "Test"},
        {"TestConcat", "CCC$", "TestConcat", "a,b", "1", "Test"},
        {"TestCounted", "DD", "TestCounted", "a", "1", "Test"},
        {"TestBool", "AA", "TestBool", "a", "1", "Test"},
        {"TestIntPtr", "JN", "TestIntPtr", "n", "1", "Test"},
        {"TestShorts", "JHIM", "TestShorts", "h,i,m", "1", "Test"},
        {"TestType", "JQ$", "TestType", "v", "1", "Test"},
        {"TestRefType", "JU$", "TestRefType", "v", "1", "Test"},
        {"TestEcho", "RR", "TestEcho", "v", "1", "Test"},
        {"TestEcho12", "UU$", "TestEcho12", "v", "1", "Test"},
        {"TestCaller", "U", "TestCaller", "", "1", "Test"},
        {"TestAsync", ">QX$", "TestAsync", "v", "1", "Test"},
        {"TestAsyncTwice", ">QX$", "TestAsyncTwice", "v", "1", "Test"},
        {"TestAsyncNever", ">QX$", "TestAsyncNever", "v", "1", "Test"},
        {"TestRendezvous", "QJ$", "TestRendezvous", "n", "1", "Test"},
        {"TestOnMainThread", "Q", "TestOnMainThread", "", "1", "Test"},
        {"TestOnMainThreadSafe", "Q$", "TestOnMainThreadSafe", "", "1", "Test"},
        {"TestFreeCount", "Q", "TestFreeCount", "", "1", "Test"},
        {"TestCallbacks", "Q#", "TestCallbacks", "", "1", "Test"},
        {"TestHostText", "UU$", "TestHostText", "v", "1", "Test"},
        {"TestWrite", "A", "TestWrite", "", "2", "Test"},
        {"TestAsyncCoerce", ">UX$", "TestAsyncCoerce", "v", "1", "Test"},
        {"TestSyncCoerce", "UU", "TestSyncCoerce", "v", "1", "Test"},
        {"TestSyncCoerce", "UU#", "TestOldValue", "v", "1", "Test"},
        {"TestCellKey", "R", "TestCellKey", "", "1", "Test"},
        {"TestAsyncDllFree", ">QX$", "TestAsyncDllFree", "v", "1", "Test"},
        {"TestAfterUncalced", "QU", "TestAfterUncalced", "v", "1", "Test"},
        {"TestGetBarCode", "J$", "TestGetBarCode", "", "1", "Test"},
        {"TestGetNameCode", "J$", "TestGetNameCode", "", "1", "Test"},
        {"TestGetNameCode", "J", "TestGetNameCodeMain", "", "1", "Test"},
    };
    for (const auto& row : rows) RegisterRow4(module, row);

    // One registration through the version-12 callback.
    Text12 m(Widen(module)), proc(u"TestAdd"), type(u"BBB$"), fn(u"TestAdd12");
    XLOPER12 id{};
    Call12(xlfRegister, &id, {&m.oper, &proc.oper, &type.oper, &fn.oper});

    // The menu, unless it is there already.
    XLOPER bar = Num4(10), zero = Num4(0);
    Text4 menuName("Test Menu");
    XLOPER position{};
    Call4(xlfGetBar, &position, {&bar, &menuName.oper, &zero});
    if ((position.xltype & 0xFFF) == xltypeErr) {
        std::vector<Text4> cells;
        const char* texts[2][5] = {{"Test Menu", "", "", "Test status", ""}, {"&Write", "TestWrite", "", "Writes cells", ""}};
        cells.reserve(10);
        for (auto& row : texts) {
            for (const char* t : row) cells.emplace_back(t);
        }
        XLOPER items[10];
        for (int i = 0; i < 10; ++i) items[i] = cells[i].oper;
        XLOPER array{};
        array.xltype = xltypeMulti;
        array.val.array.lparray = items;
        array.val.array.rows = 2;
        array.val.array.columns = 5;
        Text4 help("Help");
        XLOPER added{};
        Call4(xlfAddMenu, &added, {&bar, &array, &help.oper});
    }
    return 1;
}

XLL_EXPORT int XLL_CALL xlAutoClose() {
    XLOPER bar = Num4(10);
    Text4 menuName("Test Menu");
    XLOPER done{};
    Call4(xlfDeleteMenu, &done, {&bar, &menuName.oper});
    return 1;
}

XLL_EXPORT void XLL_CALL xlAutoFree12(XLOPER12* x) {
    ++g_autoFree12Calls;
    if ((x->xltype & 0xFFF) == xltypeStr) delete[] x->val.str;
    delete x;
}

// ---- worksheet functions ------------------------------------------------------------------------

XLL_EXPORT double XLL_CALL TestAdd(double a, double b) { return a + b; }

// Doubles and integers interleaved: each argument lands in its own decimal digit.
XLL_EXPORT double XLL_CALL TestMix(double d1, int j1, double d2, int j2, double d3) {
    return d1 + 10.0 * j1 + 100.0 * d2 + 1000.0 * j2 + 10000.0 * d3;
}

XLL_EXPORT const char* XLL_CALL TestConcat(const char* a, const char* b) {
    thread_local std::string result;
    result = std::string(a) + "|" + b;
    return result.c_str();
}

// Counted text reversed.
XLL_EXPORT const unsigned char* XLL_CALL TestCounted(const unsigned char* a) {
    thread_local unsigned char result[256];
    result[0] = a[0];
    for (int i = 0; i < a[0]; ++i) result[1 + i] = a[a[0] - i];
    return result;
}

XLL_EXPORT short XLL_CALL TestBool(short a) { return a ? 0 : 1; }

XLL_EXPORT int XLL_CALL TestIntPtr(int* n) { return *n * 2; }

XLL_EXPORT int XLL_CALL TestShorts(unsigned short h, short i, short* m) { return h * 10000 + i * 100 + *m; }

XLL_EXPORT int XLL_CALL TestType(XLOPER12* v) { return static_cast<int>(v->xltype); }

XLL_EXPORT int XLL_CALL TestRefType(XLOPER12* v) { return static_cast<int>(v->xltype); }

// Old-style: coerce whatever came (references included) to a value and return a static copy.
XLL_EXPORT XLOPER* XLL_CALL TestEcho(XLOPER* v) {
    static XLOPER result;
    static std::string text;
    XLOPER value{};
    if (Call4(xlCoerce, &value, {v}) != xlretSuccess) {
        result.xltype = xltypeErr;
        result.val.err = xlerrValue;
        return &result;
    }
    result = value;
    if ((value.xltype & 0xFFF) == xltypeStr) {
        text.assign(value.val.str, static_cast<unsigned char>(value.val.str[0]) + 1);
        result.val.str = text.data();
    } else if ((value.xltype & 0xFFF) == xltypeMulti) {
        result.xltype = xltypeErr;
        result.val.err = xlerrNA;
    }
    Call4(xlFree, nullptr, {&value});
    return &result;
}

// Version-12: coerce to a value, return an owned copy (given back through xlAutoFree12).
XLL_EXPORT XLOPER12* XLL_CALL TestEcho12(XLOPER12* v) {
    XLOPER12 value{};
    if (Call12(xlCoerce, &value, {v}) != xlretSuccess) return OwnedText12(u"coerce failed");
    XLOPER12* result = OwnedCopy12(value);
    Call12(xlFree, nullptr, {&value});
    return result;
}

// The caller's address as text: "R1C1" for a cell, "R1C1:R2C3" for a range.
XLL_EXPORT XLOPER12* XLL_CALL TestCaller() {
    XLOPER12 caller{};
    Call12(xlfCaller, &caller, {});
    XLREF12 r{};
    if ((caller.xltype & 0xFFF) == xltypeSRef) {
        r = caller.val.sref.ref;
    } else if ((caller.xltype & 0xFFF) == xltypeRef && caller.val.mref.lpmref) {
        r = caller.val.mref.lpmref->reftbl[0];
    } else {
        Call12(xlFree, nullptr, {&caller});
        return OwnedText12(u"no caller");
    }
    Call12(xlFree, nullptr, {&caller});
    char buffer[80];
    if (r.rwFirst == r.rwLast && r.colFirst == r.colLast) {
        std::snprintf(buffer, sizeof buffer, "R%dC%d", r.rwFirst + 1, r.colFirst + 1);
    } else {
        std::snprintf(buffer, sizeof buffer, "R%dC%d:R%dC%d", r.rwFirst + 1, r.colFirst + 1, r.rwLast + 1, r.colLast + 1);
    }
    return OwnedText12(Widen(buffer));
}

// Completes with a value the add-in keeps: Excel copies it during xlAsyncReturn and never frees it.
XLL_EXPORT void XLL_CALL TestAsync(XLOPER12* v, XLOPER12* handle) {
    XLOPER12 handleCopy = *handle;  // the handle's identity travels by value
    XLOPER12 kept = *v;
    Call12(xlAsyncReturn, nullptr, {&handleCopy, &kept});
}

// Completes with a value marked xlbitDLLFree, which Excel would never give back: a breach.
XLL_EXPORT void XLL_CALL TestAsyncDllFree(XLOPER12* v, XLOPER12* handle) {
    XLOPER12* owned = OwnedCopy12(*v);
    Call12(xlAsyncReturn, nullptr, {handle, owned});
    if ((owned->xltype & 0xFFF) == xltypeStr) delete[] owned->val.str;
    delete owned;
}

// Coerces its argument; told the cell is not calculated yet it asks for its caller anyway, which
// Excel does not allow (only xlFree may follow xlretUncalced).
XLL_EXPORT XLOPER12* XLL_CALL TestAfterUncalced(XLOPER12* v) {
    thread_local XLOPER12 result;
    XLOPER12 value{}, caller{};
    const int rc = Call12(xlCoerce, &value, {v});
    if (rc == xlretUncalced) {
        Call12(xlfCaller, &caller, {});
        Call12(xlFree, nullptr, {&caller});
    } else if (rc == xlretSuccess) {
        Call12(xlFree, nullptr, {&value});
    }
    result.xltype = xltypeNum;
    result.val.num = rc;
    return &result;
}

// The answer code of a callback that is not thread-safe (GET.BAR), from a function registered as
// thread-safe: refused whichever thread runs it.
XLL_EXPORT int XLL_CALL TestGetBarCode() {
    XLOPER bar{};
    const int rc = Call4(xlfGetBar, &bar, {});
    if (rc == xlretSuccess) Call4(xlFree, nullptr, {&bar});
    return rc;
}

// The answer code of xlGetName: registered as TestGetNameCode (thread-safe) and TestGetNameCodeMain.
XLL_EXPORT int XLL_CALL TestGetNameCode() {
    XLOPER12 name{};
    const int rc = Call12(xlGetName, &name, {});
    if (rc == xlretSuccess) Call12(xlFree, nullptr, {&name});
    return rc;
}

XLL_EXPORT void XLL_CALL TestAsyncTwice(XLOPER12* v, XLOPER12* handle) {
    Call12(xlAsyncReturn, nullptr, {handle, v});
    Call12(xlAsyncReturn, nullptr, {handle, v});
}

XLL_EXPORT void XLL_CALL TestAsyncNever(XLOPER12*, XLOPER12*) {}

// Waits until n calls are inside at once (TRUE), or gives up after ten seconds (FALSE).
XLL_EXPORT XLOPER12* XLL_CALL TestRendezvous(int n) {
    static std::mutex mutex;
    static std::condition_variable arrived;
    static int inside = 0;
    std::unique_lock lock(mutex);
    ++inside;
    arrived.notify_all();
    const bool met = arrived.wait_for(lock, std::chrono::seconds(10), [n] { return inside >= n; });
    thread_local XLOPER12 result;
    result.xltype = xltypeBool;
    result.val.xbool = met;
    return &result;
}

XLL_EXPORT XLOPER12* XLL_CALL TestOnMainThread() {
    thread_local XLOPER12 result;
    result.xltype = xltypeBool;
    result.val.xbool = std::this_thread::get_id() == g_mainThread;
    return &result;
}

XLL_EXPORT XLOPER12* XLL_CALL TestOnMainThreadSafe() { return TestOnMainThread(); }

XLL_EXPORT XLOPER12* XLL_CALL TestFreeCount() {
    static XLOPER12 result;
    result.xltype = xltypeNum;
    result.val.num = g_autoFree12Calls.load();
    return &result;
}

// Callbacks that answer plain values, as one row: the sheet name, the answer code of an unknown
// function number, whether xlFree of the add-in's own text is harmless, and whether a thread-safe-only
// rule is kept (REGISTER from here is fine: this function is not thread-safe).
XLL_EXPORT XLOPER12* XLL_CALL TestCallbacks() {
    static XLOPER12 cells[3];
    static XLOPER12 result;
    static std::u16string sheetName;
    XLOPER12 id{}, name{};
    Call12(xlSheetId, &id, {});
    Call12(xlSheetNm, &name, {&id});
    sheetName = std::u16string(1, u' ').append(TextOf12(name));
    sheetName[0] = static_cast<XCHAR>(sheetName.size() - 1);
    Call12(xlFree, nullptr, {&name});
    Call12(xlFree, nullptr, {&id});
    cells[0].xltype = xltypeStr;
    cells[0].val.str = sheetName.data();
    XLOPER12 ignored{};
    cells[1] = Int12(Call12(12345, &ignored, {}));
    Text12 own(u"mine");
    cells[2].xltype = xltypeBool;
    cells[2].val.xbool = Call12(xlFree, nullptr, {&own.oper}) == xlretSuccess && own.chars[1] == u'm';
    result.xltype = xltypeMulti;
    result.val.array.lparray = cells;
    result.val.array.rows = 1;
    result.val.array.columns = 3;
    return &result;
}

// Returns text that the host allocated (a coercion to text) with xlbitXLFree, so the host frees it.
XLL_EXPORT XLOPER12* XLL_CALL TestHostText(XLOPER12* v) {
    thread_local XLOPER12 result;
    XLOPER12 type = Int12(xltypeStr);
    if (Call12(xlCoerce, &result, {v, &type}) != xlretSuccess) {
        result.xltype = xltypeErr;
        result.val.err = xlerrValue;
        return &result;
    }
    result.xltype |= xlbitXLFree;
    return &result;
}

// Coerces its argument to a value and completes with it; when the argument is a cell not calculated
// yet, returns without completing (the host calculates the formula again later).
XLL_EXPORT void XLL_CALL TestAsyncCoerce(XLOPER12* v, XLOPER12* handle) {
    XLOPER12 value{};
    const int rc = Call12(xlCoerce, &value, {v});
    if (rc == xlretUncalced) return;
    XLOPER12 handleCopy = *handle;
    if (rc != xlretSuccess) {
        Text12 failed(u"coerce failed");
        Call12(xlAsyncReturn, nullptr, {&handleCopy, &failed.oper});
        return;
    }
    Call12(xlAsyncReturn, nullptr, {&handleCopy, &value});
    Call12(xlFree, nullptr, {&value});
}

// Coerces its argument (a range to its top-left value); answers "uncalculated" when told the cell is
// not calculated yet, which the host must never show. Registered twice: as TestSyncCoerce and, as a
// macro-sheet equivalent, as TestOldValue.
XLL_EXPORT XLOPER12* XLL_CALL TestSyncCoerce(XLOPER12* v) {
    XLOPER12 value{};
    XLOPER12 type = Int12(xltypeNum | xltypeStr | xltypeBool | xltypeErr);
    const int rc = Call12(xlCoerce, &value, {v, &type});
    if (rc == xlretUncalced) return OwnedText12(u"uncalculated");
    if (rc != xlretSuccess) return OwnedText12(u"coerce failed");
    XLOPER12* result = OwnedCopy12(value);
    Call12(xlFree, nullptr, {&value});
    return result;
}

// Old-style: which cell am I, as add-ins tell it: the active sheet's id (xlSheetId without an
// argument) with the caller's first row and column. Answers "R<row>C<col> <rows>x<cols> <same|other>",
// the last word saying whether the caller's reference names the sheet xlSheetId answered.
XLL_EXPORT XLOPER* XLL_CALL TestCellKey() {
    static XLOPER result;
    static std::string text;
    XLOPER sheet{}, caller{};
    Call4(xlSheetId, &sheet, {});
    Call4(xlfCaller, &caller, {});
    text = " no caller";
    if ((caller.xltype & 0xFFF) == xltypeRef && caller.val.mref.lpmref && caller.val.mref.lpmref->count == 1) {
        const XLREF& r = caller.val.mref.lpmref->reftbl[0];
        const bool same = (sheet.xltype & 0xFFF) == xltypeRef && sheet.val.mref.idSheet != 0 &&
                          sheet.val.mref.idSheet == caller.val.mref.idSheet;
        char buffer[80];
        std::snprintf(buffer, sizeof buffer, " R%dC%d %dx%d %s", r.rwFirst + 1, r.colFirst + 1, r.rwLast - r.rwFirst + 1,
                      r.colLast - r.colFirst + 1, same ? "same" : "other");
        text = buffer;
    }
    text[0] = static_cast<char>(text.size() - 1);
    Call4(xlFree, nullptr, {&caller});
    Call4(xlFree, nullptr, {&sheet});
    result.xltype = xltypeStr;
    result.val.str = text.data();
    return &result;
}

// ---- exported, never registered by the add-in: reached through REGISTER or CALL -------------------

// Doubles around an integer by reference: (a + b) * n.
XLL_EXPORT double XLL_CALL TestScale(double a, int* n, double b) { return (a + b) * *n; }

// Old-style values: "<d*n>|<type of the reference argument>|<type of the value argument>".
XLL_EXPORT XLOPER* XLL_CALL TestOldMix(double d, int* n, XLOPER* reference, XLOPER* value) {
    static XLOPER result;
    static char text[80];
    const int length = std::snprintf(text + 1, sizeof text - 1, "%g|%d|%d", d * *n, reference->xltype & 0xFFF,
                                     value->xltype & 0xFFF);
    text[0] = static_cast<char>(length);
    result.xltype = xltypeStr;
    result.val.str = text;
    return &result;
}

// ---- command ------------------------------------------------------------------------------------

// Writes around the active cell: its R1C1 formula one column right (xlSet), a formula into the active
// cell (FORMULA with the international flag), a text two columns right (classic FORMULA), and a
// 2x1 array below the selection (xlSet).
XLL_EXPORT short XLL_CALL TestWrite() {
    XLOPER12 active{}, formula{};
    Call12(xlfActiveCell, &active, {});
    Call12(xlfGetFormula, &formula, {&active});
    if ((active.xltype & 0xFFF) != xltypeRef || !active.val.mref.lpmref) return 0;
    XLREF12 cell = active.val.mref.lpmref->reftbl[0];

    XLOPER12 right{};
    XLMREF12 rightRef{1, {{cell.rwFirst, cell.rwFirst, cell.colFirst + 1, cell.colFirst + 1}}};
    right.xltype = xltypeRef;
    right.val.mref.lpmref = &rightRef;
    right.val.mref.idSheet = active.val.mref.idSheet;
    Call12(xlSet, nullptr, {&right, &formula});
    Call12(xlFree, nullptr, {&formula});

    Text12 text(u"=TestAdd(1,2)");
    XLOPER12 done{};
    Call12(xlcFormula | xlIntl, &done, {&text.oper, &active});

    XLOPER ref4{};
    ref4.xltype = xltypeSRef;
    ref4.val.sref.count = 1;
    ref4.val.sref.ref = {static_cast<WORD>(cell.rwFirst), static_cast<WORD>(cell.rwFirst),
                         static_cast<BYTE>(cell.colFirst + 2), static_cast<BYTE>(cell.colFirst + 2)};
    Text4 plain("abc");
    XLOPER done4{};
    Call4(xlcFormula, &done4, {&plain.oper, &ref4});
    // Command 6 is FILE.DELETE, not FORMULA: nothing may be written.
    XLOPER ref4b = ref4;
    ref4b.val.sref.ref.colFirst = ref4b.val.sref.ref.colLast = static_cast<BYTE>(cell.colFirst + 3);
    Text4 notAFormula("no-such-file.xls");
    XLOPER deleted{};
    Call4(xlcFileDelete, &deleted, {&notAFormula.oper, &ref4b});
    Call12(xlFree, nullptr, {&active});

    XLOPER12 selection{};
    Call12(xlfSelection, &selection, {});
    if ((selection.xltype & 0xFFF) == xltypeRef && selection.val.mref.lpmref) {
        XLREF12 s = selection.val.mref.lpmref->reftbl[0];
        XLOPER12 below{};
        XLMREF12 belowRef{1, {{s.rwLast + 1, s.rwLast + 2, s.colFirst, s.colFirst}}};
        below.xltype = xltypeRef;
        below.val.mref.lpmref = &belowRef;
        below.val.mref.idSheet = selection.val.mref.idSheet;
        XLOPER12 values[2];
        values[0].xltype = xltypeNum;
        values[0].val.num = 1;
        values[1].xltype = xltypeBool;
        values[1].val.xbool = 1;
        XLOPER12 array{};
        array.xltype = xltypeMulti;
        array.val.array.lparray = values;
        array.val.array.rows = 2;
        array.val.array.columns = 1;
        Call12(xlSet, nullptr, {&below, &array});
    }
    Call12(xlFree, nullptr, {&selection});
    return 1;
}
