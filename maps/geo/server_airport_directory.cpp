/*
 * Answers airport-code look-ups with one request and reply. BuildRequest fills a client record,
 * FindAirport sends it to the host, and ReadAnswer copies the first reply row into the outputs.
 */
#include "maps/geo/server_airport_directory.h"

#include "net/kexo_client.h"
#include "net/kexo_error_block.h"
#include "net/transport/client_execute.h"

namespace geo {

// Reset comes first, so a reused client carries nothing over from an earlier request.
void ServerAirportDirectory::BuildRequest(net::KexoLibClient& client, std::string_view code) {
    client.Reset();
    client.BeginRecord("QURY");
    client.AddString(1, std::string_view(kQueryKind));
    client.AddString(2, code);
}

bool ServerAirportDirectory::ReadAnswer(const net::KexoLibClient& client, int32_t& country, int32_t& airport,
                                        std::string& name) {
    net::KexoLibClient row;
    if (!client.FindNested("QROW", 0, row, true)) return false;
    // Reads into locals so the outputs change only when both numbers are present. The name is
    // optional and is cut to GeoPlace::kPartLength.
    int32_t c = 0, a = 0;
    std::string n;
    if (!row.GetInt(1, 0, c) || !row.GetInt(2, 0, a)) return false;
    row.GetText(3, 0, n, true);
    country = c;
    airport = a;
    name = n.substr(0, GeoPlace::kPartLength);
    return true;
}

bool ServerAirportDirectory::FindAirport(std::string_view code, int32_t& country, int32_t& airport,
                                         std::string& name) {
    // A null host, an empty code or a code longer than GeoPlace::kMaxAirportCode fails before
    // anything is sent.
    if (!host_ || code.empty() || code.size() > GeoPlace::kMaxAirportCode) return false;
    net::KexoLibClient client;
    BuildRequest(client, code);
    client.AttachHost(host_);
    client.SetReceiveTimeout(kReceiveTimeoutSeconds);
    net::KexoLibErrorBlock error;
    if (!net::ExecuteClient(client, error)) return false;
    return ReadAnswer(client, country, airport, name);
}

}  // namespace geo
