/*
 * Checks the array helpers: the splitting of output field names, the "[Set]" count text, and
 * ChipArrayArea's cell and text limits. It also checks that only whole rows are kept, that an
 * empty area gives an error, and how values convert.
 */
#include "chips/chip_array.h"

#include <gtest/gtest.h>

#include "xl/excel_text.h"

namespace chips {
namespace {

TEST(ChipArrayTest, OutputFieldsSplitAtCommasAndSemicolons) {
    struct Case {
        const char* text;
        std::vector<std::string> fields;
    } const cases[] = {
        {"name; price", {"name", "price"}},
        {"name,,price", {"name", "price"}},
        {" a ,\tb;c", {"a ", "b", "c"}},  // only leading blanks go
        {"", {}},
        {",; ;", {}},
    };
    // The case's input is streamed with a failure so the failing case can be seen.
    for (const Case& c : cases) EXPECT_EQ(SplitOutputFields(c.text), c.fields) << c.text;
}

TEST(ChipArrayTest, SetCountTexts) {
    EXPECT_EQ(SetCountText(0, "Products"), "0 Products [Set]");
    EXPECT_EQ(SetCountText(1, "Products"), "1 Products [Set]");
    EXPECT_EQ(SetCountText(42, "Our Stores"), "42 Our Stores [Set]");
    EXPECT_EQ(SetCountText(7, ""), "7 Unknown [Set]");
}

// Fills rows until the area refuses one; returns the rows taken.
int FillRows(ChipArrayArea& area, int columns, const base::FieldValue& cell, int wanted) {
    // Start resets the counts, so one area serves every case in turn.
    area.Start(columns);
    const std::vector<base::FieldValue> row(static_cast<std::size_t>(columns), cell);
    for (int r = 0; r < wanted; ++r) {
        if (!area.AddRow(row)) break;
    }
    return area.rows();
}

TEST(ChipArrayTest, OnlyWholeRowsThatFitTheAreaAreReturned) {
    auto area = std::make_unique<ChipArrayArea>();
    const base::FieldValue number = base::FieldValue::FromInt32(7);
    const base::FieldValue longText = base::FieldValue::FromBytes(std::string(300, 'x'));  // stored as 254
    struct Case {
        int columns;
        base::FieldValue cell;
        int rows;
    } const cases[] = {
        {1, number, 6000},                       // the cell limit
        {2, number, 3000},
        {7, number, 857},                        // 5999 cells: a partial row is never written
        {1, longText, 1200000 / 255},            // the text limit: 4705 texts of 255 bytes
        {3, base::FieldValue::FromBytes(""), 2000},
    };
    for (const Case& c : cases) {
        // Asks for 7000 rows, more than either limit allows. A 300-character text counts 255
        // bytes, and 4705 x 255 = 1,199,775 leaves too little room for a 4706th.
        EXPECT_EQ(FillRows(*area, c.columns, c.cell, 7000), c.rows) << c.columns;
        // Whichever limit stopped the fill, neither counter may pass its buffer size.
        EXPECT_LE(area->usedCells(), ChipArrayArea::kCells);
        EXPECT_LE(area->usedTextBytes(), ChipArrayArea::kTextBytes);
        const xl::XLOPER* result = area->Finish();
        ASSERT_EQ(result->xltype, xl::xltypeMulti);
        EXPECT_EQ(result->val.array.rows, c.rows);
        EXPECT_EQ(result->val.array.columns, c.columns);
    }
    // The last text cell holds 254 characters and sits wholly inside the area.
    FillRows(*area, 1, longText, 7000);
    const xl::XLOPER* result = area->Finish();
    // With one column, the last row's cell is the array's last cell.
    const xl::XLOPER& last = result->val.array.lparray[result->val.array.rows - 1];
    EXPECT_EQ(xl::TextFromValue(&last), std::string(254, 'x'));
}

TEST(ChipArrayTest, NothingFittedGivesAnErrorAndTextsConvertAsOldStyleValues) {
    auto area = std::make_unique<ChipArrayArea>();
    // Finishing with no row added gives an error rather than an empty array.
    area->Start(1);
    EXPECT_EQ(xl::BaseType(area->Finish()->xltype), xl::xltypeErr);

    area->Start(3);
    // The first two values are expected back as numbers and the third as text.
    ASSERT_TRUE(area->AddRow({base::FieldValue::FromInt64(5), base::FieldValue::FromDouble(2.5),
                              base::FieldValue::FromBytes("Auckland")}));
    const xl::XLOPER* r = area->Finish();
    EXPECT_EQ(r->val.array.lparray[0].xltype, xl::xltypeNum);
    EXPECT_EQ(r->val.array.lparray[0].val.num, 5);
    EXPECT_EQ(r->val.array.lparray[1].val.num, 2.5);
    EXPECT_EQ(xl::TextFromValue(&r->val.array.lparray[2]), "Auckland");
    // The area was started with 3 columns, so a one-value row is refused.
    EXPECT_FALSE(area->AddRow({base::FieldValue()}));  // wrong width: refused
}

}  // namespace
}  // namespace chips
