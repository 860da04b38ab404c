#include "buckets/filter_data.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

namespace buckets {
namespace {

// Each test uses cells of its own sheet id: the filter list lives as long as the process.
CellKey Cell(std::uintptr_t sheet, int row, int column) { return CellKey{sheet, row, column}; }

TEST(FilterDataTest, ReferenceTextNamesTheFilterAndKeepsItsIdentityInTheSameCell) {
    const std::string first = SetCellFilter(Cell(101, 1, 1), "Sales", {});
    EXPECT_TRUE(std::regex_match(first, std::regex("Sales Filter: \\([0-9A-F]{8}\\)"))) << first;
    EXPECT_EQ(FilterLine(first), "F,Sales\n");

    // Entered again in the same cell: new texts, same identity.
    const std::string again = SetCellFilter(Cell(101, 1, 1), "Region", {"north"});
    EXPECT_EQ(again.substr(again.size() - 11), first.substr(first.size() - 11));
    EXPECT_EQ(FilterLine(first), "F,Region,north\n");

    // Another cell (or the same cell of another sheet) has a filter of its own.
    const std::string other = SetCellFilter(Cell(102, 1, 1), "Region", {"south"});
    EXPECT_NE(other, again);
    EXPECT_EQ(FilterLine(other), "F,Region,south\n");
    EXPECT_EQ(FilterLine(again), "F,Region,north\n");
}

TEST(FilterDataTest, FilterLineByParametersPresent) {
    struct Case {
        std::array<std::string_view, 4> params;
        const char* line;
    } cases[] = {
        {{}, "F,Sales\n"},
        {{"a"}, "F,Sales,a\n"},
        {{"a", "b"}, "F,Sales,a,b\n"},
        {{"a", "b", "c"}, "F,Sales,a,b,c\n"},
        {{"a", "b", "c", "d"}, "F,Sales,a,b,c,d\n"},
        // Blank parameters keep their places; only trailing blank ones are left out.
        {{"a", "", "c", "d"}, "F,Sales,a,,c,d\n"},
        {{"", "b"}, "F,Sales,,b\n"},
        {{"", "", "", "d"}, "F,Sales,,,,d\n"},
        {{"a", "b", "", ""}, "F,Sales,a,b\n"},
        {{"", "", "", ""}, "F,Sales\n"},
    };
    int row = 0;
    for (const auto& c : cases) {
        const std::string ref = SetCellFilter(Cell(103, ++row, 2), "Sales", c.params);
        EXPECT_EQ(FilterLine(ref), c.line);
        const auto found = FindFilter(ref);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->name, "Sales");
    }
}

TEST(FilterDataTest, TextsThatNameNoFilter) {
    const std::string ref = SetCellFilter(Cell(104, 1, 1), "Sales", {"a"});
    char unknown[32];
    std::snprintf(unknown, sizeof unknown, "Sales Filter: (%08X)", 0xFFFFFFF0u);
    for (const std::string& text : {std::string(), std::string("Sales Filter: 12345678"), std::string("x (00000000)"),
                                   std::string("x ()"), std::string("x (zz)"), std::string(unknown)}) {
        EXPECT_FALSE(FindFilter(text)) << text;
        EXPECT_EQ(FilterLine(text), "") << text;
    }
    // Up to eight digits are read: a ninth character is not part of the identity.
    EXPECT_TRUE(FindFilter(ref + "9"));
    EXPECT_TRUE(FindFilter(ref.substr(0, ref.size() - 1)));  // without the closing parenthesis
}

TEST(FilterDataTest, NamesWithParenthesesAndLongNamesStayFindable) {
    const std::string paren = SetCellFilter(Cell(105, 1, 1), "Sales (North)", {"1"});
    EXPECT_EQ(FilterLine(paren), "F,Sales (North),1\n");

    const std::string longName(300, 'n');
    const std::string ref = SetCellFilter(Cell(105, 2, 1), longName, {});
    EXPECT_EQ(ref.size(), 254u);
    EXPECT_TRUE(std::regex_search(ref, std::regex(" Filter: \\([0-9A-F]{8}\\)$")));
    EXPECT_EQ(FilterLine(ref), "F," + longName + "\n");  // the filter keeps the whole name
}

TEST(FilterDataTest, ReferenceTextFormat) {
    EXPECT_EQ(FilterReferenceText("Sales", 0x2A), "Sales Filter: (0000002A)");
    EXPECT_EQ(FilterReferenceText("", 0xABCDEF12u), " Filter: (ABCDEF12)");
}

}  // namespace
}  // namespace buckets
