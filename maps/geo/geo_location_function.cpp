// BWLVT_GeoLocation: the place geocoder in a cell. Exported for workbooks that register it themselves
// (type "RCCCCCCC"). Never fails: nothing found gives the empty text.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "maps/geo/geo_exports.h"
#include "maps/geo/geo_location_text.h"
#include "maps/geo/geo_place.h"
#include "maps/geo/server_airport_directory.h"
#include "net/transport/server_list.h"
#include "xl/boundary.h"

namespace {

// The result Excel copies on return: a counted text in this thread's buffer (calculation threads each
// have their own).
xl::XLOPER* TextResult(const std::string& text) {
    thread_local xl::XLOPER value;
    thread_local char buffer[256];
    const size_t n = text.size() < 255 ? text.size() : 255;
    buffer[0] = static_cast<char>(n);
    std::memcpy(buffer + 1, text.data(), n);
    value.val.str = buffer;
    value.xltype = xl::xltypeStr;
    return &value;
}

}  // namespace

XLL_EXPORT xl::XLOPER* XLL_CALL BWLVT_GeoLocation(const char* part1, const char* part2, const char* part3,
                                                  const char* part4, const char* part5, const char* part6,
                                                  const char* what) {
    return xl::GuardedResult("BWLVT_GeoLocation", [&] {
        std::vector<std::string> parts;
        for (const char* p : {part1, part2, part3, part4, part5, part6}) {
            if (p && *p) parts.emplace_back(p);
        }
        net::KexoLibHost* host = nullptr;
        if (net::ServersDef* server = net::ServerList::Instance().Default()) host = server->GetConnection();
        geo::ServerAirportDirectory airports(host);
        return TextResult(geo::GeoLocationText(parts, what ? what : "", host ? &airports : nullptr));
    });
}
