/*
 * Resolves a point's text to latitude and longitude in three tries: a line-based places file, then
 * coordinates written in the text, then a look-up by name through either the injected lookUp
 * function or the geocoder. Decode records progress in the point's atomic decodeState with release
 * stores, so a reader that loads the state with acquire sees the coordinates written before it. A
 * process-wide flag remembers a places file that failed to open.
 */
#include "maps/place_decoder.h"

#include <atomic>
#include <fstream>

#include "maps/map_def.h"

#include "maps/geo/geo_place.h"

namespace maps {
namespace {

// Shared by every decoder and thread in the process, so it is atomic.
std::atomic<bool> placesFileFailed{false};

}  // namespace

void ResetPlacesFileMemory() { placesFileFailed = false; }

bool FindInPlacesFile(const std::string& file, std::string_view text, double& latitude, double& longitude) {
    // Once set, every places file is skipped, not only the one that failed, until
    // ResetPlacesFileMemory clears the flag.
    if (placesFileFailed.load()) return false;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        placesFileFailed = true;
        return false;
    }
    std::string raw;
    while (std::getline(in, raw)) {
        std::string_view line = mapdef_text::TrimLeft(raw);
        while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || mapdef_text::IsComment(line)) continue;
        // The name ends at the first comma or tab. For example, "Auckland,-36.85,174.76" gives
        // name "Auckland", latitude -36.85 and longitude 174.76.
        const std::size_t sep = line.find_first_of(",\t");
        // Lines without a separator are skipped, and the first matching line wins.
        if (sep == std::string_view::npos || !mapdef_text::EqualNoCase(line.substr(0, sep), text)) continue;
        std::string_view rest = mapdef_text::TrimLeft(line.substr(sep + 1));
        const std::size_t sep2 = rest.find_first_of(",\t");
        latitude = mapdef_text::LeadingReal(rest.substr(0, sep2));
        // A line with only one number after the name gives longitude 0.
        longitude = sep2 == std::string_view::npos ? 0 : mapdef_text::LeadingReal(rest.substr(sep2 + 1));
        return true;
    }
    return false;
}

bool LookUpPlaceByName(std::string_view text, const std::string& folder, geo::AirportDirectory* airports,
                       double& latitude, double& longitude) {
    geo::GeoPlace place(airports);
    place.SetFolder(folder);
    // Copied into a std::string because a string_view need not end in a terminator, and c_str()
    // needs one.
    const std::string part(text);
    if (place.LookUp(part.c_str()) == 0) return false;
    const geo::GeoPosition position = place.Position();
    // A match with zero or negative confidence is rejected even though it has a position.
    if (position.confidence <= 0) return false;
    latitude = position.latitude;
    longitude = position.longitude;
    return true;
}

bool PlaceDecoder::Decode(MapPoint& point, geo::AirportDirectory* airports) const {
    double lat = 0, lon = 0;
    // The places file is tried first, so its entries win over text that would also parse as
    // coordinates.
    if (!placesFile.empty() && FindInPlacesFile(placesFile, point.text, lat, lon)) {
        point.latitude = lat;
        point.longitude = lon;
        point.decodeState.store(kDecoded, std::memory_order_release);
        return true;
    }
    const TextCoordinates c = ParseCoordinateText(point.text);
    if (c.Valid()) {
        point.latitude = c.latitude;
        point.longitude = c.longitude;
        point.decodeState.store(kDecoded, std::memory_order_release);
        return true;
    }
    // Set before the possibly slow look-up so readers can tell the point has been taken. On
    // failure the state stays here, which keeps the worker from picking the point again.
    point.decodeState.store(kLookingUp, std::memory_order_release);
    const bool found = lookUp ? lookUp(point.text, placeFolder, lat, lon) : LookUpPlaceByName(point.text, placeFolder, airports, lat, lon);
    if (!found) return false;
    point.latitude = lat;
    point.longitude = lon;
    point.decodeState.store(kDecoded, std::memory_order_release);
    return true;
}

}  // namespace maps
