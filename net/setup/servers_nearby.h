// "Servers near you": the servers that answer the discovery probe on the local network.
#pragma once

#include <string>
#include <vector>

namespace net {

struct NearbyServer {
    std::string description;  // the server's name from its announcement
    std::string address;      // its IPv4 address, "a.b.c.d"
    bool grid = false;        // announced as a grid server
    bool automatic = false;   // available without configuration
};

// Probes the discovery port, waits 200 ms for answers and lists every live server found so far (answers that
// arrived for earlier probes included), in the order they first answered.
std::vector<NearbyServer> SearchServersNearby();

}  // namespace net
