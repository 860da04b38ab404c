/*
 * Translates the host's Value into XLOPER12 and old-style XLOPER records and back again. The
 * ToXloper12 and ToXloper conversions take text, cell arrays and reference lists from an XlArena,
 * so a record stays valid only as long as that arena does. Incoming records go through Scalar12 or
 * Scalar. ArrayFrom calls these again for each cell with inArray set, so an array nests at most
 * one level and arrays or references inside it become error cells. Pointers, lengths, counts and
 * areas are checked before they are used, and anything not understood becomes an error value.
 */
#include "tools/xlhost/xloper_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/xlhost/text_codec.h"

namespace xlhost {
namespace {

// These bits are masked off before switching on xltype, so a record flagged for freeing by the DLL
// or by Excel converts like its bare type.
constexpr xl::DWORD kOwnershipBits = xl::xlbitDLLFree | xl::xlbitXLFree;
// The longest text kept: the XLOPER12 count is a 16-bit unit, while the old form has a single
// length byte.
constexpr std::size_t kMaxText12 = 32767;
constexpr std::size_t kMaxText = 255;

// True only for a non-inverted rectangle inside the bounds, and maxRows and maxCols are exclusive.
// With 65536 rows, an area at row 70000 fails.
bool AreaFits(const Area& a, long maxRows, long maxCols) {
    return a.rowFirst >= 0 && a.rowLast < maxRows && a.colFirst >= 0 && a.colLast < maxCols && a.rowFirst <= a.rowLast &&
           a.colFirst <= a.colLast;
}

// Narrows each field to the record's field type without any check; ToXloper tests AreaFits before
// it calls this.
template <typename XlRef>
XlRef MakeRef(const Area& a) {
    XlRef r{};
    r.rwFirst = static_cast<decltype(r.rwFirst)>(a.rowFirst);
    r.rwLast = static_cast<decltype(r.rwLast)>(a.rowLast);
    r.colFirst = static_cast<decltype(r.colFirst)>(a.colFirst);
    r.colLast = static_cast<decltype(r.colLast)>(a.colLast);
    return r;
}

// Widens the fields to int before checking, so an inverted or out-of-range area gives nullopt. For
// example, rows 5 to 2 gives nullopt.
template <typename XlRef>
std::optional<Area> ReadRef(const XlRef& r, long maxRows, long maxCols) {
    Area a{static_cast<int>(r.rwFirst), static_cast<int>(r.rwLast), static_cast<int>(r.colFirst),
           static_cast<int>(r.colLast)};
    if (!AreaFits(a, maxRows, maxCols)) return std::nullopt;
    return a;
}

// Error codes that IsKnownError rejects, such as 99, become #VALUE!.
Value ErrorOr(int code) { return Value::Error(IsKnownError(code) ? code : xl::xlerrValue); }

// NaN and infinities become #NUM!, so no non-finite number reaches the host.
Value NumberOr(double n) { return std::isfinite(n) ? Value::Number(n) : Value::Error(xl::xlerrNum); }

}  // namespace

void ToXloper12(const Value& value, xl::XLOPER12& out, XlArena& arena) {
    // Clears the whole record so that fields a branch leaves unset stay zero. The sheet-only
    // reference below relies on this to keep lpmref null.
    std::memset(&out, 0, sizeof out);
    switch (value.kind) {
        case ValueKind::Nil: out.xltype = xl::xltypeNil; return;
        case ValueKind::Missing: out.xltype = xl::xltypeMissing; return;
        case ValueKind::Number: out.xltype = xl::xltypeNum; out.val.num = value.number; return;
        case ValueKind::Integer: out.xltype = xl::xltypeInt; out.val.w = value.integer; return;
        case ValueKind::Boolean: out.xltype = xl::xltypeBool; out.val.xbool = value.boolean ? 1 : 0; return;
        case ValueKind::Error: out.xltype = xl::xltypeErr; out.val.err = value.error; return;
        case ValueKind::Text: {
            std::u16string wide = Utf8ToUtf16(value.text);
            // Text longer than 32767 UTF-16 units is cut at that length.
            const std::size_t length = std::min(wide.size(), kMaxText12);
            // Holds the count, the characters, and one more unit that stays zero from the arena's
            // fill as a terminator. "abc" takes 5 units: 3, 'a', 'b', 'c', 0.
            auto* chars = arena.Make<xl::XCHAR>(length + 2);
            chars[0] = static_cast<xl::XCHAR>(length);
            std::copy_n(wide.data(), length, chars + 1);
            out.xltype = xl::xltypeStr;
            out.val.str = chars;
            return;
        }
        case ValueKind::Array: {
            auto* cells = arena.Make<xl::XLOPER12>(value.cells.size());
            for (std::size_t i = 0; i < value.cells.size(); ++i) {
                const Value& cell = value.cells[i];
                // Cells hold scalars only, so a nested array or reference becomes a #VALUE! cell.
                if (cell.kind == ValueKind::Array || cell.kind == ValueKind::Reference) {
                    ToXloper12(Value::Error(xl::xlerrValue), cells[i], arena);
                } else {
                    ToXloper12(cell, cells[i], arena);
                }
            }
            out.xltype = xl::xltypeMulti;
            out.val.array.lparray = cells;
            out.val.array.rows = value.rows;
            out.val.array.columns = value.cols;
            return;
        }
        case ValueKind::Reference: {
            if (value.areas.empty()) {  // a sheet alone (xlSheetId): no reference list
                // With no areas, a nonzero sheet id goes out as xltypeRef with a null lpmref, and
                // Scalar12 reads that back as a sheet-only reference. Sheet 0 has nothing to name,
                // so it becomes #REF!.
                out.xltype = value.sheetId != 0 ? xl::xltypeRef : xl::xltypeErr;
                if (value.sheetId != 0) out.val.mref.idSheet = value.sheetId;
                else out.val.err = xl::xlerrRef;
                return;
            }
            // A single area on the current sheet fits inside the record itself, so no storage is
            // taken.
            if (value.sheetId == 0 && value.areas.size() == 1) {
                out.xltype = xl::xltypeSRef;
                out.val.sref.count = 1;
                out.val.sref.ref = MakeRef<xl::XLREF12>(value.areas.front());
                return;
            }
            // XLMREF12 declares one area; room for the others follows it.
            const std::size_t bytes = sizeof(xl::XLMREF12) + (value.areas.size() - 1) * sizeof(xl::XLREF12);
            // Make<char> still hands back a block aligned to max_align_t, so this cast is aligned.
            // With 2 areas, the block is sizeof(XLMREF12) plus one more XLREF12.
            auto* mref = reinterpret_cast<xl::XLMREF12*>(arena.Make<char>(bytes));
            mref->count = static_cast<xl::WORD>(value.areas.size());
            for (std::size_t i = 0; i < value.areas.size(); ++i) mref->reftbl[i] = MakeRef<xl::XLREF12>(value.areas[i]);
            out.xltype = xl::xltypeRef;
            out.val.mref.lpmref = mref;
            out.val.mref.idSheet = value.sheetId;
            return;
        }
    }
}

void ToXloper(const Value& value, xl::XLOPER& out, XlArena& arena) {
    std::memset(&out, 0, sizeof out);
    switch (value.kind) {
        case ValueKind::Nil: out.xltype = xl::xltypeNil; return;
        case ValueKind::Missing: out.xltype = xl::xltypeMissing; return;
        case ValueKind::Number: out.xltype = xl::xltypeNum; out.val.num = value.number; return;
        case ValueKind::Integer:
            // Only values that fit a short stay xltypeInt; 100000, for example, goes out as a
            // double.
            if (value.integer >= -32768 && value.integer <= 32767) {
                out.xltype = xl::xltypeInt;
                out.val.w = static_cast<short>(value.integer);
            } else {
                out.xltype = xl::xltypeNum;
                out.val.num = value.integer;
            }
            return;
        case ValueKind::Boolean: out.xltype = xl::xltypeBool; out.val.xbool = value.boolean ? 1 : 0; return;
        case ValueKind::Error: out.xltype = xl::xltypeErr; out.val.err = static_cast<xl::WORD>(value.error); return;
        case ValueKind::Text: {
            const std::string bytes = Utf8ToAnsi(value.text);
            // Allows at most 255 bytes after conversion to the ANSI code page, so 300 'a's become
            // 255.
            const std::size_t length = std::min(bytes.size(), kMaxText);
            auto* chars = arena.Make<char>(length + 2);  // length byte, text, terminator
            // The length byte holds 0 to 255, and the arena's zero fill supplies the terminator
            // after the text.
            chars[0] = static_cast<char>(static_cast<unsigned char>(length));
            std::memcpy(chars + 1, bytes.data(), length);
            out.xltype = xl::xltypeStr;
            out.val.str = chars;
            return;
        }
        case ValueKind::Array: {
            // The old record's rows and columns are WORD fields, so a larger shape becomes one
            // #VALUE! instead of a truncated array.
            if (value.rows > 65535 || value.cols > 65535) {
                ToXloper(Value::Error(xl::xlerrValue), out, arena);
                return;
            }
            auto* cells = arena.Make<xl::XLOPER>(value.cells.size());
            for (std::size_t i = 0; i < value.cells.size(); ++i) {
                const Value& cell = value.cells[i];
                if (cell.kind == ValueKind::Array || cell.kind == ValueKind::Reference) {
                    ToXloper(Value::Error(xl::xlerrValue), cells[i], arena);
                } else {
                    ToXloper(cell, cells[i], arena);
                }
            }
            out.xltype = xl::xltypeMulti;
            out.val.array.lparray = cells;
            out.val.array.rows = static_cast<xl::WORD>(value.rows);
            out.val.array.columns = static_cast<xl::WORD>(value.cols);
            return;
        }
        case ValueKind::Reference: {
            // A nonzero sheet with no areas goes out as xltypeRef with the lpmref that memset left
            // null.
            if (value.areas.empty() && value.sheetId != 0) {  // a sheet alone (xlSheetId)
                out.xltype = xl::xltypeRef;
                out.val.mref.idSheet = value.sheetId;
                return;
            }
            // Every area must fit 65536 rows by 256 columns. An empty area list on sheet 0 also
            // fails this test and becomes #REF!.
            const bool fits = !value.areas.empty() &&
                              std::all_of(value.areas.begin(), value.areas.end(),
                                          [](const Area& a) { return AreaFits(a, 65536, 256); });
            if (!fits) {
                ToXloper(Value::Error(xl::xlerrRef), out, arena);
                return;
            }
            if (value.sheetId == 0 && value.areas.size() == 1) {
                out.xltype = xl::xltypeSRef;
                out.val.sref.count = 1;
                out.val.sref.ref = MakeRef<xl::XLREF>(value.areas.front());
                return;
            }
            // Uses the same trailing-area layout as the XLOPER12 list above, sized with the old
            // XLMREF and XLREF types.
            const std::size_t bytes = sizeof(xl::XLMREF) + (value.areas.size() - 1) * sizeof(xl::XLREF);
            auto* mref = reinterpret_cast<xl::XLMREF*>(arena.Make<char>(bytes));
            mref->count = static_cast<xl::WORD>(value.areas.size());
            for (std::size_t i = 0; i < value.areas.size(); ++i) mref->reftbl[i] = MakeRef<xl::XLREF>(value.areas[i]);
            out.xltype = xl::xltypeRef;
            out.val.mref.lpmref = mref;
            out.val.mref.idSheet = value.sheetId;
            return;
        }
    }
}

namespace {

// Refuses a null cell pointer and any non-positive or oversized shape, then converts cells in
// order, row by row, with convert.
template <typename Oper, typename Convert>
Value ArrayFrom(const Oper* cells, long rows, long cols, Convert convert) {
    // The product is taken in size_t and capped at kMaxArrayCells (2^22 cells), so 100000 by
    // 100000 is refused. Past this check, rows * cols in long stays small.
    if (cells == nullptr || rows <= 0 || cols <= 0 ||
        static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols) > kMaxArrayCells) {
        return Value::Error(xl::xlerrValue);
    }
    std::vector<Value> values;
    values.reserve(static_cast<std::size_t>(rows) * cols);
    for (long i = 0; i < rows * cols; ++i) values.push_back(convert(cells[i]));
    return Value::Array(static_cast<int>(rows), static_cast<int>(cols), std::move(values));
}

// Declared ahead because Element12 calls it, and Scalar12 in turn passes Element12 to ArrayFrom.
Value Scalar12(const xl::XLOPER12& oper, bool inArray);

// Converts one array cell with inArray true, so a cell can't be an array or reference and a
// missing cell reads as Nil.
Value Element12(const xl::XLOPER12& oper) { return Scalar12(oper, true); }

Value Scalar12(const xl::XLOPER12& oper, bool inArray) {
    const xl::DWORD type = oper.xltype & ~kOwnershipBits;
    switch (type) {
        case xl::xltypeNum: return NumberOr(oper.val.num);
        // Integers come back as Number, never as Integer.
        case xl::xltypeInt: return Value::Number(oper.val.w);
        case xl::xltypeBool: return Value::Boolean(oper.val.xbool != 0);
        case xl::xltypeErr: return ErrorOr(oper.val.err);
        case xl::xltypeNil: return Value::Nil();
        case xl::xltypeMissing: return inArray ? Value::Nil() : Value::Missing();
        case xl::xltypeStr: {
            // A null text pointer reads as empty text and is never dereferenced.
            if (oper.val.str == nullptr) return Value::Text({});
            // The first XCHAR is the count, read as unsigned. A count of 40000 exceeds 32767 and
            // gives #VALUE! before any character is read.
            const std::size_t length = static_cast<std::uint16_t>(oper.val.str[0]);
            if (length > kMaxText12) return Value::Error(xl::xlerrValue);
            return Value::Text(Utf16ToUtf8(std::u16string_view(oper.val.str + 1, length)));
        }
        case xl::xltypeMulti:
            if (inArray) return Value::Error(xl::xlerrValue);
            return ArrayFrom(oper.val.array.lparray, oper.val.array.rows, oper.val.array.columns, Element12);
        case xl::xltypeSRef: {
            // An xltypeSRef record carries exactly one area, and a reference can't be an array
            // cell.
            if (inArray || oper.val.sref.count != 1) return Value::Error(xl::xlerrRef);
            auto area = ReadRef(oper.val.sref.ref, kMaxRows, kMaxCols);
            if (!area) return Value::Error(xl::xlerrRef);
            return Value::Reference(0, {*area});
        }
        case xl::xltypeRef: {
            const xl::XLMREF12* mref = oper.val.mref.lpmref;
            // A null list outside an array is the sheet-only form that ToXloper12 writes: a
            // reference with no areas.
            if (!inArray && mref == nullptr) return Value::Reference(oper.val.mref.idSheet, {});
            // Allows between 1 and kMaxReferenceAreas entries, so the loop never reads past a list
            // of an implausible length.
            if (inArray || mref == nullptr || mref->count == 0 || mref->count > kMaxReferenceAreas) {
                return Value::Error(xl::xlerrRef);
            }
            std::vector<Area> areas;
            // One bad area rejects the whole reference.
            for (int i = 0; i < mref->count; ++i) {
                auto area = ReadRef(mref->reftbl[i], kMaxRows, kMaxCols);
                if (!area) return Value::Error(xl::xlerrRef);
                areas.push_back(*area);
            }
            return Value::Reference(oper.val.mref.idSheet, std::move(areas));
        }
        default: return Value::Error(xl::xlerrValue);
    }
}

Value Scalar(const xl::XLOPER& oper, bool inArray);

Value Element(const xl::XLOPER& oper) { return Scalar(oper, true); }

Value Scalar(const xl::XLOPER& oper, bool inArray) {
    const xl::DWORD type = oper.xltype & ~kOwnershipBits;
    switch (type) {
        case xl::xltypeNum: return NumberOr(oper.val.num);
        case xl::xltypeInt: return Value::Number(oper.val.w);
        case xl::xltypeBool: return Value::Boolean(oper.val.xbool != 0);
        case xl::xltypeErr: return ErrorOr(oper.val.err);
        case xl::xltypeNil: return Value::Nil();
        case xl::xltypeMissing: return inArray ? Value::Nil() : Value::Missing();
        case xl::xltypeStr: {
            if (oper.val.str == nullptr) return Value::Text({});
            // A single byte can't exceed 255, which is kMaxText, so this length needs no further
            // check.
            const std::size_t length = static_cast<unsigned char>(oper.val.str[0]);
            return Value::Text(AnsiToUtf8(std::string_view(oper.val.str + 1, length)));
        }
        case xl::xltypeMulti:
            if (inArray) return Value::Error(xl::xlerrValue);
            return ArrayFrom(oper.val.array.lparray, oper.val.array.rows, oper.val.array.columns, Element);
        case xl::xltypeSRef: {
            if (inArray || oper.val.sref.count != 1) return Value::Error(xl::xlerrRef);
            // Old-style areas are bounded by 65536 rows and 256 columns, matching ToXloper.
            auto area = ReadRef(oper.val.sref.ref, 65536, 256);
            if (!area) return Value::Error(xl::xlerrRef);
            return Value::Reference(0, {*area});
        }
        case xl::xltypeRef: {
            const xl::XLMREF* mref = oper.val.mref.lpmref;
            if (!inArray && mref == nullptr) return Value::Reference(oper.val.mref.idSheet, {});
            if (inArray || mref == nullptr || mref->count == 0 || mref->count > kMaxReferenceAreas) {
                return Value::Error(xl::xlerrRef);
            }
            std::vector<Area> areas;
            for (int i = 0; i < mref->count; ++i) {
                auto area = ReadRef(mref->reftbl[i], 65536, 256);
                if (!area) return Value::Error(xl::xlerrRef);
                areas.push_back(*area);
            }
            return Value::Reference(oper.val.mref.idSheet, std::move(areas));
        }
        default: return Value::Error(xl::xlerrValue);
    }
}

}  // namespace

// The top-level entry passes inArray false, so a missing argument stays Missing and arrays and
// references are allowed.
Value FromXloper12(const xl::XLOPER12& oper) { return Scalar12(oper, false); }
Value FromXloper(const xl::XLOPER& oper) { return Scalar(oper, false); }

// Gives the pointer to a record's separate storage. xltypeSRef keeps its area inside the record,
// so it returns nullptr like a scalar.
const void* StoragePointer(const xl::XLOPER12& oper) {
    switch (oper.xltype & ~kOwnershipBits) {
        case xl::xltypeStr: return oper.val.str;
        case xl::xltypeMulti: return oper.val.array.lparray;
        case xl::xltypeRef: return oper.val.mref.lpmref;
        default: return nullptr;
    }
}

const void* StoragePointer(const xl::XLOPER& oper) {
    switch (oper.xltype & ~kOwnershipBits) {
        case xl::xltypeStr: return oper.val.str;
        case xl::xltypeMulti: return oper.val.array.lparray;
        case xl::xltypeRef: return oper.val.mref.lpmref;
        default: return nullptr;
    }
}

}  // namespace xlhost
