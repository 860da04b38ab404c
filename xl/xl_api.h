// Our own declarations of the Excel C API value records, constants and callback shapes, written from
// the documented layouts. Portable code includes this header instead of any platform header.
#pragma once

#include <cstddef>
#include <cstdint>

// One small block for the calling convention and symbol export of the entry points. Everything above
// this header is shared between the Windows XLL and the Linux workbench build.
#if defined(_WIN32)
#define XLL_CALL __stdcall
#define XLL_EXPORT extern "C"  // exports come from the module definition file
#else
#define XLL_CALL
#define XLL_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Gives a symbol an exact link name. Windows decorates stdcall names itself ("SetExcel12EntryPt@4", which
// the module definition file renames); the Linux build names the symbol directly.
#if defined(_WIN32)
#define XLL_LINK_NAME(name)
#else
#define XLL_LINK_NAME(name) __asm__(name)
#endif

namespace xl {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using XCHAR = char16_t;  // 16-bit character of version-12 text; the first element is the length
using RW = std::int32_t;
using COL = std::int32_t;
using IDSHEET = std::uintptr_t;

struct XLREF {
    WORD rwFirst;
    WORD rwLast;
    BYTE colFirst;
    BYTE colLast;
};

struct XLMREF {
    WORD count;
    XLREF reftbl[1];  // really reftbl[count]
};

struct XLREF12 {
    RW rwFirst;
    RW rwLast;
    COL colFirst;
    COL colLast;
};

struct XLMREF12 {
    WORD count;
    XLREF12 reftbl[1];  // really reftbl[count]
};

// Old-style value: 8-byte value part and a 16-bit type word.
struct XLOPER {
    union {
        double num;
        char* str;  // counted: first byte is the length 0..255, no terminator required
        WORD xbool;
        WORD err;
        short w;
        struct {
            WORD count;
            XLREF ref;
        } sref;
        struct {
            XLMREF* lpmref;
            IDSHEET idSheet;
        } mref;
        struct {
            XLOPER* lparray;
            WORD rows;
            WORD columns;
        } array;
        struct {
            union {
                short level;
                short tbctrl;
                IDSHEET idSheet;
            } valflow;
            WORD rw;
            BYTE col;
            BYTE xlflow;
        } flow;
        struct {
            union {
                BYTE* lpbData;
                void* hdata;
            } h;
            long cbData;
        } bigdata;
    } val;
    WORD xltype;
};

// Version-12 value: 24-byte value part and a 32-bit type word on both Windows widths.
struct XLOPER12 {
    union {
        double num;
        XCHAR* str;  // counted: str[0] is the length 0..32767
        std::int32_t xbool;
        std::int32_t err;
        std::int32_t w;
        struct {
            WORD count;
            XLREF12 ref;
        } sref;
        struct {
            XLMREF12* lpmref;
            IDSHEET idSheet;
        } mref;
        struct {
            XLOPER12* lparray;
            RW rows;
            COL columns;
        } array;
        struct {
            union {
                std::int32_t level;
                std::int32_t tbctrl;
                IDSHEET idSheet;
            } valflow;
            RW rw;
            COL col;
            BYTE xlflow;
        } flow;
        struct {
            union {
                BYTE* lpbData;
                void* hdata;
            } h;
            long cbData;
        } bigdata;
    } val;
    DWORD xltype;
};

// The layouts Excel uses. On 64-bit Windows pointers and sheet ids (IDSHEET) take 8 bytes and long stays
// 4 (so bigdata.cbData is 32 bits on both): the old-style value part grows to 16 bytes (24 in all), the
// version-12 value keeps 32 bytes, with the type word at the same offset.
#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(XLOPER) == 16, "old-style value is 16 bytes on 32-bit Windows");
static_assert(sizeof(XLOPER12) == 32, "version-12 value is 32 bytes on 32-bit Windows");
static_assert(offsetof(XLOPER, xltype) == 8 && offsetof(XLOPER12, xltype) == 24, "type word offsets");
#elif defined(_WIN64)
static_assert(sizeof(void*) == 8 && sizeof(long) == 4, "64-bit Windows is LLP64");
static_assert(sizeof(XLOPER) == 24, "old-style value is 24 bytes on 64-bit Windows");
static_assert(sizeof(XLOPER12) == 32, "version-12 value is 32 bytes on 64-bit Windows");
static_assert(offsetof(XLOPER, xltype) == 16 && offsetof(XLOPER12, xltype) == 24, "type word offsets");
static_assert(offsetof(XLOPER12, val.bigdata.cbData) == 8, "an asynchronous handle is one pointer");
#endif

// Type codes.
constexpr DWORD xltypeNum = 0x0001;
constexpr DWORD xltypeStr = 0x0002;
constexpr DWORD xltypeBool = 0x0004;
constexpr DWORD xltypeRef = 0x0008;
constexpr DWORD xltypeErr = 0x0010;
constexpr DWORD xltypeFlow = 0x0020;
constexpr DWORD xltypeMulti = 0x0040;
constexpr DWORD xltypeMissing = 0x0080;
constexpr DWORD xltypeNil = 0x0100;
constexpr DWORD xltypeSRef = 0x0400;
constexpr DWORD xltypeInt = 0x0800;
constexpr DWORD xltypeBigData = xltypeStr | xltypeInt;

constexpr DWORD xlbitXLFree = 0x1000;
constexpr DWORD xlbitDLLFree = 0x4000;

// The type code without the ownership flags.
constexpr DWORD BaseType(DWORD xltype) { return xltype & ~(xlbitXLFree | xlbitDLLFree); }

// Error codes.
constexpr int xlerrNull = 0;
constexpr int xlerrDiv0 = 7;
constexpr int xlerrValue = 15;
constexpr int xlerrRef = 23;
constexpr int xlerrName = 29;
constexpr int xlerrNum = 36;
constexpr int xlerrNA = 42;
constexpr int xlerrGettingData = 43;

// Return codes of calls into Excel.
constexpr int xlretSuccess = 0;
constexpr int xlretAbort = 1;
constexpr int xlretInvXlfn = 2;
constexpr int xlretInvCount = 4;
constexpr int xlretInvXloper = 8;
constexpr int xlretStackOvfl = 16;
constexpr int xlretFailed = 32;
constexpr int xlretUncalced = 64;
constexpr int xlretNotThreadSafe = 128;
constexpr int xlretInvAsynchronousContext = 256;

// Function number flags.
constexpr int xlCommand = 0x8000;
constexpr int xlSpecial = 0x4000;
constexpr int xlIntl = 0x2000;
constexpr int xlPrompt = 0x1000;

// Special functions.
constexpr int xlFree = 0 | xlSpecial;
constexpr int xlStack = 1 | xlSpecial;
constexpr int xlCoerce = 2 | xlSpecial;
constexpr int xlSet = 3 | xlSpecial;
constexpr int xlSheetId = 4 | xlSpecial;
constexpr int xlSheetNm = 5 | xlSpecial;
constexpr int xlAbort = 6 | xlSpecial;
constexpr int xlGetInst = 7 | xlSpecial;
constexpr int xlGetHwnd = 8 | xlSpecial;
constexpr int xlGetName = 9 | xlSpecial;
constexpr int xlAsyncReturn = 16 | xlSpecial;

// Worksheet and macro-sheet functions used by the add-in.
constexpr int xlfSetName = 88;
constexpr int xlfCaller = 89;
constexpr int xlfActiveCell = 94;
constexpr int xlfSelection = 95;
constexpr int xlfGetFormula = 106;
constexpr int xlfRegister = 149;
constexpr int xlfAddMenu = 152;
constexpr int xlfDeleteMenu = 158;
constexpr int xlfGetBar = 182;

// Commands. The wizards enter formulas with FORMULA (command 96) and the international flag. Command 6
// is FILE.DELETE, never a formula.
constexpr int xlcFormula = 96 | xlCommand;
constexpr int xlcFileDelete = 6 | xlCommand;

// Callback shapes: Excel4v in XLCall32.dll and Excel's version-12 callback "MdCallBack12".
using Excel4vProc = int(XLL_CALL*)(int xlfn, XLOPER* result, int count, XLOPER** opers);
using MdCallBack12Proc = int(XLL_CALL*)(int xlfn, int count, XLOPER12** opers, XLOPER12* result);

}  // namespace xl
