// MapPoint: one plotted row, and the texts a row's cells are read from: colours, coordinates, catchment
// radius and point style.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "maps/canvas.h"

namespace maps {

enum DecodeState : std::int32_t { kNotLookedAt = 0, kLookingUp = 1, kDecoded = 2 };

struct MapPoint {
    static constexpr std::size_t kMaxText = 63;

    double latitude = -200;
    double longitude = -200;
    std::int32_t plotWeight = 0;
    std::int32_t requestWeight = 1;
    std::string text;  // at most 63 characters
    // Written by the decoding worker after both coordinates; read by the painter.
    std::atomic<std::int32_t> decodeState{kNotLookedAt};
    bool grouped = false;
    bool hasColour = false;
    std::int32_t catchmentRadius = 0;
    Colour colour = 0;
    std::int32_t pointStyle = -1;

    MapPoint() = default;
    MapPoint(const MapPoint& other) { *this = other; }
    MapPoint& operator=(const MapPoint& other) {
        latitude = other.latitude;
        longitude = other.longitude;
        plotWeight = other.plotWeight;
        requestWeight = other.requestWeight;
        text = other.text;
        decodeState.store(other.decodeState.load());
        grouped = other.grouped;
        hasColour = other.hasColour;
        catchmentRadius = other.catchmentRadius;
        colour = other.colour;
        pointStyle = other.pointStyle;
        return *this;
    }

    bool IsDecoded() const { return decodeState.load(std::memory_order_acquire) == kDecoded; }
};

// A colour name of the table ("red", "purple", ...; any case) or three decimal numbers "r?g?b".
std::optional<Colour> ParseColourText(std::string_view text);
// The reverse: the table name, or "%ld,%ld,%ld" of red, green and blue.
std::string ColourText(Colour colour);

// Coordinates written in a text ("176.1E,37.41S", "37.41S 176.1E", "176.1 -37.41"). Values not given stay
// at -1000; the text counts as coordinates when both are at least -180.
struct TextCoordinates {
    double latitude = -1000;
    double longitude = -1000;
    bool Valid() const { return latitude >= -180 && longitude >= -180; }
};
TextCoordinates ParseCoordinateText(std::string_view text);

// The catchment radius of a fourth input column: 0 becomes -1 (no circle), -1 becomes 0 (the window's
// radius), other values stay.
std::int32_t CatchmentFromInput(std::int32_t value);
// The point style of a fifth input column: "" -1, "dot" 0, "flag" 1, "color" 2, "circle" 3, "red star" 4
// (trimmed, any case); none for other texts (the style stays).
std::optional<std::int32_t> StyleFromText(std::string_view text);

}  // namespace maps
