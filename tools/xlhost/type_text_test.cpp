/*
 * Checks ParseTypeText against type texts it must accept, verifying the result type, argument
 * list, flags, async index and formula argument count. It also checks texts it must reject, each
 * of which has to leave a non-empty error message.
 */
#include <gtest/gtest.h>

#include "tools/xlhost/type_text.h"

namespace xlhost {
namespace {

using C = TypeCode;

TEST(TypeText, ReadsTheAddinsTypeTexts) {
    std::string error;
    auto element = ParseTypeText("UUJCCC$", error);
    ASSERT_TRUE(element) << error;
    EXPECT_EQ(element->result, C::Oper12Ref);
    EXPECT_EQ(element->args, (std::vector<C>{C::Oper12Ref, C::Int, C::CString, C::CString, C::CString}));
    EXPECT_TRUE(element->threadSafe);
    EXPECT_FALSE(element->isVolatile);

    auto pinboard = ParseTypeText(">CCCCCCCCCCX!$", error);
    ASSERT_TRUE(pinboard) << error;
    EXPECT_TRUE(pinboard->voidReturn);
    EXPECT_EQ(pinboard->args.size(), 11u);
    EXPECT_EQ(pinboard->asyncArgIndex, 10);
    EXPECT_EQ(pinboard->FormulaArgCount(), 10u);
    EXPECT_TRUE(pinboard->isVolatile && pinboard->threadSafe);

    auto chip = ParseTypeText(">CCNUUUUX!$", error);
    ASSERT_TRUE(chip) << error;
    EXPECT_EQ(chip->args[2], C::IntPtr);

    auto wide = ParseTypeText("C%D%BAQP#", error);
    ASSERT_TRUE(wide) << error;
    EXPECT_EQ(wide->result, C::CStringW);
    EXPECT_EQ(wide->args, (std::vector<C>{C::CountedW, C::Double, C::Bool, C::Oper12, C::Oper}));
    EXPECT_TRUE(wide->macroEquivalent);

    auto command = ParseTypeText("A", error);
    ASSERT_TRUE(command) << error;
    EXPECT_TRUE(command->args.empty());
}

TEST(TypeText, RejectsWhatTheHostCannotCall) {
    // Each bad text breaks one rule. ">QXX" has two handles, "B$#" combines thread-safe and
    // macro-equivalent, "BZ", "BK" and "F" use unknown codes, and "1CC" has an unknown return
    // code.
    for (const char* bad : {"", ">CC", "BX", "XB", "BZ", "B$#", ">QXX", "1CC", "BK", "F"}) {
        std::string error;
        EXPECT_FALSE(ParseTypeText(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
    std::string error;
    // These test the limit: one return code plus 256 arguments is one over 255 and fails, while
    // 255 arguments pass.
    EXPECT_FALSE(ParseTypeText("B" + std::string(256, 'B'), error));
    EXPECT_TRUE(ParseTypeText("B" + std::string(255, 'B'), error));
}

}  // namespace
}  // namespace xlhost
