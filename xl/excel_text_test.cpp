/*
 * Tests for the text conversions and DescribeValue. Version-12 text is checked character by
 * character, including where the terminator lands. Old-style text is checked for its unsigned
 * length byte, and every non-text value for empty text. One table covers each value kind
 * DescribeValue handles, plus one that falls through to the default branch.
 */
#include "xl/excel_text.h"

#include <gtest/gtest.h>

#include <string>

#include "xl/value_pool.h"
#include "xl/value_pool.h"

namespace xl {
namespace {

TEST(ValueText, WesternTextRoundTripsThroughVersion12Values) {
    const std::string text = "caf\xe9 \x80 5\xb0";  // e acute, euro sign, degree sign
    xl::XLOPER12* r = AllocResult12();
    ASSERT_EQ(SetResultText12(r, text.c_str()), static_cast<int>(text.size()));
    EXPECT_EQ(r->xltype, xl::xltypeStr | xl::xlbitDLLFree);
    // Element 0 is the length word, so element 4 holds the fourth byte of the text, and element 6
    // the sixth.
    EXPECT_EQ(r->val.str[4], u'\u00e9');
    EXPECT_EQ(r->val.str[6], u'\u20ac');
    EXPECT_EQ(r->val.str[text.size() + 1], 0);  // terminated after the characters
    EXPECT_EQ(TextFromValue12(r), text);
    // Returns the record and its text buffer to the pools.
    GlobalValuePools().Free12(r);
}

TEST(ValueText, ExplicitLengthTakesThatManyBytes) {
    xl::XLOPER12* r = AllocResult12();
    // Only the first 3 of the 6 bytes are converted.
    EXPECT_EQ(SetResultText12(r, "abcdef", 3), 3);
    EXPECT_EQ(TextFromValue12(r), "abc");
    GlobalValuePools().Free12(r);
}

TEST(ValueText, OldStyleTextUsesTheLengthByteUnsigned) {
    char buffer[256];
    // 200 is above 127, so a signed length byte would come out negative.
    buffer[0] = static_cast<char>(200);
    for (int i = 1; i <= 200; ++i) buffer[i] = static_cast<char>('a' + i % 26);
    xl::XLOPER v{};
    v.val.str = buffer;
    v.xltype = xl::xltypeStr;
    const std::string text = TextFromValue(&v);
    ASSERT_EQ(text.size(), 200u);
    EXPECT_EQ(text, std::string(buffer + 1, 200));

    buffer[0] = 0;
    EXPECT_EQ(TextFromValue(&v), "");
    v.val.num = 3;
    v.xltype = xl::xltypeNum;
    EXPECT_EQ(TextFromValue(&v), "");
}

TEST(ValueText, NonTextVersion12ValuesGiveEmptyText) {
    xl::XLOPER12 v{};
    v.val.num = 1;
    v.xltype = xl::xltypeNum;
    EXPECT_EQ(TextFromValue12(&v), "");
    xl::XCHAR empty[1] = {0};
    v.val.str = empty;
    v.xltype = xl::xltypeStr;
    EXPECT_EQ(TextFromValue12(&v), "");
    EXPECT_EQ(TextFromValue12(nullptr), "");
}

TEST(ValueText, DescribesEveryKindOfValue) {
    xl::XLOPER num{};
    num.val.num = 2.5;
    num.xltype = xl::xltypeNum;
    xl::XLOPER str{};
    char chars[] = "\x02hi";
    str.val.str = chars;
    str.xltype = xl::xltypeStr;
    xl::XLOPER err{};
    err.val.err = xl::xlerrNA;
    err.xltype = xl::xltypeErr;
    xl::XLOPER cell{};
    cell.val.sref.count = 1;
    // Zero-based row 4 and column 2 make a single cell, shown one-based as R5C3.
    cell.val.sref.ref = {4, 4, 2, 2};
    cell.xltype = xl::xltypeSRef;
    xl::XLOPER area = cell;
    // Rows 0 to 9 are more than one cell, so the full form with the area count is printed.
    area.val.sref.ref = {0, 9, 1, 3};
    // One area; only the first area is described.
    xl::XLMREF areas{1, {{3, 7, 0, 2}}};
    xl::XLOPER ref{};
    ref.val.mref.lpmref = &areas;
    ref.xltype = xl::xltypeRef;
    xl::XLOPER missing{};
    // xltypeMissing has no case of its own, so its raw type number is printed.
    missing.xltype = xl::xltypeMissing;

    const struct {
        const xl::XLOPER* value;
        const char* expected;
    } cases[] = {
        {&num, "p: xltypeNum=2.500000"},
        {&str, "p: xltypeStr"},
        {&err, "p: xltypeErr"},
        {&cell, "p: R5C3"},
        {&area, "p: xltypeSRef=1 (0, 9, 1, 3)"},
        {&ref, "p: xltypeRef=1 (3, 7, 0, 2)"},
        {&missing, "p: Type: 128"},
    };
    for (const auto& c : cases) EXPECT_EQ(DescribeValue("p: ", c.value), c.expected);
}

}  // namespace
}  // namespace xl
