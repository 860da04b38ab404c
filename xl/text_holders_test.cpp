/*
 * Checks that both holders point their values at their own text and cut text at their capacity:
 * 255 bytes for old-style text, 1,127 characters for version-12 text.
 */
#include "xl/text_holders.h"

#include <gtest/gtest.h>

#include <string>

#include "xl/excel_text.h"

namespace xl {
namespace {

TEST(TextHolders, HoldTheirTextInlineAndCutAtTheirSize) {
    OldTextHolder old("fSetupServer");
    EXPECT_EQ(old.value()->xltype, xl::xltypeStr);
    EXPECT_EQ(TextFromValue(old.value()), "fSetupServer");
    old.Set(std::string(300, 'k'));
    EXPECT_EQ(TextFromValue(old.value()), std::string(255, 'k'));

    Text12Holder formula("=Pinboard(\"sales\",\"caf\xe9\")");
    EXPECT_EQ(formula.value()->xltype, xl::xltypeStr);
    EXPECT_EQ(TextFromValue12(formula.value()), "=Pinboard(\"sales\",\"caf\xe9\")");
    // 2000 characters are cut to kChars - 1, which is 1,127.
    formula.Set(std::string(2000, 'f'));
    EXPECT_EQ(TextFromValue12(formula.value()), std::string(Text12Holder::kChars - 1, 'f'));
}

}  // namespace
}  // namespace xl
