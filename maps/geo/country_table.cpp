// The built-in country table. Canada carries 9001 rather than its calling code 1 so that it stays apart
// from the United States.
#include "maps/geo/geo_place.h"
#include "maps/geo/geo_text.h"

namespace geo {

// The table is built on the first call and never changed, so pointers returned by the finders
// below stay valid for the whole process.
const std::vector<CountryEntry>& CountryTable() {
    // After the name and code come longitude, then latitude, as Australia's 149.08, -35.18 shows.
    static const std::vector<CountryEntry> table = {
        {"Austria", 43, 13.2, 47.2},
        {"Australia", 61, 149.08, -35.18},
        {"Belgium", 32, 4.0, 50.5},
        {"Brazil", 55, -55.0, -10.0},
        {"China", 86, 105.0, 35.0},
        {"Denmark", 45, 10.0, 56.0},
        {"Canada", 9001, -95.0, 60.0},
        {"Finland", 358, 26.0, 64.0},
        {"France", 33, 2.0, 46.0},
        {"Germany", 49, 9.0, 51.0},
        {"Iceland", 354, -18.0, 65.0},
        {"India", 91, 77.0, 20.0},
        {"Indonesia", 62, 120.0, -5.0},
        {"Ireland", 353, -8.0, 53.0},
        {"Israel", 972, 34.45, 31.3},
        {"Italy", 39, 12.5, 42.5},
        {"Japan", 81, 138.0, 36.0},
        {"Mexico", 52, -102.0, 23.0},
        {"Netherlands", 31, 5.45, 52.3},
        {"New Zealand", 64, 174.0, -41.0},
        {"Norway", 47, 10.0, 62.0},
        {"Portugal", 351, -8.0, 39.3},
        {"Samoa", 685, 172.2, -13.35},
        {"South Africa", 27, 24.0, -29.0},
        {"South Korea", 82, 127.3, 37.0},
        {"Spain", 34, -4.0, 40.0},
        {"Sweden", 46, 15.0, 62.0},
        {"Switzerland", 41, 8.0, 47.0},
        {"Taiwan", 886, 121.0, 23.3},
        {"United Kingdom", 44, -2.0, 54.0},
        {"United States of America", 1, -97.0, 38.0},
        {"Zambia", 260, 30.0, -15.0},
        {"Zimbabwe", 263, 30.0, -20.0},
    };
    return table;
}

// A linear scan that returns the first entry with this code, or null. Code 9001 finds Canada and
// code 1 finds the United States.
const CountryEntry* FindCountryByCode(int32_t code) {
    for (const CountryEntry& entry : CountryTable()) {
        if (entry.code == code) return &entry;
    }
    return nullptr;
}

// The aliases are tried before the table: "england" gives the code-44 entry, and "usa" or "u.s.a."
// give code 1. Otherwise the whole name must equal an entry's name, with case ignored. A partial
// name finds nothing.
const CountryEntry* FindCountry(std::string_view name) {
    if (EqualsNoCase(name, "england")) return FindCountryByCode(44);
    if (EqualsNoCase(name, "usa") || EqualsNoCase(name, "u.s.a.")) return FindCountryByCode(1);
    for (const CountryEntry& entry : CountryTable()) {
        if (EqualsNoCase(name, entry.name)) return &entry;
    }
    return nullptr;
}

}  // namespace geo
