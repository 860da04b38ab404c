// The portable canvas: an RGB raster in memory, used headless, and the source of the PNG
// export.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "maps/canvas.h"

namespace maps {

class RasterCanvas final : public Canvas {
public:
    // A canvas of width x height (negative sizes count as 0), filled with fill.
    RasterCanvas(int width, int height, Colour fill = 0xFFFFFF);

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void SetOutlinePen(std::optional<Pen> pen) override { outline_ = pen; }
    void FillRect(const Rect& r, Colour colour) override;
    void FilledEllipse(const Rect& r, Colour brush) override;
    void EllipseOutline(const Rect& r, const Pen& pen) override;
    void Line(Point a, Point b, const Pen& pen) override;
    void FilledPolygon(const std::vector<Point>& points, Colour brush) override;
    void DrawPicture(const Picture& picture, const Rect& source, const Rect& dest) override;

    // The colour at (x, y); white outside the canvas.
    Colour PixelAt(int x, int y) const;
    void SetPixel(int x, int y, Colour colour);
    // Rows top-down, red-green-blue.
    const std::vector<std::uint8_t>& Rgb() const { return rgb_; }
    const std::uint8_t* Row(int y) const { return rgb_.data() + static_cast<std::size_t>(y) * width_ * 3; }

private:
    void Span(int y, int x0, int x1, Colour colour);  // x0..x1 inclusive, clipped
    void Dab(int x, int y, int width, Colour colour);  // a pen's square footprint centred on (x, y)
    void EllipseRing(const Rect& r, int thickness, std::optional<Colour> fill, std::optional<Colour> ring);

    int width_;
    int height_;
    std::vector<std::uint8_t> rgb_;
    std::optional<Pen> outline_ = Pen{0, 1};
};

}  // namespace maps
