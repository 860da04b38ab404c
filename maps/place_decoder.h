// Turning one point's text into a position: the places file, coordinates written in the text, then a
// look-up by name through the geocoder.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "maps/map_point.h"

namespace geo {
class AirportDirectory;
}

namespace maps {

struct PlaceDecoder {
    // The places file ("C:\Places.csv" on Windows).
    std::string placesFile;
    // Folder of the geocoder's place files.
    std::string placeFolder;
    // Look-up by name: true with a position of positive confidence. Defaults to the geocoder.
    std::function<bool(std::string_view text, const std::string& folder, double& latitude, double& longitude)> lookUp;

    // Opens the decoding worker's server for airport codes beyond the built-in ones, once, as the worker
    // starts; null or an empty function: no server (the place file "geoplace_iata.txt" still answers).
    std::function<std::unique_ptr<geo::AirportDirectory>()> openServer;

    // Decodes point: state 2 with both coordinates, or state 1 and false when nothing was found. airports
    // is the worker's server (or null) for the default look-up by name.
    bool Decode(MapPoint& point, geo::AirportDirectory* airports = nullptr) const;
};

// The geocoder's look-up of a text as one place part (used when PlaceDecoder::lookUp is empty).
bool LookUpPlaceByName(std::string_view text, const std::string& folder, geo::AirportDirectory* airports,
                       double& latitude, double& longitude);

// Searches a places file for text (first field, case-insensitive); remembers a file that fails to open and
// never tries it again in this process.
bool FindInPlacesFile(const std::string& file, std::string_view text, double& latitude, double& longitude);
// Forgets that the places file failed to open.
void ResetPlacesFileMemory();

}  // namespace maps
