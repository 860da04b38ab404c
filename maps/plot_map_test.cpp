/*
 * Checks PlotMap from outside by adding points, draining the decoding worker with FinishDecoding,
 * and then checking grouping, map choice, painting and PNG export against exact weights,
 * rectangles and pixel colours. The fake look-up below knows only "Tauranga", so any other text
 * decodes only as a coordinate text or an airport code, and is otherwise drawn only at a named
 * place. The tests follow the same order of calls as the plot command: add points, FinishDecoding,
 * GroupAndWeigh, then Paint or save. Messages turns each message-box call into one "caption|text"
 * string, so a whole dialog can be compared at once.
 */
#include "maps/plot_map.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "maps/geo/geo_place.h"
#include "maps/picture.h"
#include "maps/png_export.h"
#include "maps/raster_canvas.h"

namespace maps {
namespace {

// The look-up fills lat and lon and returns true only for the exact text "Tauranga", so a
// lowercase "tauranga" or any other name fails.
PlaceDecoder FakeGeocoder() {
    PlaceDecoder d;
    d.lookUp = [](std::string_view text, const std::string&, double& lat, double& lon) {
        if (text == "Tauranga") {
            lat = -37.41;
            lon = 176.1;
            return true;
        }
        return false;
    };
    return d;
}

// The sink captures this, so a Messages object must outlive every PlotMap it is handed to.
struct Messages {
    std::vector<std::string> texts;
    PlotMap::MessageSink Sink() {
        return [this](std::string_view text, std::string_view caption) {
            texts.push_back(std::string(caption) + "|" + std::string(text));
        };
    }
};

TEST(PlotMap, GroupAndWeighSumsSamePositions) {
    PlotMap map(MapEnvironment{}, FakeGeocoder());
    map.AddPoint("10E,10N", 2)->catchmentRadius = 4;
    // Tauranga decodes to -37.41, 176.1, the position that the next coordinate text spells out, so
    // the two should merge.
    map.AddPoint("Tauranga", 3);
    map.AddPoint("176.1E,37.41S", 5)->catchmentRadius = 9;
    map.AddPoint("Atlantis", 7);
    ASSERT_TRUE(map.FinishDecoding(5000));
    map.GroupAndWeigh();
    const auto points = map.Points();  // newest first
    ASSERT_EQ(points.size(), 4u);
    // Newest first: 0 is Atlantis, 1 the coordinate text, 2 Tauranga and 3 the 10E point. The
    // newer of the two equal positions keeps the group with 5 + 3 = 8, and the older one is marked
    // grouped.
    EXPECT_EQ(points[1]->text, "176.1E,37.41S");
    EXPECT_EQ(points[1]->plotWeight, 8);
    EXPECT_FALSE(points[1]->grouped);
    EXPECT_TRUE(points[2]->grouped);
    EXPECT_EQ(points[0]->plotWeight, 7);  // undecoded points are never merged
    // The lightest weight comes from the lone 10E point, and the heaviest from the merged pair.
    EXPECT_EQ(map.lightestWeight, 2);
    EXPECT_EQ(map.heaviestWeight, 8);
    ASSERT_EQ(map.circles.size(), 1u);
    EXPECT_EQ(map.circles[0].radius, 6);  // (4 + 9) / 2
}

TEST(PlotMap, PreparePlotReportsUndecodedAndChoosesMapByNamedPlaces) {
    // The process id gives each running test process its own folder.
    const auto folder = std::filesystem::temp_directory_path() / ("maps_prepare_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The definition names "North Depot" while the column holds "north depot", so choosing Depots
    // shows that named places match whatever the case.
    std::ofstream(folder / "depots.mapdef") << "mapdef\nname=Depots\nsize=100,100\nplace=10,20,North Depot\nend\n";
    MapEnvironment env;
    env.dataFolder = folder.string();
    Messages messages;
    {
        PlotMap map(env, FakeGeocoder(), messages.Sink());
        DataSet column;
        column.texts = {"north depot", "Atlantis", "Tauranga", "Lemuria"};
        map.AddInputColumn(column);
        map.PreparePlot();
        ASSERT_TRUE(map.FinishDecoding(5000));
        ASSERT_NE(map.CurrentMap(), nullptr);
        EXPECT_EQ(map.CurrentMap()->name, "Depots");
        // There is one dialog only: "north depot" is left out as a named place and Tauranga
        // decoded, which leaves two names.
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_EQ(messages.texts[0],
                  "VTSExcel|The following places could not be decoded and have not been plotted:\n\n"
                  "Lemuria, Atlantis");  // in decoding order: the worker takes the newest point first
    }
    // This runs after the inner block has destroyed the map.
    std::filesystem::remove_all(folder);
}

TEST(PlotMap, PaintFitsPictureAndPlacesPoints) {
    // A 100 x 50 picture (calibrated 0..100 degrees) painted into a 220 x 160 client: the map area is
    // 200 x 100 at (10, 50); the picture fits at zoom 200, filling it exactly.
    MapEnvironment env;
    PlotMap map(env, FakeGeocoder());
    auto def = std::make_shared<MapDef>();
    def->name = "Test";
    def->calibrationCount = 2;
    def->width = 100;
    def->height = 50;
    def->calibration[0] = {0, 0, 0, 0};
    def->calibration[1] = {100, 50, 100, 100};
    map.SelectMap(def);
    Picture picture;
    picture.width = 100;
    picture.height = 50;
    // Every byte is 200, which is 0xC8, so 0xC8C8C8 is expected wherever the picture shows
    // through.
    picture.rgb.assign(100 * 50 * 3, 200);
    map.SetPicture(picture);
    map.plot.minimumDotSize = 1;
    map.AddPoint("40E 20N", 1);
    ASSERT_TRUE(map.FinishDecoding(5000));
    map.GroupAndWeigh();
    RasterCanvas canvas(220, 160);
    map.Paint(canvas, Rect{0, 0, 220, 160});
    EXPECT_EQ(map.MapArea(), (Rect{10, 50, 210, 150}));
    EXPECT_DOUBLE_EQ(map.LastZoom(), 200);
    // Fitting rewrites zoomText from the zoom it used, in six-decimal form.
    EXPECT_EQ(map.zoomText, "200.000000");
    // x 9 lies left of the area's edge at 10, so the canvas stays white there.
    EXPECT_EQ(canvas.PixelAt(9, 60), 0xFFFFFFu);
    EXPECT_EQ(canvas.PixelAt(10, 50), 0xC8C8C8u);
    // (40, 10) on the picture -> (80, 20) in the area -> (90, 70); size 1 x 200 / 200 = 1.
    EXPECT_EQ(canvas.PixelAt(90, 70), 0x000000u);  // a one-pixel dot is all outline
    // Two pixels right of the one-pixel dot, the picture's grey shows again.
    EXPECT_EQ(canvas.PixelAt(92, 70), 0xC8C8C8u);
}

TEST(PlotMap, NamedPlacesAreDrawnAndPlainNamesAreNotOrigin) {
    // The picture of the test above, with a named place at (30, 10). "north depot" is unknown to the
    // geocoder but drawn at the place; "Rotorua" and "Taupo" are names, not the position (0, 0).
    PlotMap map(MapEnvironment{}, FakeGeocoder());
    auto def = std::make_shared<MapDef>();
    def->calibrationCount = 2;
    def->width = 100;
    def->height = 50;
    def->calibration[0] = {0, 0, 0, 0};
    def->calibration[1] = {100, 50, 100, 100};
    // Picture (30, 10) becomes (60, 20) in the area at zoom 200, which is (70, 70) on the canvas.
    def->AddNamedPlace("North Depot", 30, 10);
    map.SelectMap(def);
    Picture picture;
    picture.width = 100;
    picture.height = 50;
    picture.rgb.assign(100 * 50 * 3, 200);
    map.SetPicture(picture);
    map.plot.minimumDotSize = 1;
    map.AddPoint("north depot", 1);
    map.AddPoint("Rotorua", 1);
    map.AddPoint("Taupo", 1);
    ASSERT_TRUE(map.FinishDecoding(5000));
    map.GroupAndWeigh();
    for (const MapPoint* p : map.Points()) {
        // The geocoder knows none of these names, and none is a coordinate text, so all stay
        // undecoded and ungrouped. Each keeps its own request weight, and only "north depot"
        // counts as at the named place.
        EXPECT_FALSE(p->IsDecoded()) << p->text;
        EXPECT_FALSE(p->grouped) << p->text;
        EXPECT_EQ(p->plotWeight, p->requestWeight) << p->text;
        EXPECT_EQ(map.AtNamedPlace(*p), p->text == "north depot") << p->text;
    }
    RasterCanvas canvas(220, 160);
    map.Paint(canvas, Rect{0, 0, 220, 160});
    EXPECT_EQ(canvas.PixelAt(10 + 60, 50 + 20), 0x000000u);  // the named place, at zoom 200
    EXPECT_EQ(canvas.PixelAt(10, 50), 0xC8C8C8u);            // nothing at the origin
}

TEST(PlotMap, WorkerAsksItsServerForAirportCodes) {
    struct Airports : geo::AirportDirectory {
        bool FindAirport(std::string_view code, int32_t& country, int32_t& airport, std::string& name) override {
            if (code != "AKL") return false;
            country = 64;
            airport = 2;  // a number with a built-in position
            name = "Auckland Airport";
            return true;
        }
    };
    int opened = 0;
    PlaceDecoder decoder;
    // This counts how often the worker opens the directory, and two airport look-ups should open
    // it once.
    decoder.openServer = [&opened]() -> std::unique_ptr<geo::AirportDirectory> {
        ++opened;
        return std::make_unique<Airports>();
    };
    PlotMap map(MapEnvironment{}, decoder);
    // The lowercase code still reaches FindAirport as "AKL", since only that exact code is
    // accepted and the point is expected to decode.
    map.AddPoint("iata:akl", 1);
    map.AddPoint("iata:zzz", 1);
    ASSERT_TRUE(map.FinishDecoding(10000));
    const auto points = map.Points();
    ASSERT_EQ(points.size(), 2u);
    // Newest first: 0 is "iata:zzz", which the directory refuses, and 1 is "iata:akl".
    EXPECT_FALSE(points[0]->IsDecoded());
    ASSERT_TRUE(points[1]->IsDecoded());
    // FindAirport returns no coordinates, so this position comes from the airport number it gave.
    EXPECT_DOUBLE_EQ(points[1]->latitude, -37.01);
    EXPECT_DOUBLE_EQ(points[1]->longitude, 174.48);
    EXPECT_EQ(opened, 1);  // once per worker
}

TEST(PlotMap, OverlayFailuresAreShown) {
    // A canvas that fails while drawing a dot: the overlay's failure reaches the message box.
    struct FailingCanvas : Canvas {
        int Width() const override { return 120; }
        int Height() const override { return 160; }
        void SetOutlinePen(std::optional<Pen>) override {}
        void FillRect(const Rect&, Colour) override {}
        void FilledEllipse(const Rect&, Colour) override { throw std::runtime_error("no brush"); }
        void EllipseOutline(const Rect&, const Pen&) override {}
        void Line(Point, Point, const Pen&) override {}
        void FilledPolygon(const std::vector<Point>&, Colour) override {}
        void DrawPicture(const Picture&, const Rect&, const Rect&) override {}
    };
    Messages messages;
    PlotMap map(MapEnvironment{}, FakeGeocoder(), messages.Sink());
    auto def = std::make_shared<MapDef>();
    def->calibrationCount = 2;
    def->width = def->height = 100;
    def->calibration[0] = {0, 0, 0, 0};
    def->calibration[1] = {100, 100, 100, 100};
    map.SelectMap(def);
    Picture picture;
    picture.width = picture.height = 100;
    picture.rgb.assign(100 * 100 * 3, 200);
    map.SetPicture(picture);
    auto overlay = std::make_shared<OverlayDef>();
    // The line gives longitude 50, latitude 40 and weight 3, which the expected message reports at
    // index 0.
    overlay->LoadText("p,50,40,3,a\n");
    map.overlays.push_back(overlay);
    FailingCanvas canvas;
    // Paint keeps the thrown exception inside; otherwise the test would end here, not at the
    // message check.
    map.Paint(canvas, Rect{0, 0, 120, 160});
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0],
              "VTSExcel|Fatal error whilst plotting overlay points\n\nNdx=0, Lat=40.000000 Long=50.000000, Weight=3");
}

// Without SelectMap or SetPicture there is no picture, so even a decoded point leaves every pixel
// white.
TEST(PlotMap, NoPictureDrawsNothing) {
    PlotMap map(MapEnvironment{}, FakeGeocoder());
    map.AddPoint("1E 1N", 1);
    // The result is ignored, because the check holds whether or not the point decoded.
    map.FinishDecoding(5000);
    RasterCanvas canvas(50, 80);
    map.Paint(canvas, Rect{0, 0, 50, 80});
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 50; ++x) ASSERT_EQ(canvas.PixelAt(x, y), 0xFFFFFFu);
}

TEST(PlotMap, WorldSavedAtTheExportSize) {
    PlotMap map(MapEnvironment{}, FakeGeocoder());
    map.AddPoint("Tauranga", 1);
    map.FinishDecoding(5000);
    map.GroupAndWeigh();
    // Open chooses the World map and loads its picture, with no data folder given.
    map.Open();
    ASSERT_TRUE(map.HasPicture());
    EXPECT_EQ(map.CurrentMap()->name, "World");
    const std::string path =
        (std::filesystem::temp_directory_path() / ("maps_world_" + std::to_string(::getpid()) + ".png")).string();
    ASSERT_TRUE(SaveMapAsPng(map, path));
    auto saved = LoadPictureFile(path);
    ASSERT_TRUE(saved);
    // The test passes 2048 x 1024 to WorldPosition; LimitExportSize divides that by 2048 / 2000 =
    // 1.024, giving 2000 x 1000.
    EXPECT_EQ(saved->width, 2000);
    EXPECT_EQ(saved->height, 1000);
    // Area 1980 x 940 at (10, 50): the picture fits the height (zoom 91.796875), 1880 wide from x 60.
    EXPECT_EQ(map.MapArea(), (Rect{60, 50, 1940, 990}));
    int x = 0, y = 0;
    WorldPosition(-37.41, 176.1, 2048, 1024, x, y);
    // The zoom scales the picture position, and the area's corner shifts it, truncated to whole
    // pixels.
    const int px = 60 + static_cast<int>(x * map.LastZoom() / 100);
    const int py = 50 + static_cast<int>(y * map.LastZoom() / 100);
    // Three bytes per pixel, in rows of 2000 pixels.
    const std::uint8_t* centre = saved->rgb.data() + (static_cast<std::size_t>(py) * 2000 + px) * 3;
    EXPECT_EQ(centre[0], 255);  // the red dot of the plot colour
    EXPECT_EQ(centre[1], 0);
    EXPECT_EQ(centre[2], 0);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace maps
