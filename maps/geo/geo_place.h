// GeoPlace: one place lookup. A place given as up to six text parts (street, suburb, city, country ...)
// becomes a country, a place name and a latitude/longitude with a confidence.
//
// Sources, in the order a lookup consults them: airport codes ("iata:xxx"; three built in, the rest asked
// of the server through an AirportDirectory, then the place file "geoplace_iata.txt"), the country table,
// the process-wide gazetteer (named places, suburbs, cities, streets), the place files "geoplace_all.txt"
// and "geoplace_xx.txt", and a few built-in New Zealand places.
//
// Confidence: 0 none, 240 airport, 300 place (gazetteer, street or place-file hit), 600 country centre.
// Callers accept a position only with a positive confidence.
//
// Thread safety: a GeoPlace belongs to one thread for one lookup; the gazetteer it reads is shared
// read-only and filled once per process (see maps/geo/gazetteer.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace geo {

class Gazetteer;

// Answers airport codes the built-in table does not know. The add-in's implementation asks the default
// server; offline use gives none.
class AirportDirectory {
public:
    virtual ~AirportDirectory() = default;
    // code: upper case, at most 9 characters. True when the server answered with a row: country calling
    // code, airport (city) number and place name.
    virtual bool FindAirport(std::string_view code, int32_t& country, int32_t& airport, std::string& name) = 0;
};

struct GeoPosition {
    double latitude = -200;
    double longitude = -200;
    int32_t confidence = 0;  // 0 = no position
};

class GeoPlace {
public:
    static constexpr int kPartCount = 6;
    static constexpr size_t kPartLength = 131;   // characters kept of each part and of the place name
    static constexpr size_t kWordLength = 86;    // characters kept of each word
    static constexpr size_t kMaxAirportCode = 9;

    static constexpr int32_t kConfidenceNone = 0;
    static constexpr int32_t kConfidenceAirport = 240;
    static constexpr int32_t kConfidencePlace = 300;
    static constexpr int32_t kConfidenceCountry = 600;

    // airports may be null (no server); it must outlive the lookup.
    explicit GeoPlace(AirportDirectory* airports = nullptr);
    virtual ~GeoPlace();
    GeoPlace(const GeoPlace&) = delete;
    GeoPlace& operator=(const GeoPlace&) = delete;

    // Folder of the place files; empty = bare file names (the process's working directory), and where a
    // file is missing there, the place folder shipped with the add-in (place_file.h).
    void SetFolder(std::string folder);
    // The gazetteer to consult; null (the default) = the process-wide one (gazetteer.h).
    void SetGazetteer(const Gazetteer* gazetteer) { gazetteer_ = gazetteer; }

    // 1 when the lookup ran (even if it found nothing: see Position), 0 when no part was given or an
    // airport code was too long or not found. Null or empty parts are skipped. Resets earlier results.
    int LookUp(const char* part1, const char* part2 = nullptr, const char* part3 = nullptr,
               const char* part4 = nullptr, const char* part5 = nullptr, const char* part6 = nullptr);
    int LookUp(const std::vector<std::string>& parts);

    // The position found: stored latitude/longitude, else the airport's, else the country centre.
    GeoPosition Position() const;

    // Table name of the recognised country ("New Zealand"), or empty.
    std::string CountryName() const;
    const std::string& PlaceName() const { return placeName_; }
    int32_t Country() const { return country_; }  // calling code; 0 = none; Canada 9001
    int32_t Airport() const { return airport_; }  // 0 none, 1 WLG, 3 LHR, 4 SYD, server city number, -1 unknown

protected:
    struct Word {
        int part = 0;
        std::string text;
        double latitude = -200;
        double longitude = -200;
        uint32_t flags = 0;      // kFound* bits
        uint32_t flags2 = 0;     // kPostBox
        uint32_t tested = 0;     // kTested* bits: each test runs once per word and lookup
    };
    static constexpr uint32_t kFoundNamedPlace = 0x02;
    static constexpr uint32_t kIsRoad = 0x10;
    static constexpr uint32_t kFoundCity = 0x20;
    static constexpr uint32_t kFoundSuburb = 0x40;
    static constexpr uint32_t kPostBox = 0x01;
    static constexpr uint32_t kTestedLastWord = 0x01;
    static constexpr uint32_t kTestedCity = 0x02;

    void Reset();
    void SplitWords();
    int LookUpAirport(std::string_view code);
    void TestLastWords(const Gazetteer& gazetteer);
    bool CityTest(const Gazetteer& gazetteer, Word& word);
    bool LookUpPlaceFiles(std::string_view lastPart);
    bool LookUpStreet(const Gazetteer& gazetteer, std::string_view area, std::string_view street);
    void SetFound(double latitude, double longitude, int32_t confidence);

    AirportDirectory* airports_ = nullptr;
    const Gazetteer* gazetteer_ = nullptr;
    std::string folder_;
    int countryPart_ = -1;  // index of the part that named the country, -1 none
    std::vector<std::string> parts_;
    std::vector<Word> words_;
    int32_t country_ = 0;
    int32_t airport_ = 0;
    std::string placeName_;
    double latitude_ = -200;
    double longitude_ = -200;
    int32_t confidence_ = 0;
};

// The built-in country table: name, calling code and the centre point used for a country-only answer.
struct CountryEntry {
    const char* name;
    int32_t code;
    double longitude;
    double latitude;
};
const std::vector<CountryEntry>& CountryTable();
// The table entry named by name (table names, "england", "usa", "u.s.a."; case ignored), or null.
const CountryEntry* FindCountry(std::string_view name);
// The table entry with that calling code, or null.
const CountryEntry* FindCountryByCode(int32_t code);

}  // namespace geo
