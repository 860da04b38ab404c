/*
 * Tests ReadCellValue and FormatCellValue together. Each known type byte is read from a buffer
 * holding exactly one cell, must consume all of it, and must format to the expected text. A run of
 * cells is read in order with the value kinds checked, and unknown or truncated inputs must fail
 * without moving the cursor.
 */
#include "net/cell_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace net {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(CellValueTest, ReadsAndFormatsEveryCellType) {
    const struct {
        Bytes bytes;
        CellType type;
        std::string text;
    } cases[] = {
        {{1, 200}, CellType::Integer, "200"},
        {{2, 0x18, 0xFC}, CellType::Integer, "-1000"},
        {{4, 0xFF, 0xFF, 0xFF, 0x7F}, CellType::Integer, "2147483647"},
        {{16, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, CellType::Real, "1.500000"},
        {{17, 0x98, 0x3A, 0, 0, 0, 0, 0, 0}, CellType::Currency, "1.50"},                   // 15000
        {{17, 0x68, 0xC5, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, CellType::Currency, "-1.50"},  // -15000
        {{17, 0x78, 0xEC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, CellType::Currency, "-0.50"},  // -5000
        {{18, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}, CellType::Date, "31/12/1899"},
        {{19}, CellType::Integer, "0"},
        {{20}, CellType::Integer, "1"},
        {{21}, CellType::Integer, "-1"},
        {{32, 3, 0, 0, 0, 'a', 'b', 'c'}, CellType::Text, "abc"},
        {{33}, CellType::Text, ""},
        {{34, 2, 'h', 'i'}, CellType::Text, "hi"},
        {{253}, CellType::Null, ""},
        {{255}, CellType::End, ""},
    };
    for (const auto& c : cases) {
        ByteRange cursor(c.bytes);
        CellValue cell;
        ASSERT_TRUE(ReadCellValue(cursor, cell)) << int(c.bytes[0]);
        EXPECT_EQ(cell.type, c.type) << int(c.bytes[0]);
        EXPECT_EQ(cell.code, c.bytes[0]);
        // An empty cursor after each read shows that the data length matched the type byte
        // exactly.
        EXPECT_TRUE(cursor.empty()) << int(c.bytes[0]);
        EXPECT_EQ(FormatCellValue(cell), c.text) << int(c.bytes[0]);
    }
}

TEST(CellValueTest, ValuesKeepTheirKinds) {
    // 0xBC614E is 12345678 ten-thousandths, which AsReal gives as 1234.5678. A date cell and the
    // end marker follow in the same buffer.
    const Bytes bytes = {17, 0x4E, 0x61, 0xBC, 0, 0, 0, 0, 0, 18, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 255};
    ByteRange cursor(bytes);
    CellValue cell;
    ASSERT_TRUE(ReadCellValue(cursor, cell));
    EXPECT_TRUE(cell.value.IsMoney());
    EXPECT_DOUBLE_EQ(cell.value.AsReal(), 1234.5678);
    ASSERT_TRUE(ReadCellValue(cursor, cell));
    EXPECT_TRUE(cell.value.IsDate());
    ASSERT_TRUE(ReadCellValue(cursor, cell));
    EXPECT_EQ(cell.type, CellType::End);
    // After End the cursor is empty, and an empty cursor fails.
    EXPECT_FALSE(ReadCellValue(cursor, cell));  // nothing left
}

TEST(CellValueTest, UnknownOrShortCellsAreErrors) {
    const Bytes cases[] = {
        {0}, {3}, {22}, {254}, {1}, {2, 1}, {4, 1, 2, 3}, {16, 0, 0}, {17}, {18, 1},
        {32, 5, 0, 0, 0, 'a'}, {32, 0xFF, 0xFF, 0xFF, 0xFF}, {32, 1, 0}, {34}, {34, 3, 'a'},
    };
    for (const Bytes& b : cases) {
        ByteRange cursor(b);
        CellValue cell;
        EXPECT_FALSE(ReadCellValue(cursor, cell)) << int(b[0]);
        EXPECT_EQ(cell.type, CellType::Error);
        EXPECT_EQ(cursor.size(), b.size());  // not moved
        EXPECT_EQ(FormatCellValue(cell), "");
    }
}

}  // namespace
}  // namespace net
