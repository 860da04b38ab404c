/*
 * Reads an overlay's definition lines and its point file, and plots those points over a map.
 * ParseLine fills name, path, url and description. OverlayFile finds the point file by the same
 * rule as a map picture and keeps it in path. Load reads that file whole, and LoadText turns its
 * "p" lines into parallel longitude, latitude, weight and label arrays. Draw loads first when
 * pointCount is -1, then sizes every dot against the heaviest visible point.
 */
#include "maps/overlay_def.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "maps/map_def.h"
#include "platform/file_system.h"

namespace maps {

using namespace mapdef_text;

// These overlay defaults replace the PlotSet defaults: dots from 2 to 11 and point style 0.
OverlayDef::OverlayDef() {
    plot.minimumDotSize = 2;
    plot.maximumDotSize = 11;
    plot.pointStyle = 0;
    plot.colour = 0x0000FF;
}

void OverlayDef::ParseLine(std::string_view raw, const MapEnvironment& env) {
    std::string_view line = TrimLeft(raw);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    if (line.empty() || IsComment(line)) return;
    std::string key;
    std::string_view value;
    if (!SplitKey(line, env.debug, key, value)) return;
    if (key == "name") {
        name = std::string(value.substr(0, kMaxName));
    } else if (key == "path") {
        if (!value.empty()) path = ExpandAppFolder(value, env.dataFolder);
    } else if (key == "url") {
        if (!value.empty()) url = ExpandAppFolder(value, env.dataFolder);
    } else if (key == "desc") {
        if (!value.empty()) description = std::string(value);
    }
}

std::string OverlayDef::OverlayFile(const MapEnvironment& env) {
    // The same rule as a map's picture file.
    MapDef rule;
    // A throwaway MapDef that carries only path, url and server applies the map download-and-cache
    // rule. A found file replaces path, so later loads read the local copy, while an empty result
    // leaves path unchanged.
    rule.path = path;
    rule.url = url;
    rule.server = server;
    std::string file = rule.PictureFile(env);
    if (!file.empty()) path = file;
    return file;
}

void OverlayDef::LoadText(std::string_view text) {
    // Clearing first makes a reload replace the points instead of appending to them.
    longitudes.clear();
    latitudes.clear();
    weights.clear();
    labels.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t c1 = line.find(',');
        // Only lines whose first field is "p" (any case) and that hold a comma count. The fields
        // after it are longitude, latitude, weight and a label taking the rest of the line, commas
        // included. "P,176.1,-37.41,0,Shop, Main St" gives weight 1 and label "Shop, Main St".
        if (!EqualNoCase(line.substr(0, c1), "p") || c1 == std::string_view::npos) continue;
        const std::size_t c2 = line.find(',', c1 + 1);
        const std::size_t c3 = c2 == std::string_view::npos ? c2 : line.find(',', c2 + 1);
        const std::size_t c4 = c3 == std::string_view::npos ? c3 : line.find(',', c3 + 1);
        auto field = [&](std::size_t from, std::size_t to) {
            if (from == std::string_view::npos) return std::string_view{};
            return line.substr(from + 1, to == std::string_view::npos ? std::string_view::npos : to - from - 1);
        };
        longitudes.push_back(LeadingReal(field(c1, c2)));
        latitudes.push_back(LeadingReal(field(c2, c3)));
        const long weight = LeadingInteger(field(c3, c4));
        weights.push_back(weight < 1 ? 1 : static_cast<std::int32_t>(weight));
        labels.emplace_back(c4 == std::string_view::npos ? std::string_view{} : line.substr(c4 + 1));
    }
    pointCount = static_cast<std::int32_t>(longitudes.size());
}

void OverlayDef::Load(const MapEnvironment& env) {
    // pointCount is zeroed before anything else. An empty or unopenable file still goes through
    // LoadText, so the old points are cleared.
    pointCount = 0;
    const std::string file = OverlayFile(env);
    std::ifstream in(file, std::ios::binary);
    if (file.empty() || !in) {
        LoadText({});
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    LoadText(text.str());
}

void OverlayDef::Draw(const PaintContext& ctx, const MapEnvironment& env,
                      const std::function<void(std::string_view)>& report) {
    if (pointCount == -1) Load(env);
    // The shortest of the four arrays bounds both loops, so arrays of unequal length are never
    // read past their end.
    const std::size_t n = std::min({longitudes.size(), latitudes.size(), weights.size(), labels.size()});
    auto makePoint = [&](std::size_t i, MapPoint& p) {
        p.latitude = latitudes[i];
        p.longitude = longitudes[i];
        p.requestWeight = p.plotWeight = weights[i];
        p.text = labels[i].substr(0, MapPoint::kMaxText);
        p.decodeState.store(kDecoded);
    };
    // The first pass takes the heaviest weight among visible points only, so dot sizes scale to
    // what is on screen. With no point visible, nothing is drawn. Zero weights are skipped in both
    // passes.
    std::int32_t heaviest = 0;
    bool anyVisible = false;
    try {
        for (std::size_t i = 0; i < n; ++i) {
            if (weights[i] == 0) continue;
            MapPoint p;
            makePoint(i, p);
            if (VisiblePosition(ctx, p)) {
                anyVisible = true;
                heaviest = std::max(heaviest, weights[i]);
            }
        }
    } catch (...) {
        if (report) report("Fatal error whilst checking overlay points");
    }
    if (!anyVisible) return;
    for (std::size_t i = 0; i < n; ++i) {
        if (weights[i] == 0) continue;
        // Each point has its own try, so a failing point is reported with its index and values and
        // the remaining points are still drawn.
        try {
            MapPoint p;
            makePoint(i, p);
            DrawPointWithCircles(ctx, p, plot, heaviest);
        } catch (...) {
            if (report) {
                char text[200];
                std::snprintf(text, sizeof text,
                              "Fatal error whilst plotting overlay points\n\nNdx=%ld, Lat=%f Long=%f, Weight=%ld",
                              static_cast<long>(i), latitudes[i], longitudes[i], static_cast<long>(weights[i]));
                report(text);
            }
        }
    }
}

}  // namespace maps
