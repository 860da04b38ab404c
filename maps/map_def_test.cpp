/*
 * Tests map definitions end to end: the World and calibrated projections against hand-worked
 * pixels, the ".mapdef" line parser, loading and saving definition files, building the map list,
 * the picture cache rule with a fake server, and splitting server data text into sections. Each
 * test builds its own MapDef and MapEnvironment. The file tests point env.dataFolder at a
 * TempFolder, so everything they write is removed when the folder goes out of scope.
 */
#include "maps/map_def.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "maps/map_list.h"

namespace maps {
namespace {

// A scratch folder under the system temp directory, named with the process id and a running
// counter so that folders in one run do not collide; it is deleted with its contents on
// destruction, and any errors are ignored.
class TempFolder {
public:
    TempFolder() {
        path_ = std::filesystem::temp_directory_path() / ("maps_test_" + std::to_string(::getpid()) + "_" +
                                                           std::to_string(counter_++));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string Path() const { return path_.string(); }
    std::string Write(const std::string& name, const std::string& text) const {
        const std::string file = (path_ / name).string();
        // The temporary stream is flushed and closed at the end of the statement, so the file is
        // complete before its path is returned.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

private:
    // A single counter is shared by every TempFolder in the process.
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

// One expectation: the input latitude and longitude, the target picture size, and the expected
// pixel.
struct ProjectionCase {
    double lat, lon;
    int W, H;
    int x, y;
};

TEST(WorldProjection, CentreCornersAndScaling) {
    const ProjectionCase cases[] = {
        {0, 0, 2048, 1024, 1023, 511},     // centre
        {-90, -180, 2048, 1024, 0, 1024},  // bottom-left corner
        {90, 180, 2048, 1024, 2048, 0},    // top-right corner
        {45, 90, 2048, 1024, 1535, 255},   // 1023 + 1025/2 = 1535.5 truncated; 511 - 255.5 truncated
        {0, 0, 1024, 512, 511, 255},       // scaled after truncation: 1023*1024/2048, 511*512/1024
        {-37.41, 176.1, 2000, 1000, 1977, 707},  // 2025*2000/2048, 724*1000/1024
    };
    for (const auto& c : cases) {
        // The outputs start at -1 so that a result left unwritten cannot pass as a real pixel.
        int x = -1, y = -1;
        WorldPosition(c.lat, c.lon, c.W, c.H, x, y);
        EXPECT_EQ(x, c.x) << c.lat << "," << c.lon;
        EXPECT_EQ(y, c.y) << c.lat << "," << c.lon;
    }
}

TEST(WorldProjection, IgnoresNamedPlaces) {
    MapDef world;
    // Picture 130 selects the World projection, so the named place "home" at (5, 6) is not used
    // and latitude 0, longitude 0 gives the centre pixel.
    world.builtinPicture = 130;
    world.places.push_back({"home", 5, 6});
    int x = -1, y = -1;
    ASSERT_TRUE(world.PositionOf(0, 0, "home", 2048, 1024, x, y));
    EXPECT_EQ(x, 1023);
    EXPECT_EQ(y, 511);
}

TEST(CalibratedProjection, NewZealandSignsDoNotMatter) {
    MapDef nz;
    // Picture 133 with no table of its own uses the built-in New Zealand table; equal results for
    // either sign of latitude and longitude show that signs are dropped, matching points that hold
    // absolute degrees.
    nz.builtinPicture = 133;
    int x1 = -1, y1 = -1, x2 = -1, y2 = -1;
    ASSERT_TRUE(nz.PositionOf(-36.85, 174.76, "", 652, 904, x1, y1));
    ASSERT_TRUE(nz.PositionOf(36.85, 174.76, "", 652, 904, x2, y2));
    EXPECT_EQ(x1, x2);
    EXPECT_EQ(y1, y2);
    ASSERT_TRUE(nz.PositionOf(36.85, -174.76, "", 652, 904, x2, y2));
    EXPECT_EQ(x1, x2);
}

TEST(CalibratedProjection, PairsOfTheBuiltInTable) {
    // The pair method lands a calibration place on its own pixel only where its neighbours surround it;
    // at the edges of the table it extrapolates from the nearest pair (worked out by hand).
    MapDef nz;
    nz.builtinPicture = 133;
    const ProjectionCase cases[] = {
        {-46.6, 168.33, 652, 904, 128, 797},
        {-39.64, 177.09, 652, 904, 501, 358},
        {-42.417, 173.68333, 652, 904, 358, 536},
    };
    for (const auto& c : cases) {
        int x = -1, y = -1;
        ASSERT_TRUE(nz.PositionOf(c.lat, c.lon, "", c.W, c.H, x, y));
        EXPECT_EQ(x, c.x) << c.lat;
        EXPECT_EQ(y, c.y) << c.lat;
    }
}

TEST(CalibratedProjection, OnePointMapHasNoPosition) {
    // A single point gives no pair to interpolate between, so no position is found even at the
    // point itself, and x keeps its starting -1.
    MapDef map;
    map.calibrationCount = 1;
    map.width = 100;
    map.height = 100;
    map.calibration[0] = {50, 50, 170, 40};
    int x = -1, y = -1;
    EXPECT_FALSE(map.PositionOf(-40, 170, "", 100, 100, x, y));
    EXPECT_FALSE(map.PositionOf(-10, 10, "", 100, 100, x, y));
    EXPECT_EQ(x, -1);
}

TEST(CalibratedProjection, ScaledResultBeyondTargetHasNoPosition) {
    MapDef map;
    // The two points give 10 degrees per 100 pixels: latitude 15 maps to y 50 and longitude 25 to
    // x 150. Scaled to 50 x 50 that x becomes 75, which is beyond 50, while longitude 15 gives x
    // 50 scaled to 25.
    map.calibrationCount = 2;
    map.width = 100;
    map.height = 100;
    map.calibration[0] = {0, 0, 10, 10};
    map.calibration[1] = {100, 100, 20, 20};
    int x = -1, y = -1;
    // Longitude 25 extrapolates to x 150: kept at the table's own size, dropped once scaled.
    ASSERT_TRUE(map.PositionOf(15, 25, "", 100, 100, x, y));
    EXPECT_EQ(x, 150);
    EXPECT_EQ(y, 50);
    x = y = -1;
    EXPECT_FALSE(map.PositionOf(15, 25, "", 50, 50, x, y));
    ASSERT_TRUE(map.PositionOf(15, 15, "", 50, 50, x, y));
    EXPECT_EQ(x, 25);
    EXPECT_EQ(y, 25);
}

TEST(CalibratedProjection, ExtremeTableValuesDoNotOverflow) {
    constexpr std::int32_t kMax = 2147483647;
    MapDef map;
    // Table values, sizes and inputs at the limits of int32 and double, including a negative
    // height; the results are ignored and only the arithmetic is exercised.
    map.calibrationCount = 3;
    map.width = kMax;
    map.height = -kMax;
    map.calibration[0] = {-kMax, kMax, -2147483647.0, 2147483647.0};
    map.calibration[1] = {kMax, -kMax, 2147483647.0, -2147483647.0};
    map.calibration[2] = {kMax, kMax, 1e308, -1e308};
    for (const auto& [lat, lon] : {std::pair{-40.0, 170.0}, {1e300, -1e300}, {0.0, 0.0}, {kMax * 1.0, kMax * 1.0}}) {
        for (const auto& [W, H] : {std::pair{652, 904}, {kMax, kMax}, {1, -kMax}}) {
            int x = -1, y = -1;
            map.PositionOf(lat, lon, "", W, H, x, y);  // any answer, but no overflow
        }
    }
    // The pixel difference of two extreme points does not fit 32 bits: halfway between them is 0.
    MapDef wide;
    wide.calibrationCount = 2;
    wide.width = wide.height = 1000;
    wide.calibration[0] = {-kMax, -kMax, 10, 10};
    wide.calibration[1] = {kMax, kMax, 20, 20};
    int x = -1, y = -1;
    // Longitude 15 lies halfway between 10 and 20, so x is the midpoint of -kMax and kMax, which
    // is 0, and scaling 1000 to 1000 leaves it unchanged.
    ASSERT_TRUE(wide.PositionOf(15, 15, "", 1000, 1000, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST(CalibratedProjection, NoTableAndNoPictureHasNoPosition) {
    // A default MapDef has no calibration points and picture 0, so neither projection applies.
    MapDef map;
    int x = -1, y = -1;
    EXPECT_FALSE(map.PositionOf(-40, 170, "", 100, 100, x, y));
}

TEST(MapDefParsing, KeysValuesAndComments) {
    MapEnvironment env;
    env.dataFolder = "/data";
    MapDef def;
    // The lines test one rule each: keys match case-insensitively after leading white space, an
    // empty "path=" leaves the earlier path, "%APP%" expands to the data folder, "bogus" and a
    // "debug:" key are ignored while debug is off, and "mapdef" and "end" set nothing checked
    // here.
    for (const char* line : {"  NAME=Otago region", "name =ignored", "; name=comment", "path=%APP%/otago.png",
                             "path=", "size=640, 480", "scale=\t10,55", "point=1,2,170.5,45.25", "bogus=1",
                             "debug:scale=99,99", "place=120 340 Head Office,170.1,45.9", "place=7,8",
                             "mapdef", "end"}) {
        def.ParseLine(line, env);
    }
    EXPECT_EQ(def.name, "Otago region");
    EXPECT_EQ(def.path, "/data/otago.png");
    EXPECT_EQ(def.width, 640);
    EXPECT_EQ(def.height, 480);
    EXPECT_EQ(def.scaleUnits, 10);
    EXPECT_EQ(def.scalePixels, 55);
    // The count of 2 comes from the point line plus the place line that carries degrees;
    // "place=7,8" adds neither a point nor a place.
    ASSERT_EQ(def.calibrationCount, 2);
    EXPECT_EQ(def.calibration[0].x, 1);
    EXPECT_DOUBLE_EQ(def.calibration[0].longitude, 170.5);
    EXPECT_DOUBLE_EQ(def.calibration[0].latitude, 45.25);
    EXPECT_EQ(def.calibration[1].x, 120);
    EXPECT_EQ(def.calibration[1].y, 340);
    EXPECT_DOUBLE_EQ(def.calibration[1].longitude, 170.1);
    ASSERT_EQ(def.places.size(), 1u);
    // The place name is stored in lower case.
    EXPECT_EQ(def.places[0].name, "head office");

    // A named place is drawn at its pixel without geocoding or scaling.
    int x = -1, y = -1;
    // Latitude and longitude of -200 do not matter, because a case-insensitive name match returns
    // the place's own pixel, unscaled for the 1000 x 1000 target.
    ASSERT_TRUE(def.PositionOf(-200, -200, "HEAD OFFICE", 1000, 1000, x, y));
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 340);

    // Only with env.debug set is a "debug:" key honoured.
    env.debug = true;
    def.ParseLine("debug:scale=99,98", env);
    EXPECT_EQ(def.scaleUnits, 99);
    EXPECT_EQ(def.scalePixels, 98);

    def.ParseLine("name=" + std::string(80, 'n'), env);
    // The name is cut to kMaxName characters.
    EXPECT_EQ(def.name.size(), 63u);
}

TEST(MapDefParsing, TableHoldsAHundredPoints) {
    MapEnvironment env;
    MapDef def;
    // Only the first kMaxCalibration points are stored and later ones are dropped, so index 99
    // holds the point whose x is 99.
    for (int i = 0; i < 150; ++i) def.ParseLine("point=" + std::to_string(i) + ",0,1,1", env);
    EXPECT_EQ(def.calibrationCount, 100);
    EXPECT_EQ(def.calibration[99].x, 99);
}

TEST(MapDefFiles, LoadSaveAndFolderList) {
    TempFolder folder;
    MapEnvironment env;
    env.dataFolder = folder.Path();
    // The "size" lines are needed only for a realistic file; "b.MAPDEF" shows the suffix matches
    // in any case but is rejected for lacking a name, and "c.txt" is never read.
    folder.Write("a.mapdef", "mapdef\nname=Alpha\nsize=10,10\nend\n");
    folder.Write("b.MAPDEF", "mapdef\nsize=10,10\nend\n");  // no name: not a definition
    folder.Write("c.txt", "name=Other\n");

    MapDef loaded;
    EXPECT_TRUE(loaded.LoadFromFile(folder.Path() + "/a.mapdef", env));
    EXPECT_EQ(loaded.filePath, folder.Path() + "/a.mapdef");
    EXPECT_FALSE(MapDef().LoadFromFile(folder.Path() + "/missing.mapdef", env));

    auto list = LoadMapDefFolder(folder.Path(), env);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->name, "Alpha");

    MapDef imported;
    imported.name = "Imported";
    imported.path = "/pics/My Shop:1.jpg";
    imported.width = 300;
    imported.height = 200;
    ASSERT_TRUE(imported.SaveAsLocalDefinition(env));
    // SafeFileName removes "/", " " and ":" from the picture path, giving "picsMyShop1.jpg".
    EXPECT_EQ(imported.filePath, folder.Path() + "/local-picsMyShop1.jpg.mapdef");
    MapDef reread;
    ASSERT_TRUE(reread.LoadFromFile(imported.filePath, env));
    EXPECT_EQ(reread.name, "Imported");
    EXPECT_EQ(reread.path, "/pics/My Shop:1.jpg");
    EXPECT_EQ(reread.width, 300);

    // Naming a point appends it to the definition's file; a line break in the name adds no line of its own.
    reread.AddNamedPlace("depot", 4, 5);
    // The line breaks are stripped from the name, so "size=1,1" and "place=9,9,evil" stay inside
    // it and change nothing on reload.
    reread.AddNamedPlace("kiosk\r\nsize=1,1\nplace=9,9,evil", 6, 7);
    MapDef again;
    ASSERT_TRUE(again.LoadFromFile(imported.filePath, env));
    ASSERT_NE(again.FindNamedPlace("Depot"), nullptr);
    EXPECT_EQ(again.width, 300);
    EXPECT_EQ(again.FindNamedPlace("evil"), nullptr);
    // Both places come back from the file after reloading.
    ASSERT_EQ(again.places.size(), 2u);
    // The newest place is at the head of the in-memory list.
    EXPECT_EQ(reread.places.front().name, "kiosksize=1,1place=9,9,evil");

    MapDef noPath;
    // Without a picture path nothing is written.
    EXPECT_FALSE(noPath.SaveAsLocalDefinition(env));

    MapList maps;
    std::shared_ptr<MapDef> current;
    // current starts empty, so Rebuild makes the new World definition current.
    maps.Rebuild(current, env);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->name, "World");
    EXPECT_EQ(maps.ForCommand(kCommandMapNewZealand)->builtinPicture, 133);
    EXPECT_EQ(maps.Maps().size(), 4u);  // World, New Zealand, Alpha, the saved import
}

class FakeServer : public MapServer {
public:
    std::string Name() const override { return "Shop"; }
    std::string Host() const override { return "shop.example"; }
    long Port() const override { return 8080; }
    bool IsLocalPc() const override { return localPc; }
    bool Download(const std::string& url, const std::string& file) override {
        downloads.push_back(url);
        if (!succeed) return false;
        std::ofstream(file) << "picture";
        return true;
    }
    bool localPc = false;
    bool succeed = true;
    std::vector<std::string> downloads;
};

TEST(MapDefFiles, PictureFileRule) {
    TempFolder folder;
    FakeServer server;
    MapEnvironment env;
    env.dataFolder = folder.Path();
    env.defaultServer = [&] { return &server; };

    MapDef bound;
    bound.url = "/maps/town.png";
    bound.server = &server;
    // The cached name is "mc_" followed by host and port, then the url with unsafe characters
    // removed: "shop.example-8080-" + "mapstown.png".
    EXPECT_EQ(bound.PictureFile(env), folder.Path() + "/mc_shop.example-8080-mapstown.png");
    EXPECT_EQ(server.downloads.size(), 1u);
    MapDef again = MapDef();
    again.url = bound.url;
    again.server = &server;
    again.PictureFile(env);
    // A second definition with the same url and server finds the cached file and does not download
    // again.
    EXPECT_EQ(server.downloads.size(), 1u);  // cached

    server.localPc = true;
    folder.Write("local.png", "x");
    MapDef local;
    local.url = "http://x/y/local.png";
    local.server = &server;
    // For the "This PC" server, the url's last part resolves to the file of that name in the data
    // folder.
    EXPECT_EQ(local.PictureFile(env), folder.Path() + "/local.png");

    MapDef unbound;
    unbound.url = "http://pics/a.png";
    // With no server bound, the picture comes through env.defaultServer; the failing case below
    // relies on this.
    EXPECT_EQ(unbound.PictureFile(env), folder.Path() + "/mc_i-httppicsa.png");

    server.succeed = false;
    MapDef failing;
    failing.url = "http://pics/b.png";
    EXPECT_EQ(failing.PictureFile(env), "");
    // A failed download gives an empty file name and leaves path empty.
    EXPECT_EQ(failing.path, "");
}

TEST(ServerDataFile, SectionsBecomeServerOwnedDefinitions) {
    FakeServer server;
    MapEnvironment env;
    auto sections = ReadServerDataSections(
        "other=1\nMAPDEF\nname=Depots\npoint=1,1,1,1\nend\noverlaydef\nname=Shops\ndesc=All shops\n"
        "url=http://x/shops.eov\nend\nname=outside\n",
        &server, env);
    ASSERT_EQ(sections.maps.size(), 1u);
    EXPECT_EQ(sections.maps[0]->name, "Depots");
    EXPECT_TRUE(sections.maps[0]->serverOwned);
    EXPECT_EQ(sections.maps[0]->server, &server);
    ASSERT_EQ(sections.overlays.size(), 1u);
    EXPECT_EQ(sections.overlays[0]->name, "Shops");
    EXPECT_EQ(sections.overlays[0]->description, "All shops");
    EXPECT_EQ(sections.overlays[0]->url, "http://x/shops.eov");
}

}  // namespace
}  // namespace maps
