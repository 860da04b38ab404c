/*
 * Tests OverlayDef's reading of overlay text and files, its section keys, and its drawing on a
 * raster canvas against a hand-calibrated map. LoadText gets raw lines, Load gets a path that
 * cannot open, ParseLine gets key lines with an environment, and Draw gets a hand-built
 * PaintContext whose canvas pixels are checked afterwards.
 */
#include "maps/overlay_def.h"

#include <gtest/gtest.h>

#include "maps/map_def.h"
#include "maps/raster_canvas.h"

namespace maps {
namespace {

TEST(OverlayFile, PointLines) {
    OverlayDef overlay;
    // The text mixes a header line, a CRLF ending, an upper-case "P", a label that holds a comma,
    // an empty label, lines tagged "q" and "px", and a line with no weight. Only the three p-lines
    // count, so the tag must be the whole first field and its case is ignored.
    overlay.LoadText(
        "name,ignored\r\nP,174.5,-36.5,0,Shop, with comma\np,175,-37,5,\nq,1,1,1,no\npx,1,1,1,no\np,176,-38\n");
    ASSERT_EQ(overlay.PointCount(), 3);
    EXPECT_DOUBLE_EQ(overlay.longitudes[0], 174.5);
    EXPECT_DOUBLE_EQ(overlay.latitudes[0], -36.5);
    EXPECT_EQ(overlay.weights[0], 1);  // weights below 1 become 1
    EXPECT_EQ(overlay.labels[0], "Shop, with comma");
    EXPECT_EQ(overlay.weights[1], 5);
    EXPECT_EQ(overlay.labels[1], "");
    EXPECT_EQ(overlay.weights[2], 1);  // no weight field
}

TEST(OverlayFile, MissingFileGivesNoPoints) {
    MapEnvironment env;
    OverlayDef overlay;
    overlay.path = "/nonexistent/overlay.eov";
    overlay.Load(env);
    EXPECT_EQ(overlay.PointCount(), 0);
    EXPECT_TRUE(overlay.Complete());
}

TEST(OverlaySection, Keys) {
    MapEnvironment env;
    env.dataFolder = "/d";
    OverlayDef overlay;
    // A 300-character name is cut to kMaxName (263), "%APP%" in the path becomes env.dataFolder,
    // an empty value clears the description, and the key "Name" shows that key case is ignored.
    overlay.ParseLine("Name=" + std::string(300, 'x'), env);
    overlay.ParseLine("path=%APP%/o.eov", env);
    overlay.ParseLine("desc=", env);
    EXPECT_EQ(overlay.name.size(), 263u);
    EXPECT_EQ(overlay.path, "/d/o.eov");
    EXPECT_EQ(overlay.description, "");
}

TEST(OverlayDraw, HeaviestWeightComesFromVisiblePoints) {
    // A 100 x 100 calibrated map: longitude 0..100 -> x, latitude 0..100 -> y.
    MapDef map;
    // Two calibration points map longitude and latitude one to one onto pixels, so a point's
    // position before the pan is its pixel.
    map.calibrationCount = 2;
    map.width = map.height = 100;
    map.calibration[0] = {0, 0, 0, 0};
    map.calibration[1] = {100, 100, 100, 100};
    RasterCanvas canvas(100, 100);
    PaintContext ctx;
    ctx.canvas = &canvas;
    ctx.area = Rect{0, 0, 100, 100};
    ctx.map = &map;
    ctx.naturalWidth = ctx.naturalHeight = 100;
    MapEnvironment env;
    OverlayDef overlay;
    overlay.plot.colour = 0x00FF00;
    // The heavy point lies off the picture (to the left after the pan): the visible one is the heaviest.
    overlay.LoadText("p,50,50,2,a\np,5,5,1000,b\n");
    // A pan of 10 moves the point at longitude 5 to x -5, off the picture, and the heavy point no
    // longer sets the scale.
    ctx.panX = 10;
    overlay.Draw(ctx, env);
    // Visible point: x (50-10)=40, y 50; size = maximum 11 * 100 / 200 = 5 (minimum 2 + 9*2/2).
    EXPECT_EQ(canvas.PixelAt(40, 50), 0x00FF00u);
    // A pixel 3 to the right of the centre lies inside the size-5 dot, and a pixel 6 to the right
    // lies outside it.
    EXPECT_EQ(canvas.PixelAt(40 + 3, 50), 0x00FF00u);
    EXPECT_EQ(canvas.PixelAt(40 + 6, 50), 0xFFFFFFu);

    RasterCanvas empty(100, 100);
    ctx.canvas = &empty;
    // With a pan of 90, both points fall left of the picture (50-90 and 5-90), so nothing is drawn
    // and every pixel stays white.
    ctx.panX = 90;
    overlay.Draw(ctx, env);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) ASSERT_EQ(empty.PixelAt(x, y), 0xFFFFFFu);
}

}  // namespace
}  // namespace maps
