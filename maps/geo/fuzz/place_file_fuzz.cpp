// Fuzz target: any bytes as place-file and gazetteer text (the files are outside input). The first line
// is the searched name; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "maps/geo/gazetteer.h"
#include "maps/geo/place_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Without a newline, npos makes name the whole input and rest empty, so only the gazetteer
    // loaders see the bytes.
    const size_t end = text.find('\n');
    const std::string_view name = text.substr(0, end);
    std::string_view rest = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    while (!rest.empty()) {
        const size_t lineEnd = rest.find('\n');
        geo::PlaceFilePosition found;
        // Any line that matches name must have produced a position inside the world's latitude and
        // longitude ranges, or the process traps and the fuzzer records a crash.
        if (geo::MatchPlaceLine(rest.substr(0, lineEnd), name, found)) {
            if (!(found.longitude >= -180 && found.longitude <= 180 && found.latitude >= -90 && found.latitude <= 90)) {
                __builtin_trap();
            }
        }
        if (lineEnd == std::string_view::npos) break;
        rest.remove_prefix(lineEnd + 1);
    }
    geo::Gazetteer gazetteer;
    gazetteer.LoadPlacesText(text);
    gazetteer.LoadStreetsText(text);
    // Suburb and city indexes must stay below their list sizes. A value of -1 means none and
    // passes this check.
    for (const geo::StreetEntry& s : gazetteer.streets()) {
        if (s.suburb >= static_cast<int>(gazetteer.suburbs().size()) ||
            s.city >= static_cast<int>(gazetteer.cities().size())) {
            __builtin_trap();
        }
    }
    gazetteer.FindNamedPlace(name);
    return 0;
}
