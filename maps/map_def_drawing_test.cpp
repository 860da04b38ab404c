/*
 * Tests MapDefDrawing's layout, panning and loading, using solid pictures built in memory and a
 * raster canvas whose pixels can be read back.
 */
#include "maps/map_def_drawing.h"

#include <gtest/gtest.h>

#include "maps/picture.h"
#include "maps/raster_canvas.h"

namespace maps {
namespace {

// Sets the first byte of every three-byte pixel to r and the other two to 0.
Picture Solid(int w, int h, std::uint8_t r) {
    Picture p;
    p.width = w;
    p.height = h;
    p.rgb.assign(static_cast<std::size_t>(w) * h * 3, 0);
    for (std::size_t i = 0; i < p.rgb.size(); i += 3) p.rgb[i] = r;
    return p;
}

TEST(MapDefDrawing, CentresSmallPicturesAndStretchesLargeOnes) {
    MapDefDrawing drawing;
    drawing.SetPicture(Solid(20, 300, 255));
    // Narrower than the rectangle: natural width, centred; taller: stretched to the rectangle's height.
    EXPECT_EQ(drawing.Destination(Rect{10, 10, 110, 60}), (Rect{50, 10, 70, 60}));
    drawing.SetPicture(Solid(500, 10, 255));
    // Width 500 exceeds 100, so the picture is stretched across; height 10 is below 50, so top =
    // (50 - 10) / 2 = 20 and bottom = 30.
    EXPECT_EQ(drawing.Destination(Rect{0, 0, 100, 50}), (Rect{0, 20, 100, 30}));
}

TEST(MapDefDrawing, PanShowsPartAtOneToOne) {
    Picture p = Solid(40, 40, 0);
    // Byte offset of row 5, column 7 in a 40-pixel-wide picture.
    p.rgb[(5 * 40 + 7) * 3] = 255;  // one red pixel at (7, 5)
    MapDefDrawing drawing;
    drawing.SetPicture(p);
    drawing.panX = 5;
    drawing.panY = 5;
    RasterCanvas canvas(30, 30);
    drawing.Draw(canvas, Rect{0, 0, 30, 30});
    // With a pan of (5, 5), picture pixel (7, 5) lands at canvas (2, 0), and its neighbour (3, 0)
    // stays black.
    EXPECT_EQ(canvas.PixelAt(2, 0), 0x0000FFu);
    EXPECT_EQ(canvas.PixelAt(3, 0), 0x000000u);
}

TEST(MapDefDrawing, LoadsBuiltInPictures) {
    MapDefDrawing drawing;
    ASSERT_TRUE(drawing.LoadFromResource(kPictureBanner));
    EXPECT_EQ(drawing.Width(), 325);
    // Picture number 131 and a missing file are both expected to fail to load.
    EXPECT_FALSE(drawing.LoadFromResource(131));
    EXPECT_FALSE(drawing.LoadFromFile("/nonexistent.png"));
}

}  // namespace
}  // namespace maps
