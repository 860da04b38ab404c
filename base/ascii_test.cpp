#include "base/ascii.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(Ascii, CaseFoldsOnlyAsciiLetters) {
    EXPECT_EQ(LowerAscii("Palmerston NORTH 7\xC9"), "palmerston north 7\xC9");
    EXPECT_EQ(UpperAscii("debug.self\xE9"), "DEBUG.SELF\xE9");
    EXPECT_TRUE(EqualNoCase("Sales.Total", "SALES.total"));
    EXPECT_FALSE(EqualNoCase("sales", "sales "));
    EXPECT_FALSE(EqualNoCase("\xC9", "\xE9"));  // not ASCII: compared as they are
    EXPECT_TRUE(StartsWithNoCase("From Server a:1", "from server"));
    EXPECT_FALSE(StartsWithNoCase("fro", "from"));
}

TEST(Ascii, CompareAndTrim) {
    EXPECT_EQ(CompareNoCase("abc", "ABC"), 0);
    EXPECT_LT(CompareNoCase("ab", "ABC"), 0);
    EXPECT_GT(CompareNoCase("b", "A"), 0);
    EXPECT_GT(CompareNoCase("Z", "["), 0);  // letters compare lowered: 'z' after '['
    EXPECT_EQ(TrimAscii(" \t x y \r\n"), "x y");
    EXPECT_EQ(TrimAscii("  "), "");
}

}  // namespace
}  // namespace base
