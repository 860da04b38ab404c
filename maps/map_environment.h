// What the map engine needs from the rest of the add-in: the data folder, the debug option, the servers
// that supply map definitions and serve their pictures, and downloads. The add-in fills one from its
// application object and server list; other callers fill their own.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace maps {

class MapDef;
class OverlayDef;

// One configured server as the maps see it.
class MapServer {
public:
    virtual ~MapServer() = default;
    virtual std::string Name() const = 0;
    virtual std::string Host() const = 0;
    virtual long Port() const = 0;
    // The "This PC" entry of the server list.
    virtual bool IsLocalPc() const = 0;
    // Downloads url over HTTP into file (a url without a host is fetched from the server's own host and
    // port). True on success.
    virtual bool Download(const std::string& url, const std::string& file) = 0;
};

struct MapEnvironment {
    // The add-in data folder; empty when there is none.
    std::string dataFolder;
    // The debug option bit (value 4 of FuncFlags): "debug:" keys are honoured.
    bool debug = false;
    // The configured server of that name (case-insensitive), or null.
    std::function<MapServer*(std::string_view name)> findServer;
    // The default server, or null.
    std::function<MapServer*()> defaultServer;
    // The server-owned map definitions of every configured server, in server order.
    std::function<std::vector<std::shared_ptr<MapDef>>()> serverMaps;
    // The server-owned overlay definitions of every configured server, in server order (offered by the
    // overlay selection; never drawn unless chosen).
    std::function<std::vector<std::shared_ptr<OverlayDef>>()> serverOverlays;
};

}  // namespace maps
