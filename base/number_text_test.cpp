/*
 * Checks the number helpers on prefixes, saturation, strtod-like edge cases and six-decimal fixed
 * output.
 */
#include "base/number_text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace base {
namespace {

TEST(NumberTextTest, LeadingIntegerStopsAtFirstOtherCharacter) {
    EXPECT_EQ(ParseLeadingInt32("-42abc"), -42);
    EXPECT_EQ(ParseLeadingInt32("abc"), 0);
    EXPECT_EQ(ParseLeadingInt32(""), 0);
    EXPECT_EQ(ParseLeadingInt32(" 5"), 0);  // no white space is skipped
    EXPECT_EQ(ParseLeadingInt32("99999999999999999999"), 2147483647);
    // The digits saturate at 2^31 before negation, giving exactly INT32_MIN.
    EXPECT_EQ(ParseLeadingInt32("-99999999999999999999"), -2147483647 - 1);
}

TEST(NumberTextTest, LeadingDoubleParsesLikeStrtod) {
    EXPECT_DOUBLE_EQ(ParseLeadingDouble(" 1.5e3x"), 1500.0);
    EXPECT_DOUBLE_EQ(ParseLeadingDouble("+2.25"), 2.25);
    EXPECT_DOUBLE_EQ(ParseLeadingDouble("-0.5"), -0.5);
    EXPECT_DOUBLE_EQ(ParseLeadingDouble("x1"), 0.0);
    EXPECT_TRUE(std::isinf(ParseLeadingDouble("1e999")));
    // The exponent is negative, so the out-of-range result is zero rather than infinity.
    EXPECT_EQ(ParseLeadingDouble("1e-999"), 0.0);
}

TEST(NumberTextTest, FixedSixDecimals) {
    EXPECT_EQ(FormatFixed6(1.5), "1.500000");
    // The value rounds to zero at six decimals, but like printf the sign of the negative input
    // stays.
    EXPECT_EQ(FormatFixed6(-0.0000004), "-0.000000");
    // 1e20 is exact in a double, so all its integer digits appear.
    EXPECT_EQ(FormatFixed6(1e20), "100000000000000000000.000000");
}

}  // namespace
}  // namespace base
