/*
 * Checks that each sample value survives both record forms and that references choose xltypeSRef
 * or xltypeRef by sheet id. It also checks that old-style limits cut or replace values, and that
 * malformed records read back as errors without touching memory outside them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "tools/xlhost/literal.h"
#include "tools/xlhost/xloper_convert.h"

namespace xlhost {
namespace {

// Covers one value of each kind except Integer, including a two-area reference on a nonzero sheet
// that needs the xltypeRef list form.
std::vector<Value> SampleValues() {
    return {Value::Number(2.5),
            Value::Text("Zürich \"x\""),
            Value::Text(""),
            Value::Boolean(true),
            Value::Error(xl::xlerrNA),
            Value::Nil(),
            Value::Missing(),
            Value::Array(1, 3, {Value::Number(1), Value::Text("b"), Value::Error(xl::xlerrDiv0)}),
            Value::Reference(0, {Area{1, 2, 0, 3}}),
            Value::Reference(0x5EE71, {Area{0, 0, 0, 0}, Area{4, 9, 2, 2}})};
}

// Values are compared through FormatLiteral, and the XLOPER12 form also checks kind. A fresh arena
// for each value keeps both records' storage alive until that iteration ends.
TEST(XloperConvert, ValuesSurviveBothRecordForms) {
    for (const Value& v : SampleValues()) {
        XlArena arena;
        xl::XLOPER12 x12;
        ToXloper12(v, x12, arena);
        EXPECT_EQ(FormatLiteral(FromXloper12(x12)), FormatLiteral(v));
        EXPECT_EQ(FromXloper12(x12).kind, v.kind);
        xl::XLOPER x4;
        ToXloper(v, x4, arena);
        EXPECT_EQ(FormatLiteral(FromXloper(x4)), FormatLiteral(v));
    }
}

TEST(XloperConvert, SheetReferencesTravelAsSRefOthersAsRef) {
    XlArena arena;
    xl::XLOPER12 x;
    ToXloper12(Value::Reference(0, {Area{0, 0, 1, 1}}), x, arena);
    EXPECT_EQ(x.xltype, xl::xltypeSRef);
    ToXloper12(Value::Reference(7, {Area{0, 0, 1, 1}}), x, arena);
    EXPECT_EQ(x.xltype, xl::xltypeRef);
    EXPECT_EQ(x.val.mref.idSheet, 7u);
}

TEST(XloperConvert, OldStyleLimitsAreKept) {
    XlArena arena;
    xl::XLOPER x;
    // 300 bytes exceed the 255-byte limit, so the length byte reads 255.
    ToXloper(Value::Text(std::string(300, 'a')), x, arena);
    EXPECT_EQ(static_cast<unsigned char>(x.val.str[0]), 255);
    ToXloper(Value::Text(std::string(200, 'b')), x, arena);
    EXPECT_EQ(FromXloper(x).text, std::string(200, 'b'));
    ToXloper(Value::Text("€"), x, arena);
    EXPECT_EQ(std::string(x.val.str + 1, 1), "\x80");
    ToXloper(Value::Integer(100000), x, arena);
    EXPECT_EQ(x.xltype, xl::xltypeNum);
    // Row 70000 lies past 65536 rows, so the reference becomes an error.
    ToXloper(Value::Reference(0, {Area{70000, 70000, 0, 0}}), x, arena);
    EXPECT_EQ(x.xltype, xl::xltypeErr);
}

// Records an add-in might hand over by mistake: none of them may be read outside its own memory.
TEST(XloperConvert, HostileRecordsBecomeErrors) {
    xl::XLOPER12 x{};
    x.xltype = xl::xltypeStr;
    x.val.str = nullptr;
    EXPECT_EQ(FromXloper12(x).text, "");

    // The count 40000 exceeds 32767, and the two-unit buffer shows that no characters are read.
    char16_t longText[2] = {40000, u'a'};
    x.val.str = longText;
    EXPECT_EQ(FromXloper12(x).kind, ValueKind::Error);

    x.xltype = xl::xltypeMulti;
    x.val.array.lparray = nullptr;
    x.val.array.rows = 1;
    x.val.array.columns = 1;
    EXPECT_EQ(FromXloper12(x).kind, ValueKind::Error);
    xl::XLOPER12 cell{};
    cell.xltype = xl::xltypeNum;
    x.val.array.lparray = &cell;
    // Tests empty, negative and oversized shapes; 100000 by 100000 exceeds kMaxArrayCells.
    for (auto [rows, cols] : {std::pair{0, 1}, {-1, 1}, {1, -5}, {100000, 100000}}) {
        x.val.array.rows = rows;
        x.val.array.columns = cols;
        EXPECT_EQ(FromXloper12(x).kind, ValueKind::Error) << rows << "x" << cols;
    }
    // An array can't be a cell, so the inner one reads back as a #VALUE! cell.
    xl::XLOPER12 nested{};
    nested.xltype = xl::xltypeMulti;
    nested.val.array.lparray = &cell;
    nested.val.array.rows = nested.val.array.columns = 1;
    x.val.array.lparray = &nested;
    x.val.array.rows = x.val.array.columns = 1;
    EXPECT_EQ(FormatLiteral(FromXloper12(x)), "{#VALUE!}");

    x = {};
    x.xltype = xl::xltypeRef;
    // A null list reads as a sheet-only reference with no areas.
    x.val.mref.lpmref = nullptr;
    EXPECT_TRUE(FromXloper12(x).areas.empty());
    // A count of 0 is refused before any area is read.
    xl::XLMREF12 mref{0, {{0, 0, 0, 0}}};
    x.val.mref.lpmref = &mref;
    EXPECT_EQ(FromXloper12(x).kind, ValueKind::Error);
    mref = {1, {{5, 2, 0, 0}}};  // last row before first
    EXPECT_EQ(FromXloper12(x).kind, ValueKind::Error);
    mref = {1, {{0, 0, 0, 20000}}};
    EXPECT_EQ(FromXloper12(x).kind, ValueKind::Error);

    x = {};
    x.xltype = xl::xltypeSRef;
    x.val.sref.count = 2;
    EXPECT_EQ(FromXloper12(x).kind, ValueKind::Error);

    x = {};
    x.xltype = 0x0200;  // not a type
    EXPECT_EQ(FromXloper12(x).kind, ValueKind::Error);
    x.xltype = xl::xltypeErr;
    x.val.err = 99;
    EXPECT_EQ(FromXloper12(x).error, xl::xlerrValue);
    // The DLLFree bit is masked off before dispatch, and NaN reads back as #NUM!.
    x.xltype = xl::xltypeNum | xl::xlbitDLLFree;
    x.val.num = 0.0 / 0.0;
    EXPECT_EQ(FromXloper12(x).error, xl::xlerrNum);
}

}  // namespace
}  // namespace xlhost
