// OverlayDef: a second set of points drawn over the map from an overlay file (lines "p,longitude,latitude,
// weight,label"), with its own plot settings.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "maps/map_environment.h"
#include "maps/point_plot.h"

namespace maps {

class OverlayDef {
public:
    static constexpr std::size_t kMaxName = 263;

    OverlayDef();
    virtual ~OverlayDef() = default;

    // One line of an "overlaydef" section.
    void ParseLine(std::string_view line, const MapEnvironment& env);
    // The local overlay file, fetched into the cache if needed (the map picture rule); empty if none.
    std::string OverlayFile(const MapEnvironment& env);
    // Reads the points of the overlay file; a file that cannot be opened gives 0 points.
    void Load(const MapEnvironment& env);
    // Reads points from an overlay file's text.
    void LoadText(std::string_view text);
    bool Complete() const { return pointCount >= 0; }
    std::int32_t PointCount() const { return pointCount; }

    // Draws the points over the map (loading first when needed). Reports unexpected failures through
    // report(text) and goes on.
    void Draw(const PaintContext& ctx, const MapEnvironment& env,
              const std::function<void(std::string_view text)>& report = {});

    MapServer* server = nullptr;
    bool serverOwned = false;
    std::string name;
    std::string url;
    std::string description;
    PlotSet plot;
    std::string latitudeField = "latitude";
    std::string longitudeField = "longitude";
    std::string selection;
    std::int32_t kind = 0;
    std::int32_t pointCount = -1;
    std::vector<double> longitudes;
    std::vector<double> latitudes;
    std::vector<std::int32_t> weights;
    std::vector<std::string> labels;
    std::string path;
};

}  // namespace maps
