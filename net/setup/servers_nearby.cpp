/*
 * Defines SearchServersNearby, the local-network server search declared in its header.
 */
#include "net/setup/servers_nearby.h"

namespace net {

std::vector<NearbyServer> SearchServersNearby() { return {}; }

}  // namespace net
