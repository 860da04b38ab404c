// The gazetteer: suburbs, cities, street entries and named places, filled once per process from two text
// files in the shipped place folder (see place_file.h: "places" beside the add-in module) and only read
// afterwards. Without the files it is empty and the lookup steps that use it find nothing.
//
// "gazetteer_places.txt", named places, one per line:   name,class,longitude,latitude
//     class "suburb" also makes the name a suburb, "city" or "town" a city; other classes are named
//     places only.
// "gazetteer_streets.txt", postcode records, one per line:
//     postcode,street name,street suffix,suburb,city,latitude,longitude
// Both: blank lines and lines starting with "#" or ";" are comments; malformed lines are skipped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace geo {

struct NamedPlace {
    std::string name;
    double latitude = 0;
    double longitude = 0;
};

struct StreetEntry {
    std::string name;
    int postcode = 0;    // 4 digits
    int streetType = 0;  // StreetTypeNumber of the suffix
    double latitude = 0;
    double longitude = 0;
    int suburb = -1;     // index into suburbs(), -1 none
    int city = -1;       // index into cities(), -1 none
};

class Gazetteer {
public:
    static constexpr const char* kPlacesFile = "gazetteer_places.txt";
    static constexpr const char* kStreetsFile = "gazetteer_streets.txt";

    // The process-wide gazetteer, filled from the shipped place folder on first use. Concurrent first
    // calls fill it once; every caller sees it complete.
    static const Gazetteer& Shared();

    // Reads the two files of folder (missing files are not errors). Used by the shared instance.
    void LoadFolder(const std::string& folder);
    // Reads one file's text.
    void LoadPlacesText(std::string_view text);
    void LoadStreetsText(std::string_view text);
    // Adds one named place (kept sorted: see FindNamedPlace).
    void AddNamedPlace(std::string_view name, double latitude, double longitude);

    // The first named place, in case-insensitive name order, whose name begins with prefix (without
    // regard to case); an exact name therefore wins over longer names it begins. Null when none or prefix
    // is empty.
    const NamedPlace* FindNamedPlace(std::string_view prefix) const;
    // Index of the suburb / city with exactly this name (case ignored), or -1.
    int FindSuburb(std::string_view name) const;
    int FindCity(std::string_view name) const;

    const std::vector<NamedPlace>& namedPlaces() const { return named_; }
    const std::vector<std::string>& suburbs() const { return suburbs_; }
    const std::vector<std::string>& cities() const { return cities_; }
    const std::vector<StreetEntry>& streets() const { return streets_; }
    bool empty() const { return named_.empty() && suburbs_.empty() && cities_.empty() && streets_.empty(); }

private:
    using NameIndex = std::unordered_map<std::string, int>;  // lower-case name -> index
    static int AddUnique(std::vector<std::string>& list, NameIndex& keys, std::string_view name);
    static int FindUnique(const NameIndex& keys, std::string_view name);

    std::vector<NamedPlace> named_;
    std::vector<std::string> namedKeys_;  // lower-case names, sorted with named_
    std::vector<std::string> suburbs_;
    NameIndex suburbKeys_;
    std::vector<std::string> cities_;
    NameIndex cityKeys_;
    std::vector<StreetEntry> streets_;
};

// "road" 1, "street" 2, "place" 3, "way" 4, "court" 5, "avenue" 6, "crescent" 7, "terrace" 8, "drive" 9,
// "rise" 10, "view" 11, "arcade" 12, "lane" 13, "glen" 14, "heights" 15, "upper" 16, "close" 17,
// "parade" 18, "grove" 19; 0 for any other word. Case ignored.
int StreetTypeNumber(std::string_view suffix);

}  // namespace geo
