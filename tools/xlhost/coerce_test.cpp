#include <gtest/gtest.h>

#include "tools/xlhost/coerce.h"
#include "tools/xlhost/literal.h"
#include "xl/xl_api.h"

namespace xlhost {
namespace {

TEST(Coerce, ConvertsLikeExcel) {
    Sheet sheet;
    sheet.SetConstant(0, 0, Value::Text("12"));
    sheet.SetConstant(1, 0, Value::Number(3.75));
    const Value a1 = Value::Reference(0, {Area{0, 0, 0, 0}});
    const Value a1a2 = Value::Reference(Sheet::kSheetId, {Area{0, 1, 0, 0}});
    const Value empty = Value::Reference(0, {Area{5, 5, 5, 5}});

    const struct {
        Value source;
        unsigned mask;
        const char* expected;  // nullptr: the conversion fails
    } cases[] = {
        {a1, 0, "\"12\""},
        {a1a2, 0, "{\"12\";3.75}"},
        {empty, 0, ""},
        {a1, xl::xltypeNum, "12"},
        {a1a2, xl::xltypeNum, "12"},  // a block gives its top-left cell
        {Value::Number(3.75), xl::xltypeInt, "3"},
        {Value::Number(3.75), xl::xltypeStr, "\"3.75\""},
        {Value::Boolean(true), xl::xltypeStr, "\"TRUE\""},
        {Value::Boolean(true), xl::xltypeNum, "1"},
        {Value::Text("1"), xl::xltypeInt, "1"},
        {Value::Text(" 2.5 "), xl::xltypeNum, "2.5"},
        {Value::Text("TRUE"), xl::xltypeBool, "TRUE"},
        {Value::Text("abc"), xl::xltypeNum, nullptr},
        {Value::Text("abc"), xl::xltypeNum | xl::xltypeStr, "\"abc\""},
        {Value::Number(1e12), xl::xltypeInt, nullptr},
        {Value::Error(xl::xlerrNA), xl::xltypeNum, nullptr},
        {Value::Error(xl::xlerrNA), xl::xltypeErr, "#N/A"},
        {empty, xl::xltypeStr, "\"\""},
        {Value::Number(5), xl::xltypeMulti, "{5}"},
        {Value::Missing(), xl::xltypeNum, nullptr},
        {Value::Reference(99, {Area{0, 0, 0, 0}}), xl::xltypeNum, nullptr},
    };
    for (const auto& c : cases) {
        auto result = Coerce(c.source, c.mask, sheet);
        if (c.expected == nullptr) {
            EXPECT_FALSE(result.has_value()) << FormatLiteral(c.source) << " mask " << c.mask;
        } else {
            ASSERT_TRUE(result.has_value()) << FormatLiteral(c.source) << " mask " << c.mask;
            EXPECT_EQ(FormatLiteral(*result), c.expected) << FormatLiteral(c.source) << " mask " << c.mask;
        }
    }
}

}  // namespace
}  // namespace xlhost
