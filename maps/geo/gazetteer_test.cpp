/*
 * Tests the gazetteer loaders and lookups on inline text. The cases cover prefix search over named
 * places, the suburb and city indexes, skipping of malformed lines, loading from a scratch folder,
 * and the numbers of street suffixes.
 */
#include "maps/geo/gazetteer.h"

#include <gtest/gtest.h>

#include "maps/geo/geo_test_util.h"

namespace geo {
namespace {

TEST(Gazetteer, NamedPlacesFindTheExactNameBeforeLongerOnes) {
    Gazetteer g;
    g.LoadPlacesText(
        "# name,class,longitude,latitude\n"
        "Hamilton East,suburb,175.3,-37.79\r\n"
        "hamilton,town,175.28,-37.78\n"
        "Palmerston North,city,175.61,-40.35\n"
        "Palmerston,town,170.71,-45.48\n"
        "Hamilton,town,1,1\n");  // same name again: the first stays first
    ASSERT_NE(g.FindNamedPlace("HAMILTON"), nullptr);
    // Two lines share the key "hamilton", and the earlier one at 175.28 wins. The shorter key also
    // sorts before "hamilton east".
    EXPECT_DOUBLE_EQ(g.FindNamedPlace("HAMILTON")->longitude, 175.28);
    EXPECT_DOUBLE_EQ(g.FindNamedPlace("Hamilton E")->latitude, -37.79);
    // "palm" reaches "palmerston" before "palmerston north", so the town at 170.71 is found.
    EXPECT_DOUBLE_EQ(g.FindNamedPlace("palm")->longitude, 170.71);
    EXPECT_DOUBLE_EQ(g.FindNamedPlace("Palmerston N")->longitude, 175.61);
    // No key begins with "hamiltons", so the result is null.
    EXPECT_EQ(g.FindNamedPlace("Hamiltons"), nullptr);
    EXPECT_EQ(g.FindNamedPlace(""), nullptr);

    // Hamilton East is the only suburb, so its index is 0. "Hamilton" is a town and not a suburb.
    EXPECT_EQ(g.FindSuburb("hamilton east"), 0);
    EXPECT_EQ(g.FindSuburb("Hamilton"), -1);
    EXPECT_GE(g.FindCity("PALMERSTON NORTH"), 0);
    EXPECT_GE(g.FindCity("Hamilton"), 0);
    // The cities are hamilton, Palmerston North and Palmerston; the second Hamilton line adds
    // nothing.
    EXPECT_EQ(g.cities().size(), 3u);  // unique names
}

TEST(Gazetteer, MalformedLinesAreSkipped) {
    Gazetteer g;
    g.LoadPlacesText(
        "Good,town,176,-38\n"
        ",town,1,1\n"
        "NoPosition,town\n"
        "Far,town,190,1\n"
        "Text,town,east,south\n"
        "Many,town,1,2,3\n"
        "Trailing,town,1x,2\n"
        "\n;comment\n   \n");
    g.LoadStreetsText(
        "3110,Cameron,Road,Gate Pa,Tauranga,-37.70,176.15\n"
        "311,Short,Road,S,C,-37,176\n"        // postcode of three digits
        "31x0,Bad,Road,S,C,-37,176\n"
        "3110,,Road,S,C,-37,176\n"            // no street name
        "3110,Only,Road,S,C,-37\n"
        "3110,Range,Road,S,C,-97,176\n");
    // Only Good survives. The empty name, missing numbers, longitude 190, text numbers, five
    // fields and "1x" are each rejected.
    ASSERT_EQ(g.namedPlaces().size(), 1u);
    EXPECT_EQ(g.namedPlaces()[0].name, "Good");
    ASSERT_EQ(g.streets().size(), 1u);
    const StreetEntry& s = g.streets()[0];
    // Road is suffix 1. Gate Pa and Tauranga enter the lists through this street line itself.
    EXPECT_EQ(s.postcode, 3110);
    EXPECT_EQ(s.streetType, 1);
    EXPECT_EQ(g.suburbs()[static_cast<size_t>(s.suburb)], "Gate Pa");
    EXPECT_EQ(g.cities()[static_cast<size_t>(s.city)], "Tauranga");
}

TEST(Gazetteer, LoadsItsTwoFilesFromAFolder) {
    test::ScratchFolder folder;
    folder.Write(Gazetteer::kPlacesFile, "Tauranga,town,176.1667,-37.6861\n");
    folder.Write(Gazetteer::kStreetsFile, "3110,Cameron,Road,Gate Pa,Tauranga,-37.7,176.15\n");
    Gazetteer g;
    g.LoadFolder(folder.path());
    EXPECT_EQ(g.namedPlaces().size(), 1u);
    EXPECT_EQ(g.streets().size(), 1u);

    Gazetteer none;
    // A missing folder reads as empty text for both files, leaving the gazetteer empty instead of
    // failing.
    none.LoadFolder(folder.path() + "/missing");
    EXPECT_TRUE(none.empty());
}

TEST(Gazetteer, StreetTypesFromTheSuffixWord) {
    EXPECT_EQ(StreetTypeNumber("ROAD"), 1);
    EXPECT_EQ(StreetTypeNumber("street"), 2);
    EXPECT_EQ(StreetTypeNumber("Crescent"), 7);
    EXPECT_EQ(StreetTypeNumber("grove"), 19);
    EXPECT_EQ(StreetTypeNumber("boulevard"), 0);
    EXPECT_EQ(StreetTypeNumber(""), 0);
}

}  // namespace
}  // namespace geo
