/*
 * Starts a nearby-server probe, waits a fixed 200 ms for replies, then copies each heard node into
 * a FoundServer row.
 */
#include "net/setup/found_servers.h"

#include <chrono>
#include <thread>

#include "net/transport/nearby_servers.h"

namespace net {

std::vector<FoundServer> SearchServersNearby() {
    SearchNearbyServers();
    // Replies that arrive after this pause are not in the returned list.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::vector<FoundServer> found;
    for (const KexoLibGridNode& node : NearbyServers()) {
        found.push_back({node.name, node.AddressText(), node.IsGrid(), node.IsAutomatic()});
    }
    return found;
}

}  // namespace net
