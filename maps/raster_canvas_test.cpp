/*
 * Tests RasterCanvas by drawing small shapes and checking pixels, either one at a time through
 * PixelAt or as a whole picture that Art turns into one character per pixel and one line per row.
 * The cases cover ellipses with and without the outline pen, lines that stop short of their end
 * point, polygon fill where overlapping turns stay filled, and a stretched picture clipped at the
 * canvas edges.
 */
#include "maps/raster_canvas.h"

#include <gtest/gtest.h>

#include <string>

namespace maps {
namespace {

// The canvas as text: '.' white, '#' black, 'r' red, 'g' green, 'b' blue, '?' anything else.
std::string Art(const RasterCanvas& c) {
    std::string out;
    for (int y = 0; y < c.Height(); ++y) {
        for (int x = 0; x < c.Width(); ++x) {
            // Colours are matched as written. The legend maps 0x0000FF to red and 0xFF0000 to
            // blue, so red sits in the low byte.
            switch (c.PixelAt(x, y)) {
                case 0xFFFFFF: out += '.'; break;
                case 0x000000: out += '#'; break;
                case 0x0000FF: out += 'r'; break;
                case 0x00FF00: out += 'g'; break;
                case 0xFF0000: out += 'b'; break;
                default: out += '?';
            }
        }
        out += '\n';
    }
    return out;
}

// The outline pen starts as colour 0, width 1, so the ring is drawn in black and the fill covers
// only the pixels inside it.
TEST(RasterCanvas, FilledEllipseWithOutline) {
    RasterCanvas c(9, 9);
    c.FilledEllipse(Rect{1, 1, 8, 8}, 0x0000FF);
    EXPECT_EQ(Art(c),
              ".........\n"
              "...###...\n"
              "..#rrr#..\n"
              ".#rrrrr#.\n"
              ".#rrrrr#.\n"
              ".#rrrrr#.\n"
              "..#rrr#..\n"
              "...###...\n"
              ".........\n");
}

TEST(RasterCanvas, OutlineOnlyAndNoPen) {
    RasterCanvas c(7, 7);
    c.EllipseOutline(Rect{0, 0, 7, 7}, Pen{0x00FF00, 1});
    EXPECT_EQ(c.PixelAt(3, 3), 0xFFFFFFu);
    EXPECT_EQ(c.PixelAt(3, 0), 0x00FF00u);
    EXPECT_EQ(c.PixelAt(0, 0), 0xFFFFFFu);
    // With the outline pen cleared, FilledEllipse draws fill only, so (3, 2) on the top edge takes
    // the fill colour.
    c.SetOutlinePen(std::nullopt);
    c.FilledEllipse(Rect{2, 2, 5, 5}, 0xFF0000);
    EXPECT_EQ(c.PixelAt(3, 3), 0xFF0000u);
    EXPECT_EQ(c.PixelAt(3, 2), 0xFF0000u);
}

TEST(RasterCanvas, LinesLeaveOutTheirEnd) {
    RasterCanvas c(6, 3);
    c.Line(Point{0, 1}, Point{5, 1}, Pen{0, 1});
    EXPECT_EQ(Art(c),
              "......\n"
              "#####.\n"
              "......\n");
    // With a pen 3 wide, each dab covers columns 0 to 2 around x = 1. The end point y = 0 is left
    // out, yet row 0 is still filled because the dab at y = 1 reaches one pixel above it.
    RasterCanvas wide(6, 5);
    wide.Line(Point{1, 4}, Point{1, 0}, Pen{0x0000FF, 3});
    // A wide pen's footprint reaches half its width beyond the last point drawn.
    EXPECT_EQ(Art(wide),
              "rrr...\n"
              "rrr...\n"
              "rrr...\n"
              "rrr...\n"
              "rrr...\n");
}

TEST(RasterCanvas, PolygonWindingFill) {
    RasterCanvas c(8, 8);
    c.SetOutlinePen(std::nullopt);
    // Two overlapping squares drawn as one polygon turning the same way: the overlap stays filled.
    c.FilledPolygon({{0, 0}, {5, 0}, {5, 5}, {0, 5}, {0, 0}, {3, 3}, {8, 3}, {8, 8}, {3, 8}, {3, 3}}, 0x0000FF);
    EXPECT_EQ(c.PixelAt(4, 4), 0x0000FFu);
    EXPECT_EQ(c.PixelAt(1, 1), 0x0000FFu);
    EXPECT_EQ(c.PixelAt(6, 6), 0x0000FFu);
    // (6, 1) lies outside both squares, which overlap only in 3..5, so it stays white.
    EXPECT_EQ(c.PixelAt(6, 1), 0xFFFFFFu);
}

TEST(RasterCanvas, StretchedPictureAndClipping) {
    Picture p;
    p.width = 2;
    p.height = 1;
    p.rgb = {255, 0, 0, 0, 0, 255};  // red, blue
    RasterCanvas c(4, 2);
    // A source of one row with two pixels is stretched to 4 x 2, so each source pixel covers two
    // columns and both rows.
    c.DrawPicture(p, Rect{0, 0, 2, 1}, Rect{0, 0, 4, 2});
    EXPECT_EQ(Art(c), "rrbb\nrrbb\n");
    RasterCanvas clipped(3, 3);
    // The destination is 4 wide and starts at x = -2, so red covers x -2..-1, which is off the
    // canvas, and blue covers x 0..1. That makes (0, 0) blue, which is 0xFF0000 in this encoding.
    clipped.DrawPicture(p, Rect{0, 0, 2, 1}, Rect{-2, -1, 2, 5});
    EXPECT_EQ(clipped.PixelAt(0, 0), 0xFF0000u);
    // A rectangle far larger than the canvas is clipped rather than rejected, so the fill still
    // reaches (2, 2).
    clipped.FillRect(Rect{-5, -5, 50, 50}, 0);
    EXPECT_EQ(clipped.PixelAt(2, 2), 0u);
}

}  // namespace
}  // namespace maps
