// MapDef: one map the window can show: a background picture and how latitude/longitude become pixels on
// it. Definitions are built in (World, New Zealand), read from ".mapdef" text files or from sections of
// a server's data file, or made from an imported picture.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "maps/map_environment.h"

namespace maps {

struct CalibrationPoint {
    std::int32_t x = 0;   // picture pixels from the left
    std::int32_t y = 0;   // picture pixels from the top
    double longitude = 0;  // degrees, absolute value
    double latitude = 0;   // degrees, absolute value
};

struct MapPlace {
    std::string name;  // lower case when read from a file
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// World map commands of the map window.
constexpr std::int32_t kCommandMapWorld = 32794;
constexpr std::int32_t kCommandMapNewZealand = 32795;

class MapDef {
public:
    static constexpr int kMaxCalibration = 100;
    static constexpr std::size_t kMaxName = 63;

    MapDef() = default;
    virtual ~MapDef() = default;

    // Reads a ".mapdef" file: clears the calibration count, remembers the path, feeds every line. True
    // when the file opened and gave a name.
    bool LoadFromFile(const std::string& path, const MapEnvironment& env);
    // One line of the ".mapdef" format (also used for server data file sections).
    void ParseLine(std::string_view line, const MapEnvironment& env);

    // Adds a named place at the head of the list; appends a "place" line to the definition's file when
    // it has one.
    void AddNamedPlace(std::string name, std::int32_t x, std::int32_t y);
    // The named place equal to text (case-insensitive), or null.
    const MapPlace* FindNamedPlace(std::string_view text) const;

    // Writes "<data folder>/local-<safe picture path>.mapdef" for an imported picture and remembers it
    // as the definition's file. False when there is no picture path or the file cannot be written.
    bool SaveAsLocalDefinition(const MapEnvironment& env);

    // The local file holding the picture, fetched into the cache if needed; empty when there is none.
    std::string PictureFile(const MapEnvironment& env);

    // Position of a place on a picture of W x H pixels: the World projection for built-in picture 130,
    // otherwise the calibrated projection. False = no position (x and y then stay as they were).
    bool PositionOf(double latitude, double longitude, std::string_view text, int W, int H, int& x, int& y) const;

    // Fields, in the order the definition keeps them.
    std::vector<MapPlace> places;  // newest first
    std::int32_t builtinPicture = 0;
    std::int32_t calibrationCount = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string name;
    std::string url;
    std::int32_t menuCommand = 0;
    MapServer* server = nullptr;
    std::array<CalibrationPoint, kMaxCalibration> calibration{};
    std::int32_t scaleUnits = 1;
    std::int32_t scalePixels = 0;
    std::string filePath;
    bool serverOwned = false;
    std::int32_t placeMatches = 0;
    std::string path;

private:
    void AppendCalibration(std::int32_t x, std::int32_t y, double longitude, double latitude);
};

// The World projection on a 2048 x 1024 plate carree, scaled to W x H.
void WorldPosition(double latitude, double longitude, int W, int H, int& x, int& y);
// The calibrated projection with a table of entries referring to a picture of tableW x tableH.
bool CalibratedPosition(const CalibrationPoint* table, int count, int tableW, int tableH, double latitude,
                        double longitude, int W, int H, int& x, int& y);
// The built-in New Zealand table (four points on 652 x 904).
const std::array<CalibrationPoint, 4>& NewZealandCalibration();

// "%APP%" at the start of value replaced by the data folder, joined directly.
std::string ExpandAppFolder(std::string_view value, const std::string& dataFolder);
// text with every character other than A-Z, a-z, 0-9, "-", "_" and "." removed.
std::string SafeFileName(std::string_view text);

// Helpers of the line formats shared by map and overlay definitions.
namespace mapdef_text {
// Leading spaces, tabs, carriage returns and line feeds removed.
std::string_view TrimLeft(std::string_view s);
bool IsComment(std::string_view line);
// Splits a (non-comment) line into its lower-cased key and its value; applies the "debug:" rule. False
// when the line is to be ignored.
bool SplitKey(std::string_view line, bool debug, std::string& key, std::string_view& value);
// Reads the next number field of value (up to the first comma, tab or space) and moves past the
// separator and any white space after it.
std::string_view NextField(std::string_view& value);
long LeadingInteger(std::string_view text);
double LeadingReal(std::string_view text);
using base::EqualNoCase;
}  // namespace mapdef_text

}  // namespace maps
