// The towns the weather files know: the server's town list "vt.geo.towns.txt" (kept in the data folder
// like the weather files), one town per line:
//     place number,file group,latitude,longitude,name
// Lines starting with "#" and malformed lines are skipped. A town is found by its name (case ignored) or,
// failing that, by the position the place geocoder gives the text: the listed town nearest to it, when it
// lies within kNearbyKilometres (a suburb takes its city's weather).
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "maps/geo/geo_place.h"

namespace retail {

inline constexpr const char* kWeatherTownsFile = "vt.geo.towns.txt";
inline constexpr double kNearbyKilometres = 25.0;
inline constexpr std::size_t kMaxWeatherTowns = 100000;

struct WeatherTown {
    long placeNumber = 0;
    long fileGroup = 0;
    double latitude = 0;
    double longitude = 0;
    std::string name;
};

// One line of the list; nullopt for comments and malformed lines.
std::optional<WeatherTown> ParseWeatherTownLine(std::string_view line);

// Every town of an open list file (at most kMaxWeatherTowns).
std::vector<WeatherTown> ReadWeatherTowns(std::FILE* file);

// The town named text (case ignored, spaces around it dropped), else the town nearest to position when the
// geocoder found a place (a country centre is no town), else null.
const WeatherTown* FindWeatherTown(const std::vector<WeatherTown>& towns, std::string_view text,
                                   const geo::GeoPosition& position);

}  // namespace retail
