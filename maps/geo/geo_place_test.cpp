#include "maps/geo/geo_place.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maps/geo/gazetteer.h"
#include "maps/geo/geo_location_text.h"
#include "maps/geo/geo_test_util.h"

namespace geo {
namespace {

class FakeAirports : public AirportDirectory {
public:
    bool FindAirport(std::string_view code, int32_t& country, int32_t& airport, std::string& name) override {
        asked.emplace_back(code);
        if (code != "CHC") return false;
        country = 64;
        airport = 11;
        name = "Christchurch Airport";
        return true;
    }
    std::vector<std::string> asked;
};

// Lookups without any data: an empty gazetteer and a folder without place files.
class GeoPlaceWithoutData : public ::testing::Test {
protected:
    GeoPosition Look(const std::vector<std::string>& parts, int expectedResult = 1) {
        place.SetGazetteer(&empty);
        place.SetFolder(folder.path());
        EXPECT_EQ(place.LookUp(parts), expectedResult);
        return place.Position();
    }
    Gazetteer empty;
    test::ScratchFolder folder;
    FakeAirports airports;
    GeoPlace place{&airports};
};

struct PositionCase {
    std::vector<std::string> parts;
    double latitude;
    double longitude;
    int32_t confidence;
    int32_t country;
};

TEST_F(GeoPlaceWithoutData, CountriesAndBuiltInAirports) {
    const PositionCase cases[] = {
        {{"Main St", "Hamilton", "New Zealand"}, -41.0, 174.0, 600, 64},
        {{"u.s.a."}, 38.0, -97.0, 600, 1},
        {{"USA"}, 38.0, -97.0, 600, 1},
        {{"Canada"}, 60.0, -95.0, 600, 9001},
        {{"  england"}, 54.0, -2.0, 600, 44},
        {{"Somewhere", "SOUTH AFRICA"}, -29.0, 24.0, 600, 27},
        {{"IATA:LHR"}, 51.29, -0.27, 240, 44},
        {{"iata:lhr"}, 51.29, -0.27, 240, 44},
        {{"iata:wlg"}, -41.2, 174.48, 240, 64},
        {{"iata:Syd"}, -33.57, 151.11, 240, 61},  // Sydney is in Australia
        {{"iata:chc"}, -41.0, 174.0, 600, 64},    // server's airport number has no built-in position
        {{"Auckland"}, -41.0, 174.0, 600, 64},    // Auckland names the country
    };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.parts.front());
        const GeoPosition p = Look(c.parts);
        EXPECT_DOUBLE_EQ(p.latitude, c.latitude);
        EXPECT_DOUBLE_EQ(p.longitude, c.longitude);
        EXPECT_EQ(p.confidence, c.confidence);
        EXPECT_EQ(place.Country(), c.country);
    }
}

TEST_F(GeoPlaceWithoutData, AirportCodes) {
    Look({"IATA:LHR"});
    EXPECT_EQ(place.PlaceName(), "London Heathrow Airport");
    EXPECT_EQ(place.Airport(), 3);
    EXPECT_EQ(place.CountryName(), "United Kingdom");

    Look({"iata:chc "});
    EXPECT_EQ(airports.asked, std::vector<std::string>{"CHC"});  // upper case, sent as a value
    EXPECT_EQ(place.Airport(), 11);
    EXPECT_EQ(place.PlaceName(), "Christchurch Airport");

    Look({"iata:abcdefghij"}, 0);  // ten characters: too long, the server is not asked
    EXPECT_EQ(airports.asked.size(), 1u);
    Look({"iata:zzz"}, 0);         // unknown everywhere
    EXPECT_EQ(place.Airport(), -1);
    EXPECT_EQ(place.Position().confidence, 0);
    Look({"iata:"}, 0);

    folder.Write("geoplace_iata.txt", "ZQN,168.74,-45.02\n");
    const GeoPosition p = Look({"iata:zqn"});
    EXPECT_DOUBLE_EQ(p.latitude, -45.02);
    EXPECT_EQ(p.confidence, 300);  // a place-file hit, like those of the other place files
}

TEST_F(GeoPlaceWithoutData, NoPartsAndNothingFound) {
    Look({}, 0);
    Look({"", "  ", "\t"}, 0);
    const GeoPosition p = Look({"Nowhere in particular"});
    EXPECT_EQ(p.confidence, 0);
    EXPECT_EQ(place.CountryName(), "");
}

// Place files and a small gazetteer.
class GeoPlaceWithData : public GeoPlaceWithoutData {
protected:
    void SetUp() override {
        folder.Write("geoplace_all.txt",
                     "# towns\n"
                     "Hamilton,175.2833,-37.7833\n"
                     "zeta,10,10\n");
        folder.Write("geoplace_pa.txt", "Paris,2.3488,48.8534\n");
        folder.Write("geoplace_li.txt", "Li,1,1\n");
        gazetteer.LoadPlacesText(
            "Tauranga,town,176.1667,-37.6861\n"
            "New Plymouth,town,174.08,-39.06\n"
            "Ponsonby,suburb,174.74,-36.85\n"
            "Silverdale,town,174.68,-36.62\n"
            "New Brighton,suburb,172.73,-43.51\n"
            "Palmerston,town,170.72,-45.48\n"
            "Palmerston North,city,175.61,-40.35\n");
        gazetteer.LoadStreetsText(
            "1010,Queen Street,Street,Auckland Central,Auckland,-36.85,174.76\n"
            "1011,Ponsonby,Road,Ponsonby,Auckland,-36.86,174.74\n"
            "0932,Main,Road,Silverdale,Auckland,-36.61,174.67\n");
    }
    GeoPosition LookWith(const std::vector<std::string>& parts) {
        place.SetGazetteer(&gazetteer);
        place.SetFolder(folder.path());
        EXPECT_EQ(place.LookUp(parts), 1);
        return place.Position();
    }
    Gazetteer gazetteer;
};

TEST_F(GeoPlaceWithData, PlacesAndStreets) {
    const PositionCase cases[] = {
        // place files: a postcode after the city is ignored; found with confidence 300
        {{"Hamilton 3204"}, -37.7833, 175.2833, 300, 0},
        {{"10 Grey St", "hamilton"}, -37.7833, 175.2833, 300, 0},
        {{"Zeta"}, -200, -200, 0, 0},      // a capital matches only lines with that capital
        {{"zeta"}, 10, 10, 300, 0},
        {{"Paris"}, 48.8534, 2.3488, 300, 0},  // the prefix file
        {{"Li"}, -200, -200, 0, 0},          // two characters: no prefix file
        // gazetteer
        {{"Tauranga"}, -37.6861, 176.1667, 300, 0},
        {{"12 Queen St", "Auckland Central"}, -36.85, 174.76, 300, 0},
        {{"5 Ponsonby Rd", "Ponsonby", "Auckland"}, -36.86, 174.74, 300, 64},  // Auckland set aside
        {{"7 Queen Street", "Nowhere", "Auckland Central"}, -200, -200, 0, 0},
        {{"3 Main Road", "Auckland Central", "Atlantis"}, -200, -200, 0, 0},   // no street of that name there
        {{"3 Queen", "Auckland Central", "Atlantis"}, -36.85, 174.76, 300, 0}, // one part further up
        {{"1 Main Road", "Silverdale"}, -36.62, 174.68, 300, 0},  // no street search: the named place
        {{"1 Foo St", "Albany"}, -36.72, 174.68, 300, 0},          // built-in
        // words of the country part are not place words ("New" is not New Plymouth)
        {{"Foo St", "Nowhere", "New Zealand"}, -41.0, 174.0, 600, 64},
        {{"New Plymouth"}, -39.06, 174.08, 300, 0},
        {{"Palmerston North"}, -40.35, 175.61, 300, 0},
        // a misspelt last word that is neither a named place nor a suburb: the word before it is not
        // tried on its own
        {{"New Plymoth"}, -200, -200, 0, 0},
        {{"Palmerston Nth"}, -200, -200, 0, 0},
        {{"Nth", "Palmerston"}, -45.48, 170.72, 300, 0},
    };
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.parts.back());
        const GeoPosition p = LookWith(c.parts);
        EXPECT_DOUBLE_EQ(p.latitude, c.latitude);
        EXPECT_DOUBLE_EQ(p.longitude, c.longitude);
        EXPECT_EQ(p.confidence, c.confidence);
        EXPECT_EQ(place.Country(), c.country);
    }
}

TEST_F(GeoPlaceWithData, OverlongPartsAndWordsAreCut) {
    const std::string longPart = std::string(300, 'x') + " " + std::string(200, 'y');
    const GeoPosition p = LookWith({longPart, longPart, longPart, longPart, longPart, longPart, "Hamilton"});
    EXPECT_EQ(p.confidence, 0);  // only six parts are taken; the seventh never reaches the lookup
}

TEST(GeoLocationText, AnswersAsTheCellShowsIt) {
    Gazetteer empty;
    EXPECT_EQ(GeoLocationText({"Tauranga"}, "", nullptr, &empty), "176.1E,37.41S");
    EXPECT_EQ(GeoLocationText({"", "tauranga", ""}, "GEO", nullptr, &empty), "176.1E,37.41S");
    EXPECT_EQ(GeoLocationText({"Tauranga"}, "country", nullptr, &empty), "");
    EXPECT_EQ(GeoLocationText({"Atlantis"}, "", nullptr, &empty), "");
    EXPECT_EQ(GeoLocationText({}, "", nullptr, &empty), "");
    EXPECT_EQ(GeoLocationText({"Main St", "Hamilton", "New Zealand"}, "", nullptr, &empty), "174.000000E,41.000000S");
    EXPECT_EQ(GeoLocationText({"Hamilton", "New Zealand"}, "Country", nullptr, &empty), "New Zealand");
    EXPECT_EQ(GeoLocationText({"iata:lhr"}, "name", nullptr, &empty), "London Heathrow Airport");
    EXPECT_EQ(GeoLocationText({"iata:lhr"}, "", nullptr, &empty), "-0.270000E,-51.290000S");
    EXPECT_EQ(GeoLocationText({"iata:lhr"}, "other", nullptr, &empty), "");

    Gazetteer towns;
    towns.LoadPlacesText("Tauranga,town,176.16667,-37.68611\n");
    EXPECT_EQ(GeoLocationText({"Tauranga"}, "", nullptr, &towns), "176.166670E,37.686110S");
}

}  // namespace
}  // namespace geo
