/*
 * Thin wrappers over the port's grid: one sends the discovery probe, the other copies out the
 * nodes that are still alive.
 */
#include "net/transport/nearby_servers.h"

#include <chrono>

namespace net {

int SearchNearbyServers(std::uint16_t port) { return ProbeGrid(port); }

std::vector<KexoLibGridNode> NearbyServers(std::uint16_t port) {
    std::vector<KexoLibGridNode> out;
    // Taken once, so every node is judged against the same instant.
    const auto now = std::chrono::steady_clock::now();
    for (KexoLibGridNode& n : GridForPort(port).Nodes()) {
        if (n.IsAlive(now)) out.push_back(std::move(n));
    }
    return out;
}

}  // namespace net
