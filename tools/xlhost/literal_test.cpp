/*
 * Unit tests for the literal notation and the text codec. They check printed forms against
 * expected strings and check that numbers round-trip exactly. They cover the inputs the parser
 * must refuse and the replacement rules of the UTF-8, UTF-16 and Windows-1252 conversions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tools/xlhost/literal.h"
#include "tools/xlhost/text_codec.h"
#include "xl/xl_api.h"

namespace xlhost {
namespace {

// Table-driven: each value must print exactly as its text. The cases include negative zero
// printing "0", inner quotes doubled, non-ASCII text passed through unchanged, and a nil array
// element leaving an empty slot.
TEST(Literal, PrintsValuesInExcelNotation) {
    const struct {
        Value value;
        const char* text;
    } cases[] = {
        {Value::Number(3), "3"},
        {Value::Number(0.1), "0.1"},
        {Value::Number(0.1 + 0.2), "0.30000000000000004"},
        {Value::Number(1.0 / 3), "0.3333333333333333"},
        {Value::Number(-0.0), "0"},
        {Value::Number(1e20), "1e+20"},
        {Value::Text("a\"b"), "\"a\"\"b\""},
        {Value::Text(""), "\"\""},
        {Value::Text("Zürich"), "\"Zürich\""},
        {Value::Boolean(true), "TRUE"},
        {Value::Boolean(false), "FALSE"},
        {Value::Error(xl::xlerrNull), "#NULL!"},
        {Value::Error(xl::xlerrDiv0), "#DIV/0!"},
        {Value::Error(xl::xlerrValue), "#VALUE!"},
        {Value::Error(xl::xlerrRef), "#REF!"},
        {Value::Error(xl::xlerrName), "#NAME?"},
        {Value::Error(xl::xlerrNum), "#NUM!"},
        {Value::Error(xl::xlerrNA), "#N/A"},
        {Value::Nil(), ""},
        {Value::Missing(), ""},
        {Value::Array(2, 2, {Value::Number(1), Value::Text("b"), Value::Boolean(true), Value::Nil()}), "{1,\"b\";TRUE,}"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatLiteral(c.value), c.text);
}

// Exact equality is required, including at the extremes 1e-300 and the largest double, so
// FormatNumber must never lose a digit.
TEST(Literal, NumbersReadBackToTheSameDouble) {
    for (double d : {0.1, 1.0 / 3, 123456789.125, 1e-300, 6.02214076e23, -2.5, std::numeric_limits<double>::max()}) {
        auto back = ParseNumberText(FormatNumber(d));
        ASSERT_TRUE(back.has_value()) << FormatNumber(d);
        EXPECT_EQ(*back, d);
    }
}

// The 15-digit rounding hides binary noise: 0.1 + 0.2 prints "0.3", and an 18-digit integer
// switches to an exponent.
TEST(Literal, NumbersAsTextFollowExcel) {
    EXPECT_EQ(FormatNumberAsText(0.1 + 0.2), "0.3");
    EXPECT_EQ(FormatNumberAsText(12), "12");
    EXPECT_EQ(FormatNumberAsText(123456789012345678.0), "1.23456789012346E+17");
    EXPECT_EQ(FormatNumberAsText(-1.5), "-1.5");
}

TEST(Literal, ParsesConstants) {
    EXPECT_EQ(ParseConstant("  12.5 ")->number, 12.5);
    EXPECT_EQ(ParseConstant("\"a\"\"b\"")->text, "a\"b");
    EXPECT_TRUE(ParseConstant("true")->boolean);
    EXPECT_EQ(ParseConstant("#n/a")->error, xl::xlerrNA);
    EXPECT_EQ(ParseConstant("")->kind, ValueKind::Nil);
    // Each is refused for a different reason: no constant form, no closing quote, text after the
    // closing quote, letters outside the number filter, overflow, and a comma.
    for (const char* bad : {"abc", "\"open", "\"a\"b", "inf", "nan", "1e999", "1,5"}) {
        EXPECT_FALSE(ParseConstant(bad).has_value()) << bad;
    }
    EXPECT_EQ(ParseTypedEntry("abc").text, "abc");
    EXPECT_EQ(ParseTypedEntry("\"abc\"").text, "\"abc\"");  // typed quotes stay part of the text
    EXPECT_EQ(ParseTypedEntry("7").number, 7);
}

TEST(TextCodec, ConvertsBetweenUtf8Utf16AndWindows1252) {
    // "Zürich € " is 9 UTF-16 units, and the emoji adds a surrogate pair, giving 11. The emoji has
    // no Windows-1252 byte, so it becomes "?". A lone surrogate becomes U+FFFD.
    const std::string text = "Zürich € \xF0\x9F\x98\x80";
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
    EXPECT_EQ(Utf8ToUtf16(text).size(), 11u);  // the emoji is a surrogate pair
    EXPECT_EQ(Utf8ToAnsi("Zürich €"), "Z\xFCrich \x80");
    EXPECT_EQ(AnsiToUtf8("Z\xFCrich \x80"), "Zürich €");
    EXPECT_EQ(Utf8ToAnsi("\xF0\x9F\x98\x80"), "?");
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf8ToUtf16("\xC3"), std::u16string(1, u'\xFFFD'));  // cut sequence
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), std::u16string(1, u'\xFFFD'));  // overlong
}

}  // namespace
}  // namespace xlhost
