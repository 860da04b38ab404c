// The sample map of New Zealand: an equirectangular picture, 50 pixels per degree, top left at 166 E, 34 S,
// drawn from the Natural Earth coast of the islands (simplified) with a dot for each town, and written as PNG.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace refserver {

inline constexpr double kMapWest = 166.0, kMapNorth = -34.0, kPixelsPerDegree = 50.0;
inline constexpr int kMapWidth = 650, kMapHeight = 675;

inline int MapX(double longitude) { return int((longitude - kMapWest) * kPixelsPerDegree + 0.5); }
inline int MapY(double latitude) { return int((kMapNorth - latitude) * kPixelsPerDegree + 0.5); }

// PNG bytes of the map with a dot at each (longitude, latitude); empty if encoding fails.
std::string RenderMapPng(const std::vector<std::pair<double, double>>& dots);

}  // namespace refserver
