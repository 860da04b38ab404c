// Drawing surface of the map: the few GDI-like operations the map paint uses. Colours are 0x00BBGGRR
// colour references. Shapes are aliased and follow the device conventions: a rectangle's right and bottom
// edges lie outside it, a filled shape is painted with a brush and outlined with the current pen.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace maps {

using Colour = std::uint32_t;  // 0x00BBGGRR

constexpr Colour Rgb(int r, int g, int b) {
    return static_cast<Colour>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int RedOf(Colour c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(Colour c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(Colour c) { return static_cast<int>((c >> 16) & 0xFF); }

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

struct Point {
    int x = 0;
    int y = 0;
};

// A solid pen; width 0 draws like width 1.
struct Pen {
    Colour colour = 0;
    int width = 1;
};

// A decoded picture: rows top-down, three bytes per pixel in red-green-blue order.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;
    bool Empty() const { return width <= 0 || height <= 0; }
};

class Canvas {
public:
    virtual ~Canvas() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;

    // The pen used to outline filled shapes (a device's current pen; black, 1 pixel, at first).
    virtual void SetOutlinePen(std::optional<Pen> pen) = 0;

    virtual void FillRect(const Rect& r, Colour colour) = 0;
    // Ellipse inscribed in r, filled with brush (when given) and outlined with the current pen.
    virtual void FilledEllipse(const Rect& r, Colour brush) = 0;
    // Ellipse inscribed in r, outlined with pen, nothing filled.
    virtual void EllipseOutline(const Rect& r, const Pen& pen) = 0;
    // A line from a to b; the end point itself is not drawn.
    virtual void Line(Point a, Point b, const Pen& pen) = 0;
    // A closed polygon filled by the winding rule and outlined with the current pen.
    virtual void FilledPolygon(const std::vector<Point>& points, Colour brush) = 0;
    // The part source of picture stretched into dest (nearest pixel).
    virtual void DrawPicture(const Picture& picture, const Rect& source, const Rect& dest) = 0;
};

}  // namespace maps
