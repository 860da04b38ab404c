// The text BWLVT_GeoLocation answers for a place, apart from the Excel boundary.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "maps/geo/geo_place.h"

namespace geo {

// what: "country" the country's name, "name" the place name, "geo" / empty the position as "%fE,%fS"
// (longitude, then the negated latitude: 37.41 degrees South reads 37.410000S); case ignored. When the
// lookup fails or finds no position, or for another what: "176.1E,37.41S" when one of the parts is
// Tauranga, else empty. Place files are looked for under their bare names.
std::string GeoLocationText(const std::vector<std::string>& parts, std::string_view what,
                            AirportDirectory* airports, const Gazetteer* gazetteer = nullptr);

}  // namespace geo
