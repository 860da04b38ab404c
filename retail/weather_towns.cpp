/*
 * Parses the town list into WeatherTown records and finds the town for a text. Each line is split
 * at commas into place, group, latitude, longitude and name, and any bad field drops the line.
 * FindWeatherTown tries an exact name first, then the nearest town to a geocoded position within
 * kNearbyKilometres.
 */
#include "retail/weather_towns.h"

#include <charconv>
#include <cmath>

#include "base/ascii.h"
#include "retail/weather_files.h"

namespace retail {
namespace {

using base::EqualNoCase;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Consumes the text up to the first comma; with no comma left, rest becomes empty so later fields
// are empty and fail.
std::string_view NextPart(std::string_view& rest) {
    const std::size_t comma = rest.find(',');
    std::string_view part = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    return Trim(part);
}

std::optional<double> Real(std::string_view text) {
    // Independent of the process's locale: the files always write a decimal point.
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars also reads "inf" and "nan", so isfinite is needed; trailing text after the number
    // rejects the field.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A flat-earth approximation at 111.2 km per degree. Takapuna (-36.79, 174.77) to Auckland
// (-36.8485, 174.7633) gives dy about 6.5 and dx about 0.6, so about 6.5 km.
double DistanceKilometres(double lat1, double lon1, double lat2, double lon2) {
    constexpr double kKmPerDegree = 111.2;
    constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
    const double dx = (lon2 - lon1) * std::cos((lat1 + lat2) / 2 * kRadiansPerDegree) * kKmPerDegree;
    const double dy = (lat2 - lat1) * kKmPerDegree;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

std::optional<WeatherTown> ParseWeatherTownLine(std::string_view line) {
    if (Trim(line).empty() || Trim(line).front() == '#') return std::nullopt;
    std::string_view rest = line;
    WeatherTown t;
    const auto place = LeadingNumber(NextPart(rest));
    const auto group = LeadingNumber(NextPart(rest));
    const auto latitude = Real(NextPart(rest));
    const auto longitude = Real(NextPart(rest));
    // The name is everything after the fourth comma, so a name that contains commas is kept whole.
    const std::string_view name = Trim(rest);
    if (!place || !group || !latitude || !longitude || name.empty()) return std::nullopt;
    // Rejects impossible coordinates such as a latitude of -97.
    if (std::fabs(*latitude) > 90 || std::fabs(*longitude) > 180) return std::nullopt;
    t.placeNumber = *place;
    t.fileGroup = *group;
    t.latitude = *latitude;
    t.longitude = *longitude;
    t.name.assign(name);
    return t;
}

std::vector<WeatherTown> ReadWeatherTowns(std::FILE* file) {
    std::vector<WeatherTown> towns;
    std::string line;
    // The limit is checked before each read, so at most kMaxWeatherTowns towns are kept.
    while (towns.size() < kMaxWeatherTowns && ReadDataLine(file, line)) {
        if (auto t = ParseWeatherTownLine(line)) towns.push_back(std::move(*t));
    }
    return towns;
}

const WeatherTown* FindWeatherTown(const std::vector<WeatherTown>& towns, std::string_view text,
                                   const geo::GeoPosition& position) {
    text = Trim(text);
    if (text.empty()) return nullptr;
    // The first town with the name wins over any later duplicate.
    for (const auto& t : towns)
        if (EqualNoCase(t.name, text)) return &t;
    // Only a confidence strictly between none and country level counts as a place.
    const bool place = position.confidence > geo::GeoPlace::kConfidenceNone &&
                       position.confidence < geo::GeoPlace::kConfidenceCountry;
    if (!place) return nullptr;
    const WeatherTown* nearest = nullptr;
    double best = kNearbyKilometres;
    for (const auto& t : towns) {
        const double d = DistanceKilometres(position.latitude, position.longitude, t.latitude, t.longitude);
        // With <=, a town exactly 25 km away is accepted, and a tie goes to the later town.
        if (d <= best) {
            best = d;
            nearest = &t;
        }
    }
    return nearest;
}

}  // namespace retail
