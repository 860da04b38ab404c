// Airport codes asked of a Veltrana Server. The code travels as the value of the named look-up
// "geo.iatacode" ("QURY": field 1 the kind, field 2 the value); the server binds it to its own fixed
// statement, so no text of ours ever becomes part of a query. The answer is an "ARAY" whose first "QROW"
// holds country (1), airport number (2) and name (3).
#pragma once

#include "maps/geo/geo_place.h"

namespace net {
class KexoLibClient;
class KexoLibHost;
}  // namespace net

namespace geo {

class ServerAirportDirectory : public AirportDirectory {
public:
    static constexpr const char* kQueryKind = "geo.iatacode";
    static constexpr int kReceiveTimeoutSeconds = 10;

    // host may be null: every look-up then fails (and the place file is consulted).
    explicit ServerAirportDirectory(net::KexoLibHost* host) : host_(host) {}
    bool FindAirport(std::string_view code, int32_t& country, int32_t& airport, std::string& name) override;

    // The request record it sends.
    static void BuildRequest(net::KexoLibClient& client, std::string_view code);
    // Reads the first row of an answer loaded into client; false when there is none.
    static bool ReadAnswer(const net::KexoLibClient& client, int32_t& country, int32_t& airport, std::string& name);

private:
    net::KexoLibHost* host_;
};

}  // namespace geo
