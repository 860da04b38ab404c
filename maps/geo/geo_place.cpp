/*
 * Resolves up to kPartCount address parts to a country, an airport or a position. What it learns
 * stays in GeoPlace's fields until the next LookUp resets them. LookUp tries, in order: an "iata:"
 * code, the country from the last part, the last words against the gazetteer, the whole last part
 * in the place files, streets of an area part, and named places. It stops at the first that
 * succeeds. Position then reports the found position, else a built-in airport's position, else the
 * country's centre, each with its own confidence. Each word carries tested bits, so the last-word
 * test and CityTest look it up at most once per check.
 */
#include "maps/geo/geo_place.h"

#include <algorithm>

#include "maps/geo/gazetteer.h"
#include "maps/geo/geo_text.h"
#include "maps/geo/place_file.h"

namespace geo {

namespace {

constexpr const char* kAllPlacesFile = "geoplace_all.txt";
constexpr const char* kAirportFile = "geoplace_iata.txt";

// These codes are answered without any directory. Their airport numbers are the keys Position
// looks up in kAirportPositions.
struct BuiltInAirport {
    const char* code;
    int32_t country;
    int32_t airport;
    const char* name;
};
// Sydney is in Australia (61).
constexpr BuiltInAirport kBuiltInAirports[] = {
    {"wlg", 64, 1, "Wellington Airport"},
    {"lhr", 44, 3, "London Heathrow Airport"},
    {"syd", 61, 4, "Sydney Airport"},
};

struct AirportPosition {
    int32_t airport;
    double latitude;
    double longitude;
};
// Position falls back to these by airport number when no lookup set a position. Airport 2 has no
// built-in code.
constexpr AirportPosition kAirportPositions[] = {
    {1, -41.2, 174.48}, {2, -37.01, 174.48}, {3, 51.29, -0.27}, {4, -33.57, 151.11}};

// The built-in place used when nothing else knows Albany (Auckland's North Shore).
constexpr double kAlbanyLatitude = -36.72;
constexpr double kAlbanyLongitude = 174.68;

// Strips a house number: "12 Cameron Road" becomes "Cameron Road". Mixed digits and blanks at the
// start all go, so "12 3B" leaves "B".
std::string_view StripLeadingDigitsAndSpaces(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || IsBlank(s[i]))) ++i;
    return s.substr(i);
}

// Compares only the length of the shorter text, so "Cameron" agrees with "Cameron Road" either way
// round. An empty text agrees with nothing.
bool AgreeOverShorter(std::string_view a, std::string_view b) {
    if (a.empty() || b.empty()) return false;
    const size_t n = std::min(a.size(), b.size());
    return EqualsNoCase(a.substr(0, n), b.substr(0, n));
}

}  // namespace

GeoPlace::GeoPlace(AirportDirectory* airports) : airports_(airports) {}

GeoPlace::~GeoPlace() = default;

void GeoPlace::SetFolder(std::string folder) { folder_ = std::move(folder); }

// The value -200 lies outside both coordinate ranges and marks "no position"; Position tests
// against -180.
void GeoPlace::Reset() {
    parts_.clear();
    words_.clear();
    countryPart_ = -1;
    country_ = 0;
    airport_ = 0;
    placeName_.clear();
    latitude_ = -200;
    longitude_ = -200;
    confidence_ = 0;
}

void GeoPlace::SetFound(double latitude, double longitude, int32_t confidence) {
    latitude_ = latitude;
    longitude_ = longitude;
    confidence_ = confidence;
}

// Null parts are dropped here; empty ones are dropped by the vector form.
int GeoPlace::LookUp(const char* part1, const char* part2, const char* part3, const char* part4,
                     const char* part5, const char* part6) {
    std::vector<std::string> parts;
    for (const char* p : {part1, part2, part3, part4, part5, part6}) {
        if (p) parts.emplace_back(p);
    }
    return LookUp(parts);
}

// Each word keeps the index of its part, so words of the country part can be skipped later. Words
// are cut to kWordLength. "road" and any two-letter word starting with "po" get flags.
void GeoPlace::SplitWords() {
    for (size_t p = 0; p < parts_.size(); ++p) {
        std::string_view rest = parts_[p];
        while (true) {
            rest = TrimLeadingBlanks(rest);
            if (rest.empty()) break;
            size_t end = 0;
            while (end < rest.size() && !IsBlank(rest[end])) ++end;
            Word word;
            word.part = static_cast<int>(p);
            word.text = std::string(rest.substr(0, std::min(end, kWordLength)));
            if (EqualsNoCase(word.text, "road")) word.flags |= kIsRoad;
            if (word.text.size() == 2 && StartsWithNoCase(word.text, "po")) word.flags2 |= kPostBox;
            words_.push_back(std::move(word));
            rest.remove_prefix(end);
        }
    }
}

int GeoPlace::LookUp(const std::vector<std::string>& parts) {
    Reset();
    for (const std::string& part : parts) {
        const std::string_view text = TrimLeadingBlanks(part);
        // Parts are trimmed at the front only and cut to kPartLength. Empty parts don't count
        // toward kPartCount.
        if (!text.empty()) parts_.emplace_back(text.substr(0, kPartLength));
        if (parts_.size() == kPartCount) break;
    }
    if (parts_.empty()) return 0;
    SplitWords();

    // An airport code: "iata:" and the code.
    if (parts_[0].find(':') != std::string::npos && StartsWithNoCase(parts_[0], "iata:")) {
        // Everything after the five characters of "iata:" is the code, and the lookup ends here
        // whatever the airport result.
        return LookUpAirport(TrimTrailingBlanks(std::string_view(parts_[0]).substr(5)));
    }

    // The country, from the last part.
    const std::string& lastPart = parts_.back();
    // A country alone is the whole answer. Otherwise its part stays in parts_ and the search goes
    // on.
    if (const CountryEntry* country = FindCountry(TrimTrailingBlanks(lastPart))) {
        country_ = country->code;
        countryPart_ = static_cast<int>(parts_.size() - 1);
        if (parts_.size() == 1) return 1;
    }

    // An injected gazetteer is used instead of the shared one, and then Shared is not called.
    const Gazetteer& gazetteer = gazetteer_ ? *gazetteer_ : Gazetteer::Shared();
    TestLastWords(gazetteer);

    // The place files know the last part as a whole (a postcode after it ignored).
    std::string_view area = lastPart;
    while (!area.empty() && area.back() >= '0' && area.back() <= '9') area.remove_suffix(1);
    // Trailing digits are dropped first, so "Hamilton 3204" looks up "Hamilton".
    area = TrimTrailingBlanks(area);
    if (LookUpPlaceFiles(area)) return 1;

    int lastArea = static_cast<int>(parts_.size()) - 1;
    // Auckland as the last part sets New Zealand (64) and moves the area one part up.
    if (EqualsNoCase(TrimTrailingBlanks(lastPart), "auckland")) {
        country_ = 64;
        --lastArea;  // set aside
    }

    // Streets of the suburb or city named by the area; then one part further up.
    int examinedArea = lastArea;
    if (parts_.size() > 1) {
        // Example: with parts "12 Cameron Road", "Gate Pa" and "Tauranga", attempt 0 looks for
        // street "Gate Pa" in Tauranga. Attempt 1 looks for "Cameron Road" in Gate Pa. The bound
        // lastArea - attempt >= 1 keeps the street part's index valid.
        for (int attempt = 0; attempt < 2 && lastArea - attempt >= 1; ++attempt) {
            examinedArea = lastArea - attempt;
            const std::string_view areaText = TrimTrailingBlanks(parts_[examinedArea]);
            const std::string_view street = TrimTrailingBlanks(StripLeadingDigitsAndSpaces(parts_[examinedArea - 1]));
            if (LookUpStreet(gazetteer, areaText, street)) return 1;
        }
    }

    // Named places: the second-to-last part, then the last.
    const int count = static_cast<int>(parts_.size());
    // Only the last two parts are tried, the second-to-last first.
    for (int p = std::max(0, count - 2); p < count; ++p) {
        if (const NamedPlace* place = gazetteer.FindNamedPlace(TrimTrailingBlanks(parts_[p]))) {
            SetFound(place->latitude, place->longitude, kConfidencePlace);
            return 1;
        }
    }
    // examinedArea is the last area the street search used. It is -1 when Auckland is the only
    // part, hence the check.
    if (examinedArea >= 0 && EqualsNoCase(TrimTrailingBlanks(parts_[examinedArea]), "albany")) {
        SetFound(kAlbanyLatitude, kAlbanyLongitude, kConfidencePlace);
    }
    // Returning 1 means the parts were taken, not that a position was found; Position's confidence
    // tells that.
    return 1;
}

// The last word, then the word before it. Words of the part that named the country are not place words:
// "New" of "New Zealand" must not find a place beginning "New".
void GeoPlace::TestLastWords(const Gazetteer& gazetteer) {
    int last = static_cast<int>(words_.size()) - 1;
    while (last >= 0 && countryPart_ >= 0 && words_[last].part == countryPart_) --last;
    if (last < 0) return;

    Word& word = words_[last];
    if (!(word.tested & kTestedLastWord)) {
        word.tested |= kTestedLastWord;
        if (const NamedPlace* place = gazetteer.FindNamedPlace(word.text)) {
            word.latitude = place->latitude;
            word.longitude = place->longitude;
            word.flags |= kFoundNamedPlace;
        } else if (gazetteer.FindSuburb(word.text) >= 0) {
            word.flags |= kFoundSuburb;
        } else {
            // Neither a named place nor a suburb: the word before it is not looked at ("New Plymoth" must
            // not become New Brighton); the place files and streets decide.
            CityTest(gazetteer, word);
            return;
        }
    }
    // Only a named-place match gives the word a position here.
    if (word.latitude >= -180) SetFound(word.latitude, word.longitude, kConfidencePlace);

    // The word before then gets a city test. A named place found for it replaces the last word's
    // position.
    if (last >= 1) {
        Word& before = words_[last - 1];
        if (CityTest(gazetteer, before)) SetFound(before.latitude, before.longitude, kConfidencePlace);
    }
}

// True when the word took a named place's position; a city of that name only marks it.
bool GeoPlace::CityTest(const Gazetteer& gazetteer, Word& word) {
    // Later calls return the first result without another lookup.
    if (word.tested & kTestedCity) return word.latitude >= -180;
    word.tested |= kTestedCity;
    if (const NamedPlace* place = gazetteer.FindNamedPlace(word.text)) {
        word.latitude = place->latitude;
        word.longitude = place->longitude;
        word.flags |= kFoundNamedPlace;
        return true;
    }
    // A city only sets kFoundCity; the caller gets false and no position.
    if (gazetteer.FindCity(word.text) >= 0) word.flags |= kFoundCity;
    return false;
}

// The all-places file is tried first. After that comes the file PrefixPlaceFileName picks for the
// name, when it picks one.
bool GeoPlace::LookUpPlaceFiles(std::string_view name) {
    PlaceFilePosition found;
    bool hit = FindInPlaceFile(folder_, kAllPlacesFile, name, found);
    if (!hit) {
        const std::string prefixFile = PrefixPlaceFileName(name);
        if (!prefixFile.empty()) hit = FindInPlaceFile(folder_, prefixFile, name, found);
    }
    if (hit) SetFound(found.latitude, found.longitude, kConfidencePlace);
    return hit;
}

bool GeoPlace::LookUpStreet(const Gazetteer& gazetteer, std::string_view area, std::string_view street) {
    // Streets may belong to the suburb or to the city of that name. The first entry in file order
    // whose name agrees over the shorter length wins.
    if (area.empty() || street.empty() || EqualsNoCase(area, "silverdale")) return false;
    const int suburb = gazetteer.FindSuburb(area);
    const int city = gazetteer.FindCity(area);
    if (suburb < 0 && city < 0) return false;
    for (const StreetEntry& entry : gazetteer.streets()) {
        const bool inArea = (suburb >= 0 && entry.suburb == suburb) || (city >= 0 && entry.city == city);
        if (inArea && AgreeOverShorter(entry.name, street)) {
            SetFound(entry.latitude, entry.longitude, kConfidencePlace);
            return true;
        }
    }
    return false;
}

int GeoPlace::LookUpAirport(std::string_view code) {
    // An over-long code returns 0 before any lookup, and airport_ keeps its reset value of 0.
    if (code.size() > kMaxAirportCode) return 0;
    for (const BuiltInAirport& known : kBuiltInAirports) {
        if (EqualsNoCase(code, known.code)) {
            country_ = known.country;
            airport_ = known.airport;
            placeName_ = known.name;
            return 1;
        }
    }
    // The directory and the place file are searched with the upper-cased code, in which only the
    // ASCII letters change.
    std::string upper(code);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    if (!upper.empty()) {
        int32_t country = 0, airport = 0;
        std::string name;
        if (airports_ && airports_->FindAirport(upper, country, airport, name)) {
            country_ = country;
            airport_ = airport;
            // Directory names are cut to kPartLength, like the parts.
            placeName_ = name.substr(0, kPartLength);
            return 1;
        }
        PlaceFilePosition found;
        if (FindInPlaceFile(folder_, kAirportFile, upper, found)) {
            // A position read from a place file counts as a place, whichever file held it.
            SetFound(found.latitude, found.longitude, kConfidencePlace);
            return 1;
        }
    }
    // No kAirportPositions entry has airport -1, and country_ is still 0 from Reset, which no
    // country entry carries.
    airport_ = -1;
    return 0;
}

GeoPosition GeoPlace::Position() const {
    GeoPosition result;
    // A position set by a lookup wins over both fallbacks.
    if (latitude_ >= -180 && longitude_ >= -180) {
        result.latitude = latitude_;
        result.longitude = longitude_;
        result.confidence = confidence_;
        return result;
    }
    for (const AirportPosition& known : kAirportPositions) {
        if (airport_ == known.airport) {
            result.latitude = known.latitude;
            result.longitude = known.longitude;
            result.confidence = kConfidenceAirport;
            return result;
        }
    }
    // The country's centre is used when neither a lookup nor a known airport gave a position.
    if (const CountryEntry* country = FindCountryByCode(country_)) {
        result.latitude = country->latitude;
        result.longitude = country->longitude;
        result.confidence = kConfidenceCountry;
    }
    return result;
}

// The result is empty when no country was set or its code has no entry.
std::string GeoPlace::CountryName() const {
    const CountryEntry* country = FindCountryByCode(country_);
    return country ? country->name : std::string();
}

}  // namespace geo
