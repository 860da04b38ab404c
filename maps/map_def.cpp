/*
 * Reads a map definition file of "key=value" lines into MapDef and turns latitude and longitude
 * into pixel positions on its picture. LoadFromFile passes each line to ParseLine, whose
 * mapdef_text helpers split keys and fields and read numbers. "point" and "place" lines fill the
 * calibration table and the place list. PositionOf tries the world projection, a named place, the
 * file's own table and then the built-in table, with ChoosePair and CalibratedPosition bracketing
 * each coordinate between two table points. PictureFile finds or downloads the picture and stores
 * the result in path.
 */
#include "maps/map_def.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "base/ascii.h"
#include "maps/geo/named_map_point.h"
#include "platform/file_system.h"

namespace maps {
namespace mapdef_text {

std::string_view TrimLeft(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
    return s.substr(i);
}

bool IsComment(std::string_view line) {
    if (line.empty()) return false;
    switch (line[0]) {
        case ';': case '!': case '#': case '-': case '/': case '\\': return true;
        default: return false;
    }
}

// The key is everything before the first "=" (the whole line when there is none), lower-cased but
// not trimmed, so "name =x" gives the key "name ", which no branch accepts. A "debug:" key is
// dropped unless debug is set; otherwise it loses the prefix, so "Debug:Point=..." becomes
// "point".
bool SplitKey(std::string_view line, bool debug, std::string& key, std::string_view& value) {
    const std::size_t eq = line.find('=');
    key = base::LowerAscii(line.substr(0, eq));
    value = eq == std::string_view::npos ? std::string_view{} : TrimLeft(line.substr(eq + 1));
    constexpr std::string_view kDebug = "debug:";
    if (key.compare(0, kDebug.size(), kDebug) == 0) {
        if (!debug) return false;
        key.erase(0, kDebug.size());
    }
    return true;
}

// A field ends at a comma, tab or space, and only blanks are trimmed from the rest. "1, 2" gives
// "1" then "2", but "1 ,2" gives "1", then an empty field, then "2".
std::string_view NextField(std::string_view& value) {
    const std::size_t sep = value.find_first_of(",\t ");
    std::string_view field = value.substr(0, sep);
    if (sep == std::string_view::npos) {
        value = {};
    } else {
        value = TrimLeft(value.substr(sep + 1));
    }
    return field;
}

// Reads an optional sign and digits and stops at the first other character, so "abc" gives 0. The
// magnitude saturates at 0x7FFFFFFF, so the result always fits the int32_t casts in ParseLine.
long LeadingInteger(std::string_view text) {
    text = TrimLeft(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        if (v > 0x7FFFFFFFLL) v = 0x7FFFFFFFLL;  // saturate, never overflow
    }
    return static_cast<long>(negative ? -v : v);
}

// Parses sign, digits, fraction and exponent by hand: "12.5e-1" gives 12.5 times 0.1, which is
// 1.25. An "e" without digits is ignored, so "2e" gives 2. Exponent digits stop counting once the
// exponent reaches 400. A result that is not finite, such as the one from "1e400", becomes 0.
double LeadingReal(std::string_view text) {
    text = TrimLeft(text);
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    double v = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        digits = true;
    }
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            v += (text[i] - '0') * scale;
            scale /= 10;
            digits = true;
        }
    }
    if (digits && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        bool expNegative = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) expNegative = text[j++] == '-';
        int e = 0;
        bool expDigits = false;
        for (; j < text.size() && text[j] >= '0' && text[j] <= '9'; ++j) {
            if (e < 400) e = e * 10 + (text[j] - '0');
            expDigits = true;
        }
        if (expDigits) v *= std::pow(10.0, expNegative ? -e : e);
    }
    if (!std::isfinite(v)) v = 0;
    return negative ? -v : v;
}

}  // namespace mapdef_text

using namespace mapdef_text;

namespace {

// Doubles become integers by truncation toward zero; values far outside any picture are held at a
// bound so the conversion is always defined.
std::int64_t Truncate(double v) {
    // NaN is the only value unequal to itself; it returns -1 before the clamp is reached.
    if (!(v == v)) return -1;
    v = std::clamp(v, -4e9, 4e9);  // beyond any int, and times a 32-bit size still within 64 bits
    return static_cast<std::int64_t>(v);
}

int ToInt(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, -0x7FFFFFFF, 0x7FFFFFFF)); }

// Latitudes and longitudes are stored without sign because CalibratedPosition compares them with
// absolute values. The pixel coordinates belong to the 652 by 904 picture size that PositionOf
// passes with this table.
const std::array<CalibrationPoint, 4> kNewZealand = {{
    {128, 797, 168.33, 46.6},
    {523, 364, 177.09, 39.64},
    {328, 36, 173.04, 34.41},
    {356, 530, 173.68333, 42.417},
}};

bool FileExists(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

// The pair of table entries around value along one axis: first = below (left), second = above (right).
struct Axis {
    double (*along)(const CalibrationPoint&);
    double (*across)(const CalibrationPoint&);
};
double LatOf(const CalibrationPoint& p) { return p.latitude; }
double LonOf(const CalibrationPoint& p) { return p.longitude; }

// Among the points whose along value is strictly below value it picks the nearest, and likewise
// above; points exactly at value are never taken. Both picks start at entry 0, which is replaced
// whenever it lies on the wrong side, and equal along values are settled by the smaller distance
// on the other axis.
bool ChoosePair(const CalibrationPoint* t, int n, Axis axis, double value, double otherValue, int& below, int& above) {
    below = above = 0;
    auto a = axis.along;
    auto other = [&](int i) { return std::fabs(axis.across(t[i]) - otherValue); };
    for (int i = 1; i < n; ++i) {
        const double v = a(t[i]);
        if (v < value) {
            if (a(t[below]) > value) below = i;
            if (a(t[below]) == v) {
                if (other(i) < other(below)) below = i;
            } else if (v > a(t[below])) {
                below = i;
            }
        } else if (v > value) {
            if (a(t[above]) < value) above = i;
            if (a(t[above]) == v) {
                if (other(i) < other(above)) above = i;
            } else if (v < a(t[above])) {
                above = i;
            }
        }
    }
    // When below and above are still the same entry, the lowest and highest entries of the whole
    // table are used instead, so values outside the table are extrapolated. A table with only one
    // along value fails.
    if (below == above) {
        below = above = 0;
        for (int i = 1; i < n; ++i) {
            if (a(t[i]) < a(t[below])) below = i;
            if (a(t[i]) > a(t[above])) above = i;
        }
        if (below == above) return false;
    }
    const double span = a(t[above]) - a(t[below]);
    if (span == 0) return false;
    // Both entries of the pair may lie on one side of value. With entry 0 at 8, entry 1 at 5 and
    // value 3, above becomes entry 1 and below stays at entry 0, so the swap gives below 5 and
    // above 8.
    if (span < 0) std::swap(below, above);
    return true;
}

}  // namespace

const std::array<CalibrationPoint, 4>& NewZealandCalibration() { return kNewZealand; }

// Only a leading, case-sensitive "%APP%" is replaced, and no separator is added: "%APP%/maps" with
// folder "D" gives "D/maps".
std::string ExpandAppFolder(std::string_view value, const std::string& dataFolder) {
    constexpr std::string_view kApp = "%APP%";
    if (value.substr(0, kApp.size()) == kApp) return dataFolder + std::string(value.substr(kApp.size()));
    return std::string(value);
}

// Keeps ASCII letters, digits, "-", "_" and ".", so "map one.png?x=1" gives "mapone.pngx1".
std::string SafeFileName(std::string_view text) {
    std::string out;
    for (char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.') {
            out += c;
        }
    }
    return out;
}

void MapDef::AppendCalibration(std::int32_t x, std::int32_t y, double longitude, double latitude) {
    // The table holds 100 points; further points are dropped.
    if (calibrationCount < 0 || calibrationCount >= kMaxCalibration) return;
    calibration[static_cast<std::size_t>(calibrationCount++)] = CalibrationPoint{x, y, longitude, latitude};
}

void MapDef::ParseLine(std::string_view raw, const MapEnvironment& env) {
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
    } else if (key == "size") {
        // Both numbers come from one value: "size=800,600" sets 800 by 600, and a missing height
        // becomes 0.
        width = static_cast<std::int32_t>(LeadingInteger(NextField(value)));
        height = static_cast<std::int32_t>(LeadingInteger(NextField(value)));
    } else if (key == "scale") {
        scaleUnits = static_cast<std::int32_t>(LeadingInteger(NextField(value)));
        scalePixels = static_cast<std::int32_t>(LeadingInteger(NextField(value)));
    } else if (key == "point") {
        const auto x = static_cast<std::int32_t>(LeadingInteger(NextField(value)));
        const auto y = static_cast<std::int32_t>(LeadingInteger(NextField(value)));
        const double lon = LeadingReal(NextField(value));
        const double lat = LeadingReal(NextField(value));
        AppendCalibration(x, y, lon, lat);
    } else if (key == "place") {
        const auto x = static_cast<std::int32_t>(LeadingInteger(NextField(value)));
        const auto y = static_cast<std::int32_t>(LeadingInteger(NextField(value)));
        if (value.empty()) return;
        const std::string rest = base::LowerAscii(value);
        const std::size_t comma = rest.find(',');
        // The name is the lower-cased text up to the first ",". Inserting at the front makes the
        // latest place the one FindNamedPlace returns first for a repeated name. Any numbers after
        // the "," also become a calibration point.
        places.insert(places.begin(), MapPlace{rest.substr(0, comma), x, y});
        if (comma != std::string::npos && comma + 1 < rest.size()) {
            std::string_view coords = TrimLeft(std::string_view(rest).substr(comma + 1));
            const double lon = LeadingReal(NextField(coords));
            const double lat = LeadingReal(NextField(coords));
            AppendCalibration(x, y, lon, lat);
        }
    } else if (key == "fserver") {
        if (env.findServer) {
            if (MapServer* s = env.findServer(value)) server = s;
        }
    }
}

bool MapDef::LoadFromFile(const std::string& file, const MapEnvironment& env) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    filePath = file;
    // Only the calibration table restarts. The places, the name and the other fields keep their
    // earlier values unless the file sets them again.
    calibrationCount = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (!TrimLeft(line).empty()) ParseLine(line, env);
    }
    return !name.empty();
}

void MapDef::AddNamedPlace(std::string placeName, std::int32_t x, std::int32_t y) {
    // A line break in the name would add lines of its own to the definition file.
    std::erase_if(placeName, [](char c) { return c == '\r' || c == '\n'; });
    // Written to the definition file only when the map came from a file or was saved to one. The
    // in-memory list is updated either way, newest first.
    if (!filePath.empty()) geo::AppendNamedPlaceLine(filePath, x, y, placeName);
    places.insert(places.begin(), MapPlace{std::move(placeName), x, y});
}

const MapPlace* MapDef::FindNamedPlace(std::string_view text) const {
    for (const MapPlace& p : places) {
        if (EqualNoCase(p.name, text)) return &p;
    }
    return nullptr;
}

bool MapDef::SaveAsLocalDefinition(const MapEnvironment& env) {
    if (path.empty()) return false;
    const std::string file = platform::JoinPath(env.dataFolder, "local-" + SafeFileName(path) + ".mapdef");
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) return false;
    // Only name, path and size are written. The written file becomes filePath, so later
    // AddNamedPlace calls append to it.
    std::fprintf(f, "mapdef\nname=%s\npath=%s\n", name.c_str(), path.c_str());
    if (width > 0) std::fprintf(f, "size=%ld,%ld\n", static_cast<long>(width), static_cast<long>(height));
    std::fprintf(f, "end\n");
    std::fclose(f);
    filePath = file;
    return true;
}

// Tries, in order: a path already set; for a local-PC server, the last URL segment in the data
// folder; a server cache file, downloaded when absent; with no server, an "mc_i-" cache filled by
// the default server. A found file is stored in path, so later calls return at once. Host "srv1",
// port 8080 and URL "/tiles/nz.png" give the cache name "mc_srv1-8080-tilesnz.png".
std::string MapDef::PictureFile(const MapEnvironment& env) {
    if (!path.empty()) return path;
    if (url.empty()) return {};
    if (server != nullptr) {
        if (server->IsLocalPc()) {
            const std::size_t slash = url.find_last_of("/\\");
            const std::string segment = SafeFileName(slash == std::string::npos ? url : url.substr(slash + 1));
            const std::string local = platform::JoinPath(env.dataFolder, segment);
            if (!segment.empty() && FileExists(local)) return path = local;
        }
        char prefix[64];
        std::snprintf(prefix, sizeof prefix, "-%ld-", server->Port());
        const std::string cache =
            platform::JoinPath(env.dataFolder, "mc_" + SafeFileName(server->Host()) + prefix + SafeFileName(url));
        if (FileExists(cache) || server->Download(url, cache)) return path = cache;
        return {};
    }
    const std::string cache = platform::JoinPath(env.dataFolder, "mc_i-" + SafeFileName(url));
    if (FileExists(cache)) return path = cache;
    MapServer* fallback = env.defaultServer ? env.defaultServer() : nullptr;
    if (fallback != nullptr && fallback->Download(url, cache)) return path = cache;
    return {};
}

// Projects onto a 2048 by 1024 reference picture whose equator is row 511 and whose zero meridian
// is column 1023, then scales to W by H. Latitude 45 and longitude 90 give row 255.5 and column
// 1535.5, truncated to 255 and 1535; for a 1024 by 512 picture these become 767 and 127.
void WorldPosition(double latitude, double longitude, int W, int H, int& x, int& y) {
    double fy = 511;
    if (latitude > 0) fy = 511 - 511 * latitude / 90;
    else if (latitude < 0) fy = 511 + (1024 - 511) * (-latitude) / 90;
    double fx = 1023;
    if (longitude > 0) fx = 1023 + (2048 - 1023) * longitude / 180;
    else if (longitude < 0) fx = 1023 - 1023 * (-longitude) / 180;
    std::int64_t ix = Truncate(fx), iy = Truncate(fy);
    if (W != 2048) ix = ix * W / 2048;
    if (H != 1024) iy = iy * H / 1024;
    x = ToInt(ix);
    y = ToInt(iy);
}

// Interpolates each axis linearly between the pair that ChoosePair picks, using absolute latitude
// and longitude. With below at 40 degrees on row 100 and above at 44 on row 300, latitude -41
// gives 200 times 1/4 plus 100, which is row 150. The result is then scaled from the table's
// picture size, and a value beyond the requested size fails.
bool CalibratedPosition(const CalibrationPoint* t, int n, int tableW, int tableH, double latitude, double longitude,
                        int W, int H, int& x, int& y) {
    if (t == nullptr || n < 2 || tableW == 0 || tableH == 0) return false;
    const double LAT = std::fabs(latitude);
    const double LON = std::fabs(longitude);
    int below, above, left, right;
    if (!ChoosePair(t, n, Axis{LatOf, LonOf}, LAT, LON, below, above)) return false;
    if (!ChoosePair(t, n, Axis{LonOf, LatOf}, LON, LAT, left, right)) return false;
    // Pixel differences in 64 bits: a definition file may hold any 32-bit values.
    const std::int64_t dy = static_cast<std::int64_t>(t[above].y) - t[below].y;
    const std::int64_t dx = static_cast<std::int64_t>(t[right].x) - t[left].x;
    const double fy = static_cast<double>(dy) * (LAT - t[below].latitude) /
                          (t[above].latitude - t[below].latitude) +
                      t[below].y;
    const double fx = static_cast<double>(dx) * (LON - t[left].longitude) /
                          (t[right].longitude - t[left].longitude) +
                      t[left].x;
    std::int64_t ix = Truncate(fx), iy = Truncate(fy);
    if (W != tableW) {
        ix = ix * W / tableW;
        if (ix > W) return false;
    }
    if (H != tableH) {
        iy = iy * H / tableH;
        if (iy > H) return false;
    }
    x = ToInt(ix);
    y = ToInt(iy);
    return true;
}

bool MapDef::PositionOf(double latitude, double longitude, std::string_view text, int W, int H, int& x,
                        int& y) const {
    // builtinPicture 130 always uses the world projection and succeeds, before any named place or
    // table is looked at.
    if (builtinPicture == 130) {
        WorldPosition(latitude, longitude, W, H, x, y);
        return true;
    }
    if (const MapPlace* place = FindNamedPlace(text); place != nullptr && !text.empty()) {
        x = place->x;
        y = place->y;
        return true;
    }
    if (calibrationCount > 0) {
        return CalibratedPosition(calibration.data(), std::min(calibrationCount, kMaxCalibration), width, height,
                                  latitude, longitude, W, H, x, y);
    }
    // A built-in picture falls back to the four-point table only when it has no calibration points
    // of its own.
    if (builtinPicture != 0) {
        return CalibratedPosition(kNewZealand.data(), 4, 652, 904, latitude, longitude, W, H, x, y);
    }
    return false;
}

}  // namespace maps
