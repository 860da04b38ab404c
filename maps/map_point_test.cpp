/*
 * Checks the parsers declared in map_point.h against fixed texts: colour names and number triples
 * both ways, coordinate texts with and without hemisphere letters, and the catchment and style
 * input columns.
 */
#include "maps/map_point.h"

#include <gtest/gtest.h>

namespace maps {
namespace {

TEST(ColourText, NamesAndNumbers) {
    // Colour numbers put the first value in the lowest byte, so "255 128 0" gives 0x0080FF. A
    // space or comma separates the values, and a missing third value or a trailing comma still
    // parses. A lone value, an empty first or middle value, or a stray suffix such as "0x" fails.
    // 256 leaves the lowest byte at zero.
    const std::pair<const char*, std::optional<Colour>> cases[] = {
        {"Purple", 0x800080},   {"RED", 0x0000FF},       {"aqua", 0xFFFF00},     {"Fuchsia", 0xFF00FF},
        {"255 128 0", 0x0080FF}, {"255,128", 0x0080FF},  {"255,128,", 0x0080FF}, {"256,1,2", 0x020100},
        {"255", std::nullopt},  {"255,128,0x", std::nullopt}, {"", std::nullopt}, {",1,2", std::nullopt},
        {"1,,2", std::nullopt}, {"pink", std::nullopt},
    };
    for (const auto& [text, colour] : cases) EXPECT_EQ(ParseColourText(text), colour) << text;
    // Names come back in the table's own spelling: "aqua" and "Fuchsia" read in as 0xFFFF00 and
    // 0xFF00FF, and those values come out as "cyan" and "magenta".
    EXPECT_EQ(ColourText(0xFFFF00), "cyan");
    EXPECT_EQ(ColourText(0xFF00FF), "magenta");
    EXPECT_EQ(ColourText(0x0080FF), "255,128,0");
}

TEST(CoordinateText, HemispheresAndPlainNumbers) {
    struct Case {
        const char* text;
        double lat, lon;
    };
    // Plain numbers are longitude then latitude. A hemisphere letter before or after the number,
    // in any case, sets the sign by itself, so "-37.41N" and "n-5" both give positive latitudes
    // and "w10" gives -10.
    const Case cases[] = {
        {"176.1E,37.41S", -37.41, 176.1},
        {"37.41S 176.1E", -37.41, 176.1},
        {"176.1 -37.41", -37.41, 176.1},
        {"-37.41N 10W", 37.41, -10},
        {"  0.5e , 1n ", 1, 0.5},
        {"176.1E , 37.41S", -37.41, 176.1},
        {"S37.41 E176.1", -37.41, 176.1},  // hemisphere letters first
        {"w10,n-5", 5, -10},
    };
    for (const auto& c : cases) {
        const TextCoordinates t = ParseCoordinateText(c.text);
        EXPECT_TRUE(t.Valid()) << c.text;
        EXPECT_DOUBLE_EQ(t.latitude, c.lat) << c.text;
        EXPECT_DOUBLE_EQ(t.longitude, c.lon) << c.text;
    }
    // A token counts as a number only when it holds a digit; anything else is a place for the geocoder.
    for (const char* place : {"Tauranga", "Rotorua", "New Plymouth", "Palmerston North", "Mount Eden", "Taupo",
                              "12 Queen St", "176.1 Queen St", "S E", "- .", "Rd5 10", "37.41S Taupo"}) {
        EXPECT_FALSE(ParseCoordinateText(place).Valid()) << place;
    }
    // One coordinate alone is not enough, so a text with only a latitude is not valid.
    EXPECT_FALSE(ParseCoordinateText("37.41S").Valid());
    EXPECT_FALSE(ParseCoordinateText("").Valid());
}

TEST(InputColumns, RadiusAndStyle) {
    EXPECT_EQ(CatchmentFromInput(0), -1);
    EXPECT_EQ(CatchmentFromInput(-1), 0);
    EXPECT_EQ(CatchmentFromInput(12), 12);
    EXPECT_EQ(StyleFromText("  RED STAR "), 4);
    EXPECT_EQ(StyleFromText(""), -1);
    EXPECT_EQ(StyleFromText("Circle"), 3);
    EXPECT_EQ(StyleFromText("square"), std::nullopt);
}

}  // namespace
}  // namespace maps
