// Servers near you: the servers on the local network that announce themselves on the discovery port, for the
// server definition dialog's list.
//
//     net::SearchNearbyServers();                  // "Search Again" (and on opening): asks who is there
//     ... wait about 200 ms for the answers ...
//     for (const net::KexoLibGridNode& s : net::NearbyServers()) {
//         s.name            // the description column
//         s.IsGrid()        // "Grid" in the type column
//         s.IsAutomatic()   // "available without configuration": the comment text
//         s.AddressText()   // "%ld.%ld.%ld.%ld", for the address field
//     }
//
// Both work on the add-in's grid for port 8310 (KexoLibGrid, made on first use and listening on the
// "DiscoveryInterfaces" setting's addresses; with "none" there are no listeners and the list stays empty). The
// list is a copy: listener threads keep updating the grid's own nodes. Neither call blocks beyond creating the
// grid's sockets the first time.
#pragma once

#include <cstdint>
#include <vector>

#include "net/transport/kexo_lib_grid.h"

namespace net {

// Sends a probe on every discovery interface; the number of interfaces it went out on.
int SearchNearbyServers(std::uint16_t port = KexoLibGrid::kDiscoveryPort);

// The servers heard on the port that are alive (announced within the last three intervals, 6 s), in the order
// they were first heard.
std::vector<KexoLibGridNode> NearbyServers(std::uint16_t port = KexoLibGrid::kDiscoveryPort);

}  // namespace net
