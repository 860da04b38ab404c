/*
 * Paints the map into an RGB buffer and encodes it as PNG in memory. RenderMapPng paints a
 * background over the whole canvas, scanline-fills the three coastline polygons in one land
 * colour, and stamps a disc for each dot. It then streams the rows through libpng into a string by
 * way of a custom write callback. Canvas clips every write to the picture, so the parts of dots
 * and spans that fall outside the frame are dropped.
 */
#include "refserver/map_picture.h"

#include <png.h>

#include <algorithm>
#include <cmath>

namespace refserver {

namespace {

struct Point {
    double lon, lat;
};

// Coarse coastlines (longitude, latitude), enough to recognise the islands at this scale.
const Point kNorthIsland[] = {{172.68, -34.43}, {173.0, -34.42},  {174.1, -35.2},  {174.5, -35.85}, {174.9, -36.85},
                              {175.5, -36.5},   {175.9, -36.9},   {175.95, -37.4}, {176.2, -37.65}, {177.0, -37.95},
                              {177.3, -38.0},   {178.55, -37.69}, {178.0, -38.7},  {177.9, -39.1},  {176.9, -39.5},
                              {177.1, -39.65},  {176.6, -40.5},   {176.2, -40.9},  {175.3, -41.6},  {174.8, -41.35},
                              {174.95, -41.0},  {175.2, -40.47},  {175.0, -39.95}, {174.3, -39.6},  {173.75, -39.28},
                              {174.07, -39.05}, {174.6, -38.7},   {174.8, -38.07}, {174.85, -37.8}, {174.7, -37.4},
                              {174.55, -37.05}, {174.4, -36.8},   {174.2, -36.4},  {173.6, -35.9},  {173.35, -35.5},
                              {173.15, -35.17}, {172.9, -34.8}};
const Point kSouthIsland[] = {{172.7, -40.5},  {173.0, -40.8},  {173.28, -41.27}, {173.85, -40.93}, {174.27, -41.73},
                              {173.7, -42.4},  {173.1, -43.0},  {173.1, -43.8},   {172.7, -43.55},  {171.25, -44.4},
                              {171.0, -45.1},  {170.7, -45.88}, {169.8, -46.45},  {169.0, -46.67},  {168.35, -46.6},
                              {167.6, -46.25}, {166.6, -46.15}, {167.9, -44.6},   {168.6, -43.97},  {169.0, -43.8},
                              {170.95, -42.7}, {171.2, -42.45}, {171.6, -41.75},  {172.1, -41.25},  {172.2, -40.78}};
const Point kStewartIsland[] = {{167.5, -46.75}, {168.2, -46.75}, {168.2, -47.25}, {167.6, -47.25}};

// Row-major RGB, three bytes per pixel, starting zeroed. Set ignores any coordinate outside the
// picture, and that is what clips the dots near the edges.
struct Canvas {
    std::vector<unsigned char> rgb = std::vector<unsigned char>(size_t(kMapWidth) * kMapHeight * 3);
    void Set(int x, int y, unsigned char r, unsigned char g, unsigned char b) {
        if (x < 0 || y < 0 || x >= kMapWidth || y >= kMapHeight) return;
        unsigned char* p = &rgb[(size_t(y) * kMapWidth + size_t(x)) * 3];
        p[0] = r, p[1] = g, p[2] = b;
    }
};

// Even-odd scanline fill of a polygon given in map coordinates.
template <size_t N>
void FillPolygon(Canvas& c, const Point (&poly)[N]) {
    for (int y = 0; y < kMapHeight; ++y) {
        // Each row is sampled at the height of its pixel centres, so row 0 tests py = 0.5.
        const double py = y + 0.5;
        std::vector<double> xs;
        for (size_t i = 0; i < N; ++i) {
            const Point& a = poly[i];
            const Point& b = poly[(i + 1) % N];
            const double ay = (kMapNorth - a.lat) * kPixelsPerDegree, by = (kMapNorth - b.lat) * kPixelsPerDegree;
            // An edge counts only when its two ends lie on opposite sides of the scanline. With
            // this half-open test a vertex exactly on the line is counted once, and horizontal
            // edges are skipped, so the division below never divides by zero.
            if ((ay <= py) == (by <= py)) continue;
            const double ax = (a.lon - kMapWest) * kPixelsPerDegree, bx = (b.lon - kMapWest) * kPixelsPerDegree;
            xs.push_back(ax + (py - ay) * (bx - ax) / (by - ay));
        }
        // Once sorted, the crossings pair up as enter and leave, which gives the even-odd rule.
        std::sort(xs.begin(), xs.end());
        // Fills the pixels whose centres fall inside a span. For example, crossings at 10.2 and
        // 15.7 give x from ceil(9.7) = 10 to int(15.2) = 15, clamped to the picture.
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = std::max(0, int(std::ceil(xs[i] - 0.5))); x <= std::min(kMapWidth - 1, int(xs[i + 1] - 0.5));
                 ++x)
                c.Set(x, y, 0xC8, 0xDC, 0xA8);
    }
}

void WriteToString(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
void FlushNothing(png_structp) {}

}  // namespace

std::string RenderMapPng(const std::vector<std::pair<double, double>>& dots) {
    Canvas c;
    for (int y = 0; y < kMapHeight; ++y)
        for (int x = 0; x < kMapWidth; ++x) c.Set(x, y, 0xA8, 0xCC, 0xE8);
    FillPolygon(c, kNorthIsland);
    FillPolygon(c, kSouthIsland);
    FillPolygon(c, kStewartIsland);
    for (const auto& [lon, lat] : dots) {
        const int cx = MapX(lon), cy = MapY(lat);
        // A disc of radius 3: dx² + dy² ≤ 9 marks 29 pixels around the rounded map position.
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if (dx * dx + dy * dy <= 9) c.Set(cx + dx, cy + dy, 0x40, 0x40, 0x40);
    }

    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return {};
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back to this setjmp. The write structs are then freed and
    // an empty string is returned, which marks a failure.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return {};
    }
    // Output goes to `out` through WriteToString instead of a file; a string needs no flushing,
    // hence FlushNothing.
    png_set_write_fn(png, &out, WriteToString, FlushNothing);
    png_set_IHDR(png, info, kMapWidth, kMapHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are written top to bottom, each one kMapWidth × 3 bytes of the canvas.
    for (int y = 0; y < kMapHeight; ++y) png_write_row(png, &c.rgb[size_t(y) * kMapWidth * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace refserver
