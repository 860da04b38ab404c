/*
 * A software canvas holding width x height pixels as packed row-major RGB, three bytes per pixel.
 * Fills clip to the canvas and go through Span, which paints one inclusive horizontal run;
 * SetPixel and DrawPicture write bytes directly, and PixelAt answers white outside. Ellipses are
 * scanned row by row with an optional ring of given thickness, polygons are filled by nonzero
 * winding at pixel centres, lines step by Bresenham dabbing square pens, and pictures are copied
 * by nearest-neighbour sampling. A set outline_ adds a ring to filled ellipses and edge lines to
 * polygons.
 */
#include "maps/raster_canvas.h"

#include <algorithm>
#include <cmath>

namespace maps {

// Negative sizes become 0. rgb_ is sized from width_ and height_, so they must be declared before
// it, as initialisation follows declaration order.
RasterCanvas::RasterCanvas(int width, int height, Colour fill)
    : width_(std::max(0, width)), height_(std::max(0, height)),
      rgb_(static_cast<std::size_t>(width_) * height_ * 3) {
    FillRect(Rect{0, 0, width_, height_}, fill);
}

Colour RasterCanvas::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0xFFFFFF;
    const std::uint8_t* p = rgb_.data() + (static_cast<std::size_t>(y) * width_ + x) * 3;
    return maps::Rgb(p[0], p[1], p[2]);
}

void RasterCanvas::SetPixel(int x, int y, Colour colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    std::uint8_t* p = rgb_.data() + (static_cast<std::size_t>(y) * width_ + x) * 3;
    p[0] = static_cast<std::uint8_t>(RedOf(colour));
    p[1] = static_cast<std::uint8_t>(GreenOf(colour));
    p[2] = static_cast<std::uint8_t>(BlueOf(colour));
}

// Both ends are inclusive and clipped to the row, e.g. on a 200-wide canvas, Span(y, -5, 250)
// paints 0 to 199.
void RasterCanvas::Span(int y, int x0, int x1, Colour colour) {
    if (y < 0 || y >= height_) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width_ - 1);
    if (x0 > x1) return;
    std::uint8_t* p = rgb_.data() + (static_cast<std::size_t>(y) * width_ + x0) * 3;
    const auto r = static_cast<std::uint8_t>(RedOf(colour));
    const auto g = static_cast<std::uint8_t>(GreenOf(colour));
    const auto b = static_cast<std::uint8_t>(BlueOf(colour));
    for (int x = x0; x <= x1; ++x, p += 3) {
        p[0] = r;
        p[1] = g;
        p[2] = b;
    }
}

void RasterCanvas::FillRect(const Rect& r, Colour colour) {
    // Rect right and bottom are exclusive, hence right - 1 and y < bottom.
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, height_); ++y) Span(y, r.left, r.right - 1, colour);
}

void RasterCanvas::Dab(int x, int y, int width, Colour colour) {
    if (width <= 1) {
        SetPixel(x, y, colour);
        return;
    }
    // A square of side width with its top-left at (x - half, y - half): width 3 covers x-1 to x+1,
    // and width 2 covers x-1 to x.
    const int half = width / 2;
    for (int dy = 0; dy < width; ++dy) Span(y - half + dy, x - half, x - half + width - 1, colour);
}

// Pixels whose centres lie inside the ellipse inscribed in r; with a ring, those also within thickness
// pixels of its edge take the ring colour.
void RasterCanvas::EllipseRing(const Rect& r, int thickness, std::optional<Colour> fill, std::optional<Colour> ring) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    const double cx = (r.left + r.right) / 2.0;
    const double cy = (r.top + r.bottom) / 2.0;
    const double rx = (r.right - r.left) / 2.0;
    const double ry = (r.bottom - r.top) / 2.0;
    const double irx = rx - thickness;
    const double iry = ry - thickness;
    const int y0 = std::max(r.top, 0);
    const int y1 = std::min(r.bottom, height_);
    for (int y = y0; y < y1; ++y) {
        const double dy = (y + 0.5 - cy);
        const double outer = 1.0 - (dy * dy) / (ry * ry);
        if (outer < 0) continue;
        const double halfOuter = rx * std::sqrt(outer);
        // Pixels x with |x + 0.5 - cx| <= halfOuter.
        const int xa = static_cast<int>(std::ceil(cx - halfOuter - 0.5));
        const int xb = static_cast<int>(std::floor(cx + halfOuter - 0.5));
        if (xa > xb) continue;
        // When the inner ellipse misses this row, the whole outer run becomes ring.
        int ia = xb + 1, ib = xb;  // inner span, empty unless the inner ellipse covers this row
        if (ring && irx > 0 && iry > 0) {
            const double inner = 1.0 - (dy * dy) / (iry * iry);
            if (inner > 0) {
                const double halfInner = irx * std::sqrt(inner);
                ia = static_cast<int>(std::ceil(cx - halfInner - 0.5));
                ib = static_cast<int>(std::floor(cx + halfInner - 0.5));
            }
        }
        if (!ring) {
            Span(y, xa, xb, *fill);
            continue;
        }
        if (ia > ib) {
            Span(y, xa, xb, *ring);
            continue;
        }
        // Ring on both sides of the inner run; the inner run is filled only when there is a fill
        // colour.
        Span(y, xa, ia - 1, *ring);
        Span(y, ib + 1, xb, *ring);
        if (fill) Span(y, ia, ib, *fill);
    }
}

void RasterCanvas::FilledEllipse(const Rect& r, Colour brush) {
    if (outline_) {
        // The outline is at least 1 pixel thick, so a set outline always shows.
        EllipseRing(r, std::max(1, outline_->width), brush, outline_->colour);
    } else {
        EllipseRing(r, 0, brush, std::nullopt);
    }
}

void RasterCanvas::EllipseOutline(const Rect& r, const Pen& pen) {
    EllipseRing(r, std::max(1, pen.width), std::nullopt, pen.colour);
}

void RasterCanvas::Line(Point a, Point b, const Pen& pen) {
    // Bresenham, end point excluded.
    int x = a.x, y = a.y;
    const int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
    const int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    // The end point is never dabbed, so polygon edges sharing a vertex paint it once. The guard
    // bounds the loop at 2^26 steps.
    for (long guard = 0; guard < 1L << 26; ++guard) {
        if (x == b.x && y == b.y) break;
        Dab(x, y, pen.width, pen.colour);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void RasterCanvas::FilledPolygon(const std::vector<Point>& points, Colour brush) {
    // Fewer than two points draw nothing.
    if (points.size() < 2) return;
    int top = points[0].y, bottom = points[0].y;
    for (const Point& p : points) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // Rows are clipped to the canvas before scanning.
    top = std::max(top, 0);
    bottom = std::min(bottom, height_ - 1);
    struct Crossing {
        double x;
        int dir;
    };
    std::vector<Crossing> crossings;
    for (int y = top; y <= bottom; ++y) {
        const double sy = y + 0.5;
        crossings.clear();
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Point& p = points[i];
            const Point& q = points[(i + 1) % points.size()];
            if (p.y == q.y) continue;
            const bool down = p.y < q.y;
            const double y0 = down ? p.y : q.y, y1 = down ? q.y : p.y;
            // Edges are half-open in y, so a vertex shared by two edges adds one crossing, and
            // horizontal edges add none.
            if (sy < y0 || sy >= y1) continue;
            const double x = p.x + (sy - p.y) * (q.x - p.x) / static_cast<double>(q.y - p.y);
            crossings.push_back({x, down ? 1 : -1});
        }
        std::sort(crossings.begin(), crossings.end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
        int winding = 0;
        // Winding adds +1 for downward edges and -1 for upward ones; the run between two crossings
        // is painted while it is nonzero.
        for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
            winding += crossings[i].dir;
            if (winding == 0) continue;
            // A pixel is covered when its centre x + 0.5 lies in [left crossing, right crossing),
            // e.g. crossings at 10.2 and 14.7 paint pixels 10 to 13.
            const int xa = static_cast<int>(std::ceil(crossings[i].x - 0.5));
            const int xb = static_cast<int>(std::ceil(crossings[i + 1].x - 0.5)) - 1;
            Span(y, xa, xb, brush);
        }
    }
    if (outline_) {
        for (std::size_t i = 0; i < points.size(); ++i) Line(points[i], points[(i + 1) % points.size()], *outline_);
    }
}

void RasterCanvas::DrawPicture(const Picture& picture, const Rect& source, const Rect& dest) {
    if (picture.Empty() || source.Width() <= 0 || source.Height() <= 0 || dest.Width() <= 0 || dest.Height() <= 0) {
        return;
    }
    // The pixel buffer must hold width*height*3 bytes before any row is read.
    if (picture.rgb.size() < static_cast<std::size_t>(picture.width) * picture.height * 3) return;
    const int y0 = std::max(dest.top, 0), y1 = std::min(dest.bottom, height_);
    const int x0 = std::max(dest.left, 0), x1 = std::min(dest.right, width_);
    for (int y = y0; y < y1; ++y) {
        // Nearest-neighbour: dest row y maps to source row top + (y - dest.top) * srcH / destH,
        // e.g. row 8 of a 16-high box from a 20-high picture reads row 10.
        const long long sy = source.top + static_cast<long long>(y - dest.top) * source.Height() / dest.Height();
        if (sy < 0 || sy >= picture.height) continue;
        const std::uint8_t* srcRow = picture.rgb.data() + static_cast<std::size_t>(sy) * picture.width * 3;
        std::uint8_t* out = rgb_.data() + (static_cast<std::size_t>(y) * width_ + x0) * 3;
        for (int x = x0; x < x1; ++x, out += 3) {
            const long long sx = source.left + static_cast<long long>(x - dest.left) * source.Width() / dest.Width();
            if (sx < 0 || sx >= picture.width) continue;
            const std::uint8_t* s = srcRow + sx * 3;
            out[0] = s[0];
            out[1] = s[1];
            out[2] = s[2];
        }
    }
}

}  // namespace maps
