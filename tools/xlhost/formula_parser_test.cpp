/*
 * Tests the formula parser three ways. Formulas are parsed and rendered back in R1C1 from a given
 * cell, malformed inputs must fail with a message, and limits on nesting and on address range are
 * checked.
 */
#include <gtest/gtest.h>

#include <string>

#include "tools/xlhost/formula.h"

namespace xlhost {
namespace {

struct RenderCase {
    const char* formula;
    // From cell (1,1), A1 renders as R[-1]C[-1] and $B$2 as R2C2, so these are zero-based and the
    // cell is B2.
    int row, col;  // the formula's own cell
    const char* r1c1;
};

class FormulaRenderTest : public testing::TestWithParam<RenderCase> {};

TEST_P(FormulaRenderTest, ParsesAndRendersInR1C1) {
    const auto& c = GetParam();
    ParsedFormula parsed = ParseFormula(c.formula);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(RenderR1C1(parsed.root, c.row, c.col), c.r1c1);
}

INSTANTIATE_TEST_SUITE_P(
    Formulas, FormulaRenderTest,
    testing::Values(RenderCase{R"(=Element("a,b,c",2))", 0, 0, R"(=Element("a,b,c",2))"},
                    RenderCase{"= f( A1 , $B$2, A1:C3 )", 1, 1, "=f(R[-1]C[-1],R2C2,R[-1]C[-1]:R[1]C[1])"},
                    RenderCase{"=F(B$2,$A3)", 1, 1, "=F(R2C,R[1]C1)"},
                    RenderCase{"=F(,1,)", 0, 0, "=F(,1,)"},
                    RenderCase{"=F()", 0, 0, "=F()"},
                    RenderCase{R"(=F(G(1),"x""y",TRUE,false))", 0, 0, R"(=F(G(1),"x""y",TRUE,FALSE))"},
                    RenderCase{"=F(-1.5,+2,1E3,.5)", 0, 0, "=F(-1.5,2,1000,0.5)"},
                    RenderCase{"=F(-A1)", 0, 0, "=F(-RC)"},
                    RenderCase{"=F(#N/A,#div/0!)", 0, 0, "=F(#N/A,#DIV/0!)"},
                    RenderCase{"=F({1,2;3,-4})", 0, 0, "=F({1,2;3,-4})"},
                    RenderCase{"=F(NoSuchName)", 0, 0, "=F(#NAME?)"},
                    RenderCase{"=GET.BAR(10)", 0, 0, "=GET.BAR(10)"},
                    RenderCase{"=XFD1048576", 0, 0, "=R[1048575]C[16383]"},
                    RenderCase{"=\"Zürich\"", 0, 0, "=\"Zürich\""}));

class FormulaErrorTest : public testing::TestWithParam<std::string> {};

TEST_P(FormulaErrorTest, IsRejected) {
    ParsedFormula parsed = ParseFormula(GetParam());
    EXPECT_FALSE(parsed.ok);
    EXPECT_FALSE(parsed.error.empty());
}

INSTANTIATE_TEST_SUITE_P(Malformed, FormulaErrorTest,
                         testing::Values("Element(1)", "", "=", "=F(1", "=\"abc", "=F(1,2))", "=F(1 2)",
                                         "={1,2;3}", "={1,F(2)}", "=F(#WHAT)", "=1..2", "=F(G(1)",
                                         "=" + std::string(200, '(')));

TEST(FormulaParser, DeepNestingEndsInAnError) {
    std::string formula = "=";
    // Each nested call adds a depth level, so 500 levels fail well past the limit of 64.
    for (int i = 0; i < 500; ++i) formula += "F(";
    formula += "1";
    for (int i = 0; i < 500; ++i) formula += ")";
    EXPECT_FALSE(ParseFormula(formula).ok);
}

TEST(FormulaParser, OutOfRangeAddressesAreNames) {
    // Beyond the last row or column the word is a (undefined) name, not a cell.
    for (const char* f : {"=F(XFE1)", "=F(A1048577)", "=F(A0)"}) {
        ParsedFormula parsed = ParseFormula(f);
        ASSERT_TRUE(parsed.ok) << f;
        EXPECT_EQ(parsed.root.args[0].kind, Expr::Kind::Constant) << f;
    }
}

}  // namespace
}  // namespace xlhost
