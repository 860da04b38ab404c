/*
 * Tests the weather answer from kind parsing and town lookup through to whole answers. The
 * WeatherFolder fixture gives each test its own empty data folder and writes files with a chosen
 * age. WeatherFromServer adds a local reference server, with injected faults, so fetching, refusal
 * and no-answer paths can be checked against the files left on disk.
 */
#include "retail/weather.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "net/transport/ref_server_test_util.h"
#include "net/transport/servers_def.h"
#include "retail/weather_files.h"
#include "retail/weather_towns.h"

namespace retail {
namespace {

namespace fs = std::filesystem;

constexpr char kTowns[] =
    "# place,group,latitude,longitude,name\n"
    "1002,1,-36.8485,174.7633,Auckland\n"
    "1004,1,-37.6878,176.1651,Tauranga\n"
    "2004,2,-45.8788,170.5028,Dunedin\n";

class WeatherFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep concurrent runs and different tests out of each
        // other's folders.
        folder_ = fs::temp_directory_path() / ("retail-weather-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier crashed run may have left.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        environment_.dataFolder = folder_.string();
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }
    void Write(const std::string& name, const std::string& text, std::chrono::hours age = std::chrono::hours(0)) {
        std::ofstream(PathOf(name), std::ios::binary) << text;
        // Backdating the write time lets a test make a file look older than the six-hour refresh
        // limit.
        fs::last_write_time(PathOf(name), fs::file_time_type::clock::now() - age);
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(PathOf(name), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Numbers are shown through std::to_string, which is why expected numbers read like
    // "0.000000".
    static std::string Shown(const RetailAnswer& a) { return a.isNumber ? std::to_string(a.number) : a.text; }

    fs::path folder_;
    WeatherEnvironment environment_;
};

TEST(WeatherKinds, KindIgnoresCaseAndNamesItsFile) {
    EXPECT_EQ(ParseWeatherKind("SKY"), WeatherKind::Sky);
    EXPECT_EQ(ParseWeatherKind("TEMP"), WeatherKind::Temperature);
    // Whole words only: "temperature" and "sk" are not taken as prefixes.
    for (const char* other : {"rain", "", "temperature", "sk"}) EXPECT_EQ(ParseWeatherKind(other), WeatherKind::Other);
    EXPECT_EQ(WeatherFileName(WeatherKind::Sky, 2), "vt.geo.towns.skycond.g2.txt");
    EXPECT_EQ(WeatherFileName(WeatherKind::Temperature, 11), "vt.geo.towns.curtemp.g11.txt");
}

TEST(WeatherTowns, LinesAreCheckedFieldByField) {
    // Spaces around each field and around the name are trimmed.
    const auto good = ParseWeatherTownLine("1004, 1, -37.6878, 176.1651, Tauranga ");
    ASSERT_TRUE(good);
    EXPECT_EQ(good->placeNumber, 1004);
    EXPECT_EQ(good->fileGroup, 1);
    EXPECT_EQ(good->name, "Tauranga");
    // In order, the bad lines are: a comment, an empty line, an empty name, a place that is not a
    // number, a latitude that is not a number, a latitude beyond 90, and too few fields.
    for (const char* bad : {"# 1004,1,-37.6,176.1,Tauranga", "", "1004,1,-37.6,176.1,", "x,1,-37.6,176.1,Tauranga",
                            "1004,1,south,176.1,Tauranga", "1004,1,-97,176.1,Tauranga", "1004,1,-37.6"})
        EXPECT_FALSE(ParseWeatherTownLine(bad)) << bad;
}

TEST(WeatherTowns, NameFirstThenTheNearestPlaceButNoCountryCentre) {
    std::vector<WeatherTown> towns;
    std::istringstream lines(kTowns);
    for (std::string line; std::getline(lines, line);)
        if (auto t = ParseWeatherTownLine(line)) towns.push_back(*t);
    ASSERT_EQ(towns.size(), 3u);

    EXPECT_EQ(FindWeatherTown(towns, " tauranga ", {})->placeNumber, 1004);
    // Takapuna lies about 7 km from central Auckland; Hamilton about 100 km.
    EXPECT_EQ(FindWeatherTown(towns, "Takapuna", {-36.79, 174.77, 300})->placeNumber, 1002);
    // About 100 km is beyond the 25 km limit, so no town is found.
    EXPECT_EQ(FindWeatherTown(towns, "Hamilton", {-37.787, 175.279, 300}), nullptr);
    // The position is within a few kilometres of Auckland, so only its confidence of 600 keeps it
    // from matching.
    EXPECT_EQ(FindWeatherTown(towns, "New Zealand", {-36.85, 174.76, 600}), nullptr);
    EXPECT_EQ(FindWeatherTown(towns, "Atlantis", {}), nullptr);
    // Empty text finds nothing, even with a good position.
    EXPECT_EQ(FindWeatherTown(towns, "", {-36.85, 174.76, 300}), nullptr);
}

TEST_F(WeatherFolder, ReadsTheTownsLineFromTheFilesAtHandWithoutAServer) {
    Write(kWeatherTownsFile, kTowns);
    // Long and malformed lines before the town's own line are passed over.
    Write("vt.geo.towns.skycond.g1.txt", std::string(5000, '9') + ",1\n1002\nbad,4\n1004,3\n1004,1\n");
    // A temperature that is not a number, for the "No value recorded" case.
    Write("vt.geo.towns.curtemp.g1.txt", "1004,x\n");
    // Group 2 has a line for another place but none for Dunedin's 2004.
    Write("vt.geo.towns.skycond.g2.txt", "2001,1\n");
    struct Case {
        const char* town;
        const char* kind;
        std::string shown;
    } cases[] = {
        {"Tauranga", "sky", "State=3"},        // the first line of the place wins
        {"Tauranga", "rain", "0.000000"},      // another kind is the number 0
        {"Tauranga", "temp", kNoValue},        // a value that is not a number
        {"Auckland", "sky", kNoValue},         // a line without a value
        {"Dunedin", "sky", kNoValue},          // no line for the place
        {"Dunedin", "temp", kNoServer},        // no file and no server to fetch it from
        {"Atlantis", "sky", kUnknownTown},
    };
    // The environment has no server, so each answer comes only from the files written above.
    for (const auto& c : cases) EXPECT_EQ(Shown(AnswerWeather(c.town, c.kind, environment_)), c.shown) << c.town;

    // Without the town list and without a server to fetch it from, no town is called unknown: the server
    // is out of reach, whatever the geocoder knows.
    fs::remove(PathOf(kWeatherTownsFile));
    environment_.locate = [](std::string_view text) {
        return text == "Tauranga" ? geo::GeoPosition{-37.69, 176.17, 300} : geo::GeoPosition{};
    };
    EXPECT_EQ(Shown(AnswerWeather("Tauranga", "sky", environment_)), kNoServer);
    EXPECT_EQ(Shown(AnswerWeather("Atlantis", "sky", environment_)), kNoServer);
}

TEST_F(WeatherFolder, AskTheGeocoderOnlyForTextsTheListDoesNotName) {
    Write(kWeatherTownsFile, kTowns);
    Write("vt.geo.towns.skycond.g1.txt", "1002,2\n1004,1\n");
    int asked = 0;
    environment_.locate = [&](std::string_view text) {
        ++asked;
        return text == "Takapuna" ? geo::GeoPosition{-36.79, 174.77, 300} : geo::GeoPosition{};
    };
    // The name matches with its case ignored, so the geocoder is not called at all.
    EXPECT_EQ(Shown(AnswerWeather("TAURANGA", "Sky", environment_)), "Sunny");
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(Shown(AnswerWeather("Takapuna", "sky", environment_)), "State=2");
    EXPECT_EQ(Shown(AnswerWeather("Atlantis", "sky", environment_)), kUnknownTown);
    // Takapuna and Atlantis each ask once; Atlantis gets confidence 0 and so is an unknown town.
    EXPECT_EQ(asked, 2);
}

class WeatherFromServer : public WeatherFolder {
protected:
    void Use(const net::testing::RefServer& server) {
        // The reference server listens on loopback; pointing the environment at it turns fetching
        // on.
        server_.SetAddress("127.0.0.1:" + std::to_string(server.port()));
        environment_.server = &server_;
    }
    net::ServersDef server_;
};

TEST_F(WeatherFromServer, FetchesMissingFilesAndThoseSixHoursOld) {
    // Each server test is skipped when the reference server is not available.
    if (!net::testing::RefServer::Available()) GTEST_SKIP() << "reference server not built";
    net::testing::RefServer server;
    Use(server);
    // An empty folder: the town list and the files come from the server (Tauranga: sunny, 21 degrees).
    EXPECT_EQ(Shown(AnswerWeather("Tauranga", "sky", environment_)), "Sunny");
    EXPECT_EQ(Shown(AnswerWeather("Tauranga", "TEMP", environment_)), "21.000000");
    EXPECT_TRUE(fs::exists(PathOf(kWeatherTownsFile)));

    // Five hours is under the limit, so the local "State=3" is used and nothing is fetched.
    Write("vt.geo.towns.skycond.g1.txt", "1004,3\n", std::chrono::hours(5));
    EXPECT_EQ(Shown(AnswerWeather("Tauranga", "sky", environment_)), "State=3");
    // At seven hours the file is fetched again: the server's sunny state replaces it and its age
    // drops below a minute.
    Write("vt.geo.towns.skycond.g1.txt", "1004,3\n", std::chrono::hours(7));
    EXPECT_EQ(Shown(AnswerWeather("Tauranga", "sky", environment_)), "Sunny");
    EXPECT_LT(*DataFileAgeSeconds(PathOf("vt.geo.towns.skycond.g1.txt")), 60);
}

TEST_F(WeatherFromServer, AFailedDownloadKeepsTheOlderFile) {
    if (!net::testing::RefServer::Available()) GTEST_SKIP() << "reference server not built";
    // The sky file's connection is closed, which is no answer; the temperature file gets status
    // 500, which is a refusal.
    net::testing::RefServer server({"--fault-pinboard", "/vts/data/vt.geo.towns.skycond.g1.txt:close",
                                    "--fault-pinboard", "/vts/data/vt.geo.towns.curtemp.g1.txt:http500"});
    Use(server);
    Write("vt.geo.towns.skycond.g1.txt", "1004,3\n", std::chrono::hours(7));
    // The closed connection fails the fetch, but the seven-hour-old file stays and is still read.
    EXPECT_EQ(Shown(AnswerWeather("Tauranga", "sky", environment_)), "State=3");
    EXPECT_EQ(Read("vt.geo.towns.skycond.g1.txt"), "1004,3\n");
    // The server answered (status 500) without the file: nothing is recorded, the server was reached.
    EXPECT_EQ(Shown(AnswerWeather("Tauranga", "temp", environment_)), kNoValue);
    // The refused fetch keeps no file, and the failed sky fetch leaves no side file behind.
    EXPECT_FALSE(fs::exists(PathOf("vt.geo.towns.curtemp.g1.txt")));
    EXPECT_FALSE(fs::exists(PathOf("vt.geo.towns.skycond.g1.txt.part")));
}

TEST_F(WeatherFromServer, AServerWithoutTheTownListAnsweredSoItIsReachedButNoTownIsCalledUnknown) {
    if (!net::testing::RefServer::Available()) GTEST_SKIP() << "reference server not built";
    // The town list is refused with 404, while the weather files are still offered.
    net::testing::RefServer server({"--fault-pinboard", "/vts/data/vt.geo.towns.txt:http404"});
    Use(server);
    environment_.locate = [](std::string_view text) {
        return text == "Tauranga" ? geo::GeoPosition{-37.69, 176.17, 300} : geo::GeoPosition{};
    };
    for (const char* town : {"Tauranga", "Atlantis"}) {
        // A refused list means the server answered, so the answer is "No value recorded" and no
        // town is called unknown, whatever the geocoder says.
        EXPECT_EQ(Shown(AnswerWeather(town, "sky", environment_)), kNoValue) << town;
        EXPECT_FALSE(fs::exists(PathOf(kWeatherTownsFile)));
    }
    // With the list at hand the list decides again.
    Write(kWeatherTownsFile, kTowns);
    // With the list at hand again, a fresh list is not fetched, and Atlantis is unknown because
    // the list does not name it.
    EXPECT_EQ(Shown(AnswerWeather("Atlantis", "sky", environment_)), kUnknownTown);
    EXPECT_EQ(Shown(AnswerWeather("Tauranga", "sky", environment_)), "Sunny");

    // A server that cannot be reached: only then is the answer that the server is out of reach.
    fs::remove(PathOf(kWeatherTownsFile));
    // Nothing listens on port 1, so the fetch gets no answer and the server counts as out of
    // reach.
    server_.SetAddress("127.0.0.1:1");
    EXPECT_EQ(Shown(AnswerWeather("Tauranga", "sky", environment_)), kNoServer);
}

}  // namespace
}  // namespace retail
