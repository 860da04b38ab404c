// BWLVT_Weather: the sky condition or the current temperature of a town, read from the weather data files
// of the default server (see weather_files.h and weather_towns.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "maps/geo/geo_place.h"
#include "retail/product_sales.h"

namespace net {
struct ServersDef;
}

namespace retail {

inline constexpr const char* kUnknownTown = "Unknown Town or City";
inline constexpr const char* kNoServer = "Unable to connect to Server";
inline constexpr const char* kNoValue = "No value recorded";

struct WeatherEnvironment {
    std::string dataFolder;             // where the files are kept
    net::ServersDef* server = nullptr;  // the default server the files come from; null = use what is there
    // The place geocoder: the position of a text (confidence 0 when none). May be empty.
    std::function<geo::GeoPosition(std::string_view)> locate;
};

// kind "sky": "Sunny" for state 1, else "State=<n>"; kind "temp": the number; any other kind: 0.
// "Unknown Town or City" only when the town list names no such town; without the list, or a weather file,
// "No value recorded" when the server answered without it and "Unable to connect to Server" otherwise.
RetailAnswer AnswerWeather(std::string_view town, std::string_view kind, const WeatherEnvironment& environment);

}  // namespace retail
