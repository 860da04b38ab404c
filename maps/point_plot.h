// Drawing one MapPoint: its style, size by weight, colour, and its catchment circles. Also the plot
// settings (PlotSet), the catalogue of point styles (built in, and read from "points-draw.txt") and the
// catchment circles of a map window.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "maps/canvas.h"
#include "maps/map_point.h"

namespace maps {

class MapDef;

struct PlotSet {
    std::int32_t minimumDotSize = 2;
    std::int32_t maximumDotSize = 11;
    std::int32_t lightestWeight = 0;
    std::int32_t heaviestWeight = 0;
    std::int32_t pointStyle = 0;
    Colour colour = 0x0000FF;
};

struct MapCatchment {
    std::int32_t radius = 0;  // kilometres; 0 or less = not drawn
    Colour colour = 0x0000FF;
};

// Catchment circle n (1 or 2) of the list, appended when the list is shorter and create is set (the second
// circle is green). Null when absent.
MapCatchment* CatchmentCircle(std::vector<MapCatchment>& circles, int n, bool create);

// One point style.
struct PointDrawer {
    std::string name;
    std::string file;  // picture file (styles read from file)
    std::shared_ptr<Picture> picture;
    std::int32_t width = 8;
    std::int32_t height = 8;
    std::int32_t style = 0;
};

// The catalogue of styles for the life of the process.
class PointStyles {
public:
    // The catalogue of this process; styles from "<dataFolder>/points-draw.txt" are read on first use.
    static PointStyles& Instance();

    // Reads "points-draw.txt" of dataFolder once (later calls do nothing).
    void ReadStyleFile(const std::string& dataFolder);
    // Reads a style file's text (into a fresh catalogue).
    void ReadStyleText(const std::string& text);

    // The drawer of style n, or null: -1 none; 0..6 built in; others among the styles read from file.
    const PointDrawer* Drawer(std::int32_t n);
    // The appearance list: 7 + styles read from file.
    int Count() const;
    // Entry i: (name, style number).
    std::pair<std::string, std::int32_t> Entry(int i) const;

    // The picture of a style read from file, loaded from the data folder on first use; null when it cannot
    // be opened (tried again next time).
    std::shared_ptr<Picture> PictureOf(std::int32_t style, const std::string& dataFolder, int& width, int& height);

    PointStyles();

private:
    mutable std::mutex lock_;
    bool fileRead_ = false;
    std::vector<PointDrawer> builtin_;
    std::vector<PointDrawer> fromFile_;
};

// Everything a point's drawing needs from the map window.
struct PaintContext {
    Canvas* canvas = nullptr;
    Rect area;                  // the map area of the paint
    const MapDef* map = nullptr;
    int naturalWidth = 0;       // W x H of the picture
    int naturalHeight = 0;
    int panX = 0;
    int panY = 0;
    double zoom = 100;          // percent
    const std::vector<MapCatchment>* circles = nullptr;
    std::string dataFolder;
    PointStyles* styles = nullptr;  // null = PointStyles::Instance()
};

// The position of a point inside the map area after projection, pan and zoom; none when it is not
// visible (no position, or negative after the pan).
std::optional<Point> VisiblePosition(const PaintContext& ctx, const MapPoint& point);

// Draws the point in its style and size, followed by its catchment circles.
void DrawPointWithCircles(const PaintContext& ctx, const MapPoint& point, const PlotSet& plot, std::int32_t heaviest);

// Draws style shape n at centre (cx, cy) with size s and colour c.
void DrawShape(const PaintContext& ctx, std::int32_t style, int cx, int cy, int s, Colour c, const MapPoint& point,
               const PlotSet& plot);

// The grain-of-sand growth for a plot weight (0..13).
int GrainStep(std::int32_t weight);
// The colour-scale band colour for a plot weight; none keeps the point colour.
std::optional<Colour> ColourScaleBand(std::int32_t weight, std::int32_t lightest, std::int32_t heaviest);

}  // namespace maps
