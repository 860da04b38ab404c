/*
 * Draws one map point: VisiblePosition projects it through the map, pan and zoom, and
 * DrawPointWithCircles picks its size from the weight, its colour and style, hands the shape to
 * DrawShape and then outlines each catchment circle, converted from kilometres by the map scale.
 * PointStyles is a catalogue guarded by one mutex, with seven built-in styles numbered 0 to 6 and
 * styles read from text numbered from 10, whose pictures PictureOf loads on demand and caches.
 * ReadStyleText marks the catalogue as read, so ReadStyleFile does nothing once any text has been
 * parsed.
 */
#include "maps/point_plot.h"

#include "base/no_destructor.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "maps/map_def.h"
#include "maps/picture.h"
#include "platform/file_system.h"

namespace maps {

// Lists shorter than n grow one circle per pass. Example: on an empty list, n = 2 with create
// makes one green circle and returns it, leaving one entry, so a later request for n = 1 returns
// that same green circle.
MapCatchment* CatchmentCircle(std::vector<MapCatchment>& circles, int n, bool create) {
    if (n < 1 || n > 2) return nullptr;
    while (static_cast<int>(circles.size()) < n) {
        if (!create) return nullptr;
        MapCatchment circle;
        // The second circle is green, even when it is made first and so heads the list.
        circle.colour = n == 2 ? 0x00FF00 : 0x0000FF;
        circles.push_back(circle);
        if (n == 2 && circles.size() == 1) return &circles.front();
    }
    return &circles[static_cast<std::size_t>(n - 1)];
}

// Built-in drawers keep these numbers 0 to 6; Drawer looks them up by number, not by position.
PointStyles::PointStyles() {
    const std::pair<const char*, int> names[] = {{"Dots", 0},      {"Flags", 1},    {"Color", 2},
                                                 {"Circles", 3},   {"Red Star", 4}, {"Blue Pin", 5},
                                                 {"Grains of Sand", 6}};
    for (auto [name, style] : names) {
        PointDrawer d;
        d.name = name;
        d.style = style;
        builtin_.push_back(d);
    }
}

PointStyles& PointStyles::Instance() {
    static base::NoDestructor<PointStyles> styles;  // never destroyed: drawing may still use it at exit
    return *styles;
}

// Lines are key=value with the key folded to lower case. A "point" line appends a style numbered
// 10 plus its index (10, 11, ...). A "file" line sets the picture of the latest point, later ones
// overwrite it, and a "file" line before any point is ignored. Entries are appended to those
// already held.
void PointStyles::ReadStyleText(const std::string& text) {
    std::lock_guard<std::mutex> guard(lock_);
    fileRead_ = true;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Drops the carriage return of CRLF line ends before the empty-line check.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        const std::size_t eq = line.find('=');
        // With no '=', substr(0, npos) makes the whole line the key and the value stays empty.
        const std::string key = base::LowerAscii(line.substr(0, eq));
        const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        if (key == "point") {
            PointDrawer d;
            d.name = value;
            d.style = 10 + static_cast<std::int32_t>(fromFile_.size());
            fromFile_.push_back(d);
        } else if (key == "file" && !fromFile_.empty()) {
            fromFile_.back().file = value;
        }
    }
}

void PointStyles::ReadStyleFile(const std::string& dataFolder) {
    {
        // The flag is set under the lock and the lock is released before ReadStyleText, which
        // takes the same non-recursive mutex itself.
        std::lock_guard<std::mutex> guard(lock_);
        if (fileRead_) return;
        fileRead_ = true;
    }
    std::ifstream in(platform::JoinPath(dataFolder, "points-draw.txt"), std::ios::binary);
    // A missing file leaves the flag set, so it is not looked for again.
    if (!in) return;
    std::ostringstream text;
    text << in.rdbuf();
    ReadStyleText(text.str());
}

const PointDrawer* PointStyles::Drawer(std::int32_t n) {
    std::lock_guard<std::mutex> guard(lock_);
    if (n < 0) return nullptr;
    // Built-in styles are searched before those read from text.
    for (const PointDrawer& d : builtin_) {
        if (d.style == n) return &d;
    }
    for (const PointDrawer& d : fromFile_) {
        if (d.style == n) return &d;
    }
    return nullptr;
}

int PointStyles::Count() const {
    std::lock_guard<std::mutex> guard(lock_);
    // Seven built-in styles come first in the list.
    return 7 + static_cast<int>(fromFile_.size());
}

std::pair<std::string, std::int32_t> PointStyles::Entry(int i) const {
    // Display order, with Red Star first; it differs from the creation order in builtin_ and needs
    // no lock.
    static const std::pair<const char*, int> kOrder[] = {{"Red Star", 4}, {"Dots", 0},   {"Flags", 1},
                                                         {"Circles", 3},  {"Color", 2},  {"Blue Pin", 5},
                                                         {"Grains of Sand", 6}};
    if (i >= 0 && i < 7) return {kOrder[i].first, kOrder[i].second};
    std::lock_guard<std::mutex> guard(lock_);
    const std::size_t k = static_cast<std::size_t>(i - 7);
    // A negative i gives i < 7 here, so any index outside 0 to Count()-1 yields an empty name and
    // -1.
    if (i < 7 || k >= fromFile_.size()) return {std::string(), -1};
    return {fromFile_[k].name, fromFile_[k].style};
}

// Only styles read from text have pictures. A successful load is cached together with its size; a
// failed load leaves picture null, so the next call tries again. When a style matches, width and
// height always receive the drawer's values, which start at 8x8.
std::shared_ptr<Picture> PointStyles::PictureOf(std::int32_t style, const std::string& dataFolder, int& width,
                                                int& height) {
    std::lock_guard<std::mutex> guard(lock_);
    for (PointDrawer& d : fromFile_) {
        if (d.style != style) continue;
        if (!d.picture && !d.file.empty()) {
            if (auto picture = LoadPictureFile(platform::JoinPath(dataFolder, d.file))) {
                d.width = picture->width;
                d.height = picture->height;
                d.picture = std::make_shared<Picture>(std::move(*picture));
            }
        }
        width = d.width;
        height = d.height;
        return d.picture;
    }
    return nullptr;
}

// Returns how many bounds lie below w, e.g. 14 exceeds 3 and 13 but not 29, giving 2; anything
// above 864 gives 13, and zero or negative weights give 0.
int GrainStep(std::int32_t w) {
    static const std::int32_t kUpper[] = {3, 13, 29, 54, 90, 129, 185, 249, 330, 430, 551, 695, 864};
    int step = 0;
    for (std::int32_t upper : kUpper) {
        if (w <= upper) return step;
        ++step;
    }
    return 13;
}

std::optional<Colour> ColourScaleBand(std::int32_t weight, std::int32_t lightest, std::int32_t heaviest) {
    std::int64_t d = static_cast<std::int64_t>(heaviest) - lightest;
    // An empty range (lightest equal to heaviest) puts every weight at that value into band 0.
    if (d == 0) d = 1;
    const std::int64_t band = (static_cast<std::int64_t>(weight) - lightest) * 5 / d;
    switch (band) {
        case 0: return 0xFFFFFF;
        case 1: return 0x80FFFF;
        case 2: return 0x00FFFF;
        case 3: return 0x4080FF;
        case 4: return 0x0080FF;
        case 5: case 6: case 7: return 0x0000FF;
        default: return std::nullopt;
    }
}

std::optional<Point> VisiblePosition(const PaintContext& ctx, const MapPoint& point) {
    if (ctx.map == nullptr) return std::nullopt;
    int x = -1, y = -1;
    // PositionOf gives the pixel on the picture at its natural size, before pan and zoom.
    if (!ctx.map->PositionOf(point.latitude, point.longitude, point.text, ctx.naturalWidth, ctx.naturalHeight, x, y)) {
        return std::nullopt;
    }
    // The pan is subtracted in long long so extreme offsets cannot overflow int.
    const long long px = static_cast<long long>(x) - ctx.panX;
    const long long py = static_cast<long long>(y) - ctx.panY;
    if (px < 0 || py < 0) return std::nullopt;
    // Far beyond any picture the offsets are clamped, so that adding the area's corner stays within int.
    constexpr double kFar = 1 << 28;
    return Point{static_cast<int>(std::clamp(static_cast<double>(px) * ctx.zoom / 100, 0.0, kFar)),
                 static_cast<int>(std::clamp(static_cast<double>(py) * ctx.zoom / 100, 0.0, kFar))};
}

// s is a radius for dots and circles and half the pole height for flags. Built-in pictures use a
// fixed 16-pixel box, whatever s is.
void DrawShape(const PaintContext& ctx, std::int32_t style, int cx, int cy, int s, Colour c, const MapPoint& point,
               const PlotSet& plot) {
    Canvas& canvas = *ctx.canvas;
    switch (style) {
        case 0:
            canvas.FilledEllipse(Rect{cx - s, cy - s, cx + s, cy + s}, c);
            break;
        case 1: {
            // The pole runs up 2s from the point; pen width is 2s/15, at least 1. With s = 10 the
            // triangle spans (cx, cy-20), (cx+20, cy-14) and (cx, cy-8).
            canvas.Line(Point{cx, cy}, Point{cx, cy - 2 * s}, Pen{c, std::max(1, (2 * s) / 15)});
            canvas.FilledPolygon({{cx, cy - 2 * s}, {cx + 2 * s, cy - 2 * s + 6 * s / 10}, {cx, cy - 2 * s + 6 * s / 5}},
                                 c);
            break;
        }
        case 2: {
            const Colour band = ColourScaleBand(point.plotWeight, plot.lightestWeight, plot.heaviestWeight).value_or(c);
            // Colour-scale dots ignore s: the radius is the mean of the plot's minimum and maximum
            // sizes, e.g. (2+11)/2 = 6.
            const int half = (plot.minimumDotSize + plot.maximumDotSize) / 2;
            canvas.FilledEllipse(Rect{cx - half, cy - half, cx + half, cy + half}, band);
            break;
        }
        case 3:
            // The ring is 1 pixel thick below size 10 and 2 pixels thick from 10 up.
            canvas.EllipseOutline(Rect{cx - s, cy - s, cx + s, cy + s}, Pen{c, s < 10 ? 1 : 2});
            break;
        case 4:
            if (const Picture* star = SharedBuiltinPicture(kPictureRedStar)) {
                canvas.DrawPicture(*star, Rect{0, 0, star->width, star->height}, Rect{cx - 8, cy - 8, cx + 8, cy + 8});
            }
            break;
        case 5:
            // The blue pin: its tip on the point.
            if (const Picture* pin = SharedBuiltinPicture(kPictureBluePin)) {
                canvas.DrawPicture(*pin, Rect{0, 0, pin->width, pin->height}, Rect{cx - 8, cy - 16, cx + 8, cy});
            }
            break;
        case 6: {
            // The grain's top-left corner is on the point, so it grows down and right; sides above
            // 4 are drawn round, smaller ones as squares.
            const int side = s + GrainStep(point.plotWeight);
            if (side > 4) {
                canvas.FilledEllipse(Rect{cx, cy, cx + side, cy + side}, c);
            } else {
                canvas.FillRect(Rect{cx, cy, cx + side, cy + side}, c);
            }
            break;
        }
        default: {
            // Numbers 7 to 9 are neither built in nor read from text, so nothing is drawn.
            if (style < 10) break;
            PointStyles& styles = ctx.styles ? *ctx.styles : PointStyles::Instance();
            int w = 8, h = 8;
            auto picture = styles.PictureOf(style, ctx.dataFolder, w, h);
            if (!picture) break;
            canvas.DrawPicture(*picture, Rect{0, 0, picture->width, picture->height},
                               Rect{cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h});
            break;
        }
    }
}

void DrawPointWithCircles(const PaintContext& ctx, const MapPoint& point, const PlotSet& plot, std::int32_t heaviest) {
    const auto pos = VisiblePosition(ctx, point);
    if (!pos) return;
    const Colour colour = point.hasColour ? point.colour : plot.colour;
    // The size runs from minimum to maximum in proportion to weight over heaviest; heaviest 0 or 1
    // keeps the minimum. It is then scaled by the area width over 200, e.g. weight 10 of 10 on a
    // 200-wide area gives 2 + 9*10/10 = 11.
    std::int64_t base = plot.minimumDotSize;
    if (heaviest != 1 && heaviest != 0) {
        base = plot.minimumDotSize +
               static_cast<std::int64_t>(plot.maximumDotSize - plot.minimumDotSize) * point.plotWeight / heaviest;
    }
    int size = static_cast<int>(std::clamp<std::int64_t>(base * ctx.area.Width() / 200, -100000, 100000));
    PointStyles& styles = ctx.styles ? *ctx.styles : PointStyles::Instance();
    std::int32_t style = plot.pointStyle;
    // A point's own style is used only when the catalogue knows it; otherwise the plot's style
    // applies.
    if (point.pointStyle != -1 && styles.Drawer(point.pointStyle) != nullptr) style = point.pointStyle;
    const int cx = ctx.area.left + pos->x;
    const int cy = ctx.area.top + pos->y;
    // An unknown plot style draws no shape, but the catchment circles below are still drawn.
    if (styles.Drawer(style) != nullptr) {
        // Grains start from the minimum size; their growth by weight comes from GrainStep instead.
        if (style == 6) size = plot.minimumDotSize;
        DrawShape(ctx, style, cx, cy, size, colour, point, plot);
    }
    // A negative catchment radius on the point suppresses all its circles.
    if (ctx.circles == nullptr || ctx.map == nullptr || point.catchmentRadius < 0) return;
    for (const MapCatchment& circle : *ctx.circles) {
        if (circle.radius <= 0) continue;
        // A positive radius on the point replaces each circle's radius; 0 uses the circle's own.
        const std::int64_t km = point.catchmentRadius > 0 ? point.catchmentRadius : circle.radius;
        if (ctx.map->scaleUnits == 0) continue;
        // Kilometres to pixels by the map scale, e.g. 5 km at 8 pixels per unit gives 40; zoom
        // then applies, capped at a million pixels.
        const std::int64_t pixels = km * ctx.map->scalePixels / ctx.map->scaleUnits;
        if (pixels < 0) continue;
        const int r = static_cast<int>(std::min<double>(static_cast<double>(pixels) * ctx.zoom / 100, 1e6));
        if (r <= 0) continue;
        ctx.canvas->EllipseOutline(Rect{cx - r, cy - r, cx + r, cy + r}, Pen{circle.colour, 2});
    }
}

}  // namespace maps
