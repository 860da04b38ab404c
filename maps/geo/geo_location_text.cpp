/*
 * Builds the worksheet function's answer. Empty parts are dropped and a GeoPlace lookup runs with
 * the given airport directory and optional gazetteer. The result is the country, the place name or
 * the position, as asked. When none of these answers, a fixed Tauranga position is given if any
 * part is Tauranga.
 */
#include "maps/geo/geo_location_text.h"

#include <cstdio>

#include "maps/geo/geo_text.h"

namespace geo {

std::string GeoLocationText(const std::vector<std::string>& parts, std::string_view what,
                            AirportDirectory* airports, const Gazetteer* gazetteer) {
    std::vector<std::string> given;
    for (const std::string& part : parts) {
        if (!part.empty()) given.push_back(part);
    }
    GeoPlace place(airports);
    if (gazetteer) place.SetGazetteer(gazetteer);
    if (place.LookUp(given)) {
        if (EqualsNoCase(what, "country")) return place.CountryName();
        if (EqualsNoCase(what, "name")) return place.PlaceName();
        if (what.empty() || EqualsNoCase(what, "geo")) {
            const GeoPosition position = place.Position();
            // Confidence 0 means no position was found, so nothing is formatted and the fallback
            // below is tried.
            if (position.confidence > 0) {
                char text[96];
                std::snprintf(text, sizeof text, "%fE,%fS", position.longitude, -position.latitude);
                return text;
            }
        }
    }
    // Checked from the last part backwards. Tauranga must be a whole part; case is ignored.
    for (auto it = given.rbegin(); it != given.rend(); ++it) {
        if (EqualsNoCase(*it, "tauranga")) return "176.1E,37.41S";
    }
    return {};
}

}  // namespace geo
