// The servers the definition dialog lists under "Servers near you".
#pragma once

#include <string>
#include <vector>

namespace net {

struct FoundServer {
    std::string description;  // the server's name from its announcement
    std::string address;      // its IPv4 address, "a.b.c.d"
    bool grid = false;        // announced as a grid server
    bool automatic = false;   // available without configuration
};

// Probes the discovery port, waits 200 ms for answers and lists every live server heard, in the order they were
// first heard.
std::vector<FoundServer> SearchServersNearby();

}  // namespace net
