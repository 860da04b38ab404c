/*
 * Checks the encoder byte for byte against hand-written layouts and decodes each result back
 * through PackedDecimalValue. It covers the short and long forms, the four-byte id, cutting to 64
 * digits, a bad digit nibble and missing digit bytes.
 */
#include "net/packed_decimal.h"

#include <gtest/gtest.h>

#include <string>

namespace net {
namespace {

// The default id 1 is why every expected byte string below has 0x01 as its id byte.
std::string Encode(std::string_view text, std::uint32_t id = 1) {
    std::string out;
    EncodePackedDecimal(text, id, out);
    return out;
}

double Value(const std::string& bytes) {
    return PackedDecimalValue(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

TEST(PackedDecimalTest, MinusOneHalf) {
    const std::string bytes = Encode("-0.5", 9);
    // The input "-0.5" gives 0x81: sign bit 0x80, BCD bytes - 1 of 0, and 1 integer digit; then id
    // 9, then digits "05".
    EXPECT_EQ(bytes, std::string("\x81\x09\x05", 3));  // negative, one integer digit, short form
    EXPECT_DOUBLE_EQ(Value(bytes), -0.5);
}

TEST(PackedDecimalTest, ShortAndLongForms) {
    // ".25" has no integer digits, so D is 0x00. "1x5" has no point, so all 3 characters are
    // integer digits; they pack as 1, 0, 5 into 0x10 0x50, with D = (1 << 3) | 3 = 0x0B.
    const struct {
        const char* text;
        std::string bytes;  // descriptor, [count], id 1, BCD
        double value;
    } cases[] = {
        {"123.45", std::string("\x13\x01\x12\x34\x50", 5), 123.45},
        {"0", std::string("\x01\x01\x00", 3), 0.0},
        {".25", std::string("\x00\x01\x25", 3), 0.25},
        {"-1234567.8", std::string("\x9F\x01\x12\x34\x56\x78", 6), -1234567.8},
        {"12345678", std::string("\x28\x03\x01\x12\x34\x56\x78", 7), 12345678.0},  // 8 integer digits: long
        {"1.23456789", std::string("\x21\x04\x01\x12\x34\x56\x78\x90", 8), 1.23456789},  // 9 digits: long
        {"", std::string("\x00\x01\x00", 3), 0.0},
        {"1x5", std::string("\x0B\x01\x10\x50", 4), 105.0},  // a non-digit packs as 0
    };
    for (const auto& c : cases) {
        const std::string bytes = Encode(c.text);
        EXPECT_EQ(bytes, c.bytes) << c.text;
        EXPECT_DOUBLE_EQ(Value(bytes), c.value) << c.text;
    }
}

TEST(PackedDecimalTest, WideIdAndLongNumbers) {
    const std::string wide = Encode("7", 300);
    EXPECT_EQ(static_cast<std::uint8_t>(wide[0]), 0x41);  // bit 6: four-byte id
    PackedDecimalLayout layout;
    ASSERT_TRUE(ParsePackedDecimal(reinterpret_cast<const std::uint8_t*>(wide.data()), wide.size(), layout));
    EXPECT_EQ(layout.id, 300u);
    EXPECT_DOUBLE_EQ(Value(wide), 7.0);

    const std::string forty = "1234567890123456789012345678901234567890";
    // 30 integer digits and 40 digits in all take the long form (D = 0x20 | 30) with 20 BCD bytes;
    // the value is compared as a double.
    EXPECT_DOUBLE_EQ(Value(Encode(forty.substr(0, 30) + "." + forty.substr(30))), 123456789012345678901234567890.0);
    // More than 64 digits are cut to 64.
    const std::string long70(70, '1');
    // "0." followed by 70 ones is 71 digits, which are cut to 64, so there are 32 BCD bytes.
    const std::string bytes = Encode("0." + long70);
    ASSERT_TRUE(ParsePackedDecimal(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), layout));
    EXPECT_EQ(layout.bcdBytes, 32u);
}

TEST(PackedDecimalTest, DigitNibbleAboveNineEndsTheNumber) {
    // D 0x13 states 3 integer digits in 3 BCD bytes; the nibble A after the 1 ends the number at
    // 1.
    const std::string bytes("\x13\x01\x1A\x34\x50", 5);  // 1, then nibble 10
    EXPECT_DOUBLE_EQ(Value(bytes), 1.0);
    // There is a descriptor and an id byte but no digit bytes, so the layout does not fit and the
    // value is 0.
    EXPECT_DOUBLE_EQ(Value(std::string("\x13\x01", 2)), 0.0);  // digits missing
}

}  // namespace
}  // namespace net
