// The maps' view of the add-in's server list: each configured server as a MapServer that downloads
// through its HTTP road, and the map and overlay definitions of each server's catalogue file
// ("Srv_<host>-<port>.dat" in the data folder), read once per server on first use and dropped when the
// catalogue is refreshed.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "maps/map_environment.h"

namespace net {
struct ServersDef;
}

namespace maps {

// Fills env's server hooks (findServer, defaultServer, serverMaps, serverOverlays) from the server list.
// The first call also hooks the list so that a catalogue refresh drops that server's definitions.
// env.dataFolder and env.debug must be set first: the catalogue is read with them.
void BindServerList(MapEnvironment& env);

// The MapServer standing for a server list entry; one per entry, kept for the life of the process (map
// definitions hold it). Null for null.
MapServer* MapServerFor(net::ServersDef* def);

// What a server's download asks for: an absolute "http://" or "https://" address as it is; any other url
// is a file of the server, with a leading "/" added when it has none ("maps/x.png" is "/maps/x.png").
std::string ServerDownloadTarget(std::string_view url);

// Drops the definitions read from def's catalogue; the next use reads the file again. Definitions still
// held elsewhere (a window's current map) stay valid.
void ForgetServerCatalogue(const net::ServersDef& def);

}  // namespace maps
