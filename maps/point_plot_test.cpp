/*
 * Tests point drawing on a 200x200 RasterCanvas whose map is calibrated so that the point's
 * coordinates are its pixel, with zoom 100 and no pan, so the drawn centre equals the coordinates.
 * Fixture owns the canvas, map, circles, a private PointStyles and the plot, and points the
 * PaintContext at them, so a Fixture must stay where it was built while ctx is in use. Further
 * tests cover the style list read from text, creation of catchment circles, and the built-in
 * pictures sampled against sea colours.
 */
#include "maps/point_plot.h"

#include <gtest/gtest.h>

#include "maps/map_def.h"
#include "maps/picture.h"
#include "maps/raster_canvas.h"

namespace maps {
namespace {

// A 200 x 200 map where longitude and latitude (0..200) are the pixel itself.
struct Fixture {
    Fixture() : canvas(200, 200) {
        map.calibrationCount = 2;
        map.width = map.height = 200;
        map.calibration[0] = {0, 0, 0, 0};
        map.calibration[1] = {200, 200, 200, 200};
        ctx.canvas = &canvas;
        ctx.area = Rect{0, 0, 200, 200};
        ctx.map = &map;
        ctx.naturalWidth = ctx.naturalHeight = 200;
        ctx.circles = &circles;
        ctx.styles = &styles;
    }
    // Longitude is x and latitude is y, and both weights take the same value.
    MapPoint At(int x, int y, std::int32_t weight = 1) {
        MapPoint p;
        p.longitude = x;
        p.latitude = y;
        p.plotWeight = p.requestWeight = weight;
        p.decodeState = kDecoded;
        return p;
    }
    RasterCanvas canvas;
    MapDef map;
    PaintContext ctx;
    std::vector<MapCatchment> circles;
    PointStyles styles;
    PlotSet plot;
};

TEST(PointPlot, DotSizeScalesWithAreaAndWeight) {
    Fixture f;
    // Heaviest 1: minimum size 2 x 200 / 200 = 2.
    f.plot.colour = 0xFF0000;
    // Dot radius 2 at (50, 50): row 50 covers pixels 48 to 51. The 1-pixel edge ring leaves 49 to
    // 50 red, while 48 and 51 take the edge colour and 47 stays untouched.
    DrawPointWithCircles(f.ctx, f.At(50, 50), f.plot, 1);
    EXPECT_EQ(f.canvas.PixelAt(50, 50), 0xFF0000u);
    EXPECT_EQ(f.canvas.PixelAt(48, 50), 0x000000u);
    EXPECT_EQ(f.canvas.PixelAt(47, 50), 0xFFFFFFu);
    // Weight 10 of heaviest 10: the maximum 11.
    DrawPointWithCircles(f.ctx, f.At(150, 150, 10), f.plot, 10);
    EXPECT_EQ(f.canvas.PixelAt(160, 150), 0x000000u);
    EXPECT_EQ(f.canvas.PixelAt(158, 150), 0xFF0000u);
    EXPECT_EQ(f.canvas.PixelAt(162, 150), 0xFFFFFFu);
}

TEST(PointPlot, OwnColourAndStyleFallback) {
    Fixture f;
    MapPoint p = f.At(100, 100);
    p.hasColour = true;
    p.colour = 0x00FF00;
    // Style 77 is unknown, so the plot's style 0 draws a dot in the point's own colour.
    p.pointStyle = 77;  // no such style: the plot's dot
    DrawPointWithCircles(f.ctx, p, f.plot, 1);
    EXPECT_EQ(f.canvas.PixelAt(100, 100), 0x00FF00u);
}

TEST(PointPlot, GrainsAndColourBands) {
    EXPECT_EQ(GrainStep(3), 0);
    EXPECT_EQ(GrainStep(4), 1);
    EXPECT_EQ(GrainStep(13), 1);
    EXPECT_EQ(GrainStep(14), 2);
    EXPECT_EQ(GrainStep(864), 12);
    EXPECT_EQ(GrainStep(865), 13);
    // Lightest equal to heaviest: the range is taken as 1 and band 0 is white. Weight 30 of 0..10
    // gives band 15, so there is no colour.
    EXPECT_EQ(ColourScaleBand(7, 7, 7), 0xFFFFFFu);
    EXPECT_EQ(ColourScaleBand(10, 0, 10), 0x0000FFu);
    EXPECT_EQ(ColourScaleBand(4, 0, 10), 0x00FFFFu);
    EXPECT_EQ(ColourScaleBand(30, 0, 10), std::nullopt);

    Fixture f;
    f.plot.pointStyle = 6;
    // Sand grain of weight 865: side 2 + 13 = 15 from the centre point down and right.
    DrawPointWithCircles(f.ctx, f.At(20, 20, 865), f.plot, 865);
    EXPECT_EQ(f.canvas.PixelAt(27, 27), 0x0000FFu);
    EXPECT_EQ(f.canvas.PixelAt(19, 27), 0xFFFFFFu);
    // Weight 3: side 2, a plain square without outline.
    DrawPointWithCircles(f.ctx, f.At(100, 100, 3), f.plot, 865);
    EXPECT_EQ(f.canvas.PixelAt(100, 100), 0x0000FFu);
    EXPECT_EQ(f.canvas.PixelAt(101, 101), 0x0000FFu);
    EXPECT_EQ(f.canvas.PixelAt(102, 102), 0xFFFFFFu);
}

TEST(PointPlot, FlagCircleAndStar) {
    Fixture f;
    f.plot.pointStyle = 1;
    f.plot.minimumDotSize = 10;  // size 10
    // Heaviest 1 keeps the minimum size 10, so the pole runs from y 100 up to 80 and the triangle
    // spans x 50 to 70 between y 80 and 88.
    DrawPointWithCircles(f.ctx, f.At(50, 100), f.plot, 1);
    EXPECT_EQ(f.canvas.PixelAt(50, 95), 0x0000FFu);    // the pole
    EXPECT_EQ(f.canvas.PixelAt(55, 84), 0x0000FFu);    // inside the triangle
    EXPECT_EQ(f.canvas.PixelAt(45, 84), 0xFFFFFFu);

    f.plot.pointStyle = 3;
    // Size 10 takes the 2-pixel ring; the outline leaves the centre unpainted.
    DrawPointWithCircles(f.ctx, f.At(150, 150), f.plot, 1);
    EXPECT_EQ(f.canvas.PixelAt(150, 150), 0xFFFFFFu);
    EXPECT_EQ(f.canvas.PixelAt(150, 140), 0x0000FFu);  // 2-pixel ring of radius 10

    f.plot.pointStyle = 4;
    // The star picture is drawn 16x16 around (100, 30); the sampled pixel is expected to be mostly
    // red.
    DrawPointWithCircles(f.ctx, f.At(100, 30), f.plot, 1);
    const Colour centre = f.canvas.PixelAt(100, 31);
    EXPECT_GT(RedOf(centre), 200);
    EXPECT_LT(GreenOf(centre), 60);
}

TEST(PointPlot, CatchmentCircles) {
    Fixture f;
    f.circles.push_back({5, 0x0000FF});
    MapPoint p = f.At(100, 100);
    // Scale not set (1 unit, 0 pixels): radius 0, nothing beyond the dot.
    DrawPointWithCircles(f.ctx, p, f.plot, 1);
    EXPECT_EQ(f.canvas.PixelAt(100, 60), 0xFFFFFFu);
    f.map.scaleUnits = 1;
    f.map.scalePixels = 8;  // 5 km = 40 px
    DrawPointWithCircles(f.ctx, p, f.plot, 1);
    EXPECT_EQ(f.canvas.PixelAt(100, 60), 0x0000FFu);
    // The point's own radius replaces the circle's; a negative one suppresses it.
    p.catchmentRadius = 2;  // 16 px
    DrawPointWithCircles(f.ctx, p, f.plot, 1);
    EXPECT_EQ(f.canvas.PixelAt(100, 84), 0x0000FFu);
    // A fresh canvas, so earlier rings cannot satisfy the check; the dot itself is at (100, 100),
    // away from the sampled pixel.
    RasterCanvas clean(200, 200);
    f.ctx.canvas = &clean;
    p.catchmentRadius = -1;
    DrawPointWithCircles(f.ctx, p, f.plot, 1);
    EXPECT_EQ(clean.PixelAt(100, 60), 0xFFFFFFu);
}

TEST(PointStyles, StyleFileAndList) {
    PointStyles styles;
    // Two points, Shop (10) and Depot (11). "FILE" folds to "file" and overwrites shop.png, and
    // "ignored" is skipped.
    styles.ReadStyleText("point=Shop\nfile=shop.png\nFILE=other.png\nignored=1\npoint=Depot\n");
    ASSERT_EQ(styles.Count(), 9);
    // Entry 0 follows the display order, so Red Star comes first, not Dots.
    EXPECT_EQ(styles.Entry(0), (std::pair<std::string, std::int32_t>("Red Star", 4)));
    EXPECT_EQ(styles.Entry(7), (std::pair<std::string, std::int32_t>("Shop", 10)));
    EXPECT_EQ(styles.Entry(8).second, 11);
    ASSERT_NE(styles.Drawer(10), nullptr);
    EXPECT_EQ(styles.Drawer(10)->file, "other.png");
    EXPECT_EQ(styles.Drawer(-1), nullptr);
    EXPECT_EQ(styles.Drawer(12), nullptr);
}

TEST(Catchments, SecondCircleMadeFirstIsGreen) {
    std::vector<MapCatchment> circles;
    // Without create, a missing circle gives null and the list stays empty.
    EXPECT_EQ(CatchmentCircle(circles, 1, false), nullptr);
    MapCatchment* second = CatchmentCircle(circles, 2, true);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->colour, 0x00FF00u);
    EXPECT_EQ(circles.size(), 1u);
}

TEST(BuiltinPictures, SizesAndNewZealandCalibration) {
    const std::pair<int, std::pair<int, int>> sizes[] = {
        {kPictureWorld, {2048, 1024}}, {kPictureNewZealand, {652, 904}}, {kPictureRedStar, {20, 20}},
        {kPictureBanner, {325, 65}},   {kPictureBluePin, {80, 80}}};
    for (const auto& [number, size] : sizes) {
        auto p = LoadBuiltinPicture(number);
        ASSERT_TRUE(p) << number;
        EXPECT_EQ(p->width, size.first);
        EXPECT_EQ(p->height, size.second);
    }
    // The four calibration places are on land on the New Zealand picture; the sea lies around the islands.
    auto nz = LoadBuiltinPicture(kPictureNewZealand);
    RasterCanvas c(652, 904);
    c.DrawPicture(*nz, Rect{0, 0, 652, 904}, Rect{0, 0, 652, 904});
    // The sea colour is sampled away from the islands; each calibration place passes if any pixel
    // of its 3x3 neighbourhood differs from it.
    const Colour sea = c.PixelAt(600, 800);
    for (const CalibrationPoint& p : NewZealandCalibration()) {
        bool land = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) land = land || c.PixelAt(p.x + dx, p.y + dy) != sea;
        EXPECT_TRUE(land) << p.x << "," << p.y;
    }
    // On the World picture: Greenwich and Auckland are land, the Atlantic at 30W on the equator is sea.
    auto world = LoadBuiltinPicture(kPictureWorld);
    RasterCanvas w(2048, 1024);
    w.DrawPicture(*world, Rect{0, 0, 2048, 1024}, Rect{0, 0, 2048, 1024});
    int x = 0, y = 0;
    // The ocean reference colour is read first; the land checks only require a different colour.
    WorldPosition(0, -30, 2048, 1024, x, y);
    const Colour ocean = w.PixelAt(x, y);
    WorldPosition(51.48, 0.5, 2048, 1024, x, y);
    EXPECT_NE(w.PixelAt(x, y), ocean);
    WorldPosition(-37.8, 175.3, 2048, 1024, x, y);
    EXPECT_NE(w.PixelAt(x, y), ocean);
}

}  // namespace
}  // namespace maps
