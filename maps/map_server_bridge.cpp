#include "maps/map_server_bridge.h"

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <system_error>

#include "maps/map_list.h"
#include "net/transport/http_transport.h"
#include "net/transport/server_catalogue.h"
#include "net/transport/server_list.h"

namespace maps {
namespace {

// A catalogue larger than this is not a list of map definitions; only its head is read.
constexpr std::size_t kMaxCatalogueBytes = 4u << 20;

bool InList(const net::ServersDef* def) {
    net::ServerList& list = net::ServerList::Instance();
    for (std::size_t i = 0, n = list.Count(); i < n; ++i) {
        if (list.At(i) == def) return true;
    }
    return false;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && mapdef_text::EqualNoCase(text.substr(0, prefix.size()), prefix);
}

// A server list entry as the maps see it. The entry may be removed from the list while definitions
// still refer to this object, so every use checks that it is still listed.
class ListedServer final : public MapServer {
public:
    explicit ListedServer(net::ServersDef* def) : def_(def) {}

    std::string Name() const override { return InList(def_) ? def_->address : std::string(); }
    std::string Host() const override { return InList(def_) ? def_->host : std::string(); }
    long Port() const override { return InList(def_) ? def_->port : 0; }
    bool IsLocalPc() const override { return InList(def_) && def_->isLocalMachine; }

    bool Download(const std::string& url, const std::string& file) override {
        if (url.empty() || file.empty() || !InList(def_)) return false;
        // A url without a host names a file of the server; "maps/x.png" means "/maps/x.png".
        const std::string target = ServerDownloadTarget(url);
        // The body goes to a side file first: a failed or cut-off download must never become the cache
        // file, which is trusted from then on.
        const std::filesystem::path part(file + ".part");
        std::string serverText;
        std::error_code ec;
        if (!net::HttpGetFile(*def_, target, part, serverText)) {
            std::filesystem::remove(part, ec);
            return false;
        }
        std::filesystem::rename(part, std::filesystem::path(file), ec);
        if (ec) {
            std::filesystem::remove(part, ec);
            return false;
        }
        return true;
    }

private:
    net::ServersDef* def_;
};

struct Catalogue {
    std::unique_ptr<ListedServer> server;  // never freed: definitions keep pointing at it
    bool loaded = false;
    std::string host;  // the entry's host and port when the file was read
    long port = 0;
    std::vector<std::shared_ptr<MapDef>> maps;
    std::vector<std::shared_ptr<OverlayDef>> overlays;
};

// Recursive: reading a catalogue resolves "fserver" names, which asks for map servers again.
std::recursive_mutex& RegistryLock() {
    static std::recursive_mutex lock;
    return lock;
}

std::map<const net::ServersDef*, Catalogue>& Registry() {
    static std::map<const net::ServersDef*, Catalogue> registry;  // entries are never removed
    return registry;
}

Catalogue& EntryFor(net::ServersDef* def) {
    Catalogue& entry = Registry()[def];
    if (!entry.server) entry.server = std::make_unique<ListedServer>(def);
    return entry;
}

MapServer* FindListedServer(std::string_view name) {
    return MapServerFor(net::ServerList::Instance().Find(name));
}

MapServer* DefaultListedServer() { return MapServerFor(net::ServerList::Instance().Default()); }

std::string ReadBounded(const std::filesystem::path& file) {
    std::string text;
    std::FILE* f = std::fopen(file.string().c_str(), "rb");
    if (f == nullptr) return text;
    char block[4096];
    std::size_t n = 0;
    while (text.size() < kMaxCatalogueBytes && (n = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, n);
    std::fclose(f);
    if (text.size() > kMaxCatalogueBytes) text.resize(kMaxCatalogueBytes);
    return text;
}

// The entry's catalogue, read from its file on first use (and again after the entry's host or port
// changed, since the file is named after them).
Catalogue& LoadedCatalogue(net::ServersDef* def, const std::string& dataFolder, bool debug) {
    Catalogue& entry = EntryFor(def);
    if (entry.loaded && entry.host == def->host && entry.port == def->port) return entry;
    entry.maps.clear();
    entry.overlays.clear();
    entry.loaded = true;
    entry.host = def->host;
    entry.port = def->port;
    std::filesystem::path folder = dataFolder.empty() ? net::ServerList::Instance().DataFolder()
                                                      : std::filesystem::path(dataFolder);
    if (folder.empty()) return entry;
    MapEnvironment parse;
    parse.dataFolder = folder.string();
    parse.debug = debug;
    parse.findServer = FindListedServer;
    parse.defaultServer = DefaultListedServer;
    ServerDataSections sections =
        ReadServerDataSections(ReadBounded(net::CatalogueFilePath(folder, *def)), entry.server.get(), parse);
    entry.maps = std::move(sections.maps);
    entry.overlays = std::move(sections.overlays);
    return entry;
}

template <typename Def>
std::vector<std::shared_ptr<Def>> CollectFromServers(const std::string& dataFolder, bool debug,
                                                     std::vector<std::shared_ptr<Def>> Catalogue::*member) {
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    std::vector<std::shared_ptr<Def>> out;
    net::ServerList& list = net::ServerList::Instance();
    for (std::size_t i = 0, n = list.Count(); i < n; ++i) {
        net::ServersDef* def = list.At(i);
        if (def == nullptr) continue;
        const Catalogue& entry = LoadedCatalogue(def, dataFolder, debug);
        out.insert(out.end(), (entry.*member).begin(), (entry.*member).end());
    }
    return out;
}

void InstallRefreshHook() {
    static std::once_flag once;
    std::call_once(once, [] {
        net::ServerList& list = net::ServerList::Instance();
        net::ServerHooks hooks = list.Hooks();
        auto previous = hooks.destroyMapDefinitions;
        hooks.destroyMapDefinitions = [previous](net::ServersDef& def) {
            ForgetServerCatalogue(def);
            if (previous) previous(def);
        };
        list.SetHooks(std::move(hooks));
    });
}

}  // namespace

MapServer* MapServerFor(net::ServersDef* def) {
    if (def == nullptr) return nullptr;
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    return EntryFor(def).server.get();
}

void ForgetServerCatalogue(const net::ServersDef& def) {
    std::lock_guard<std::recursive_mutex> guard(RegistryLock());
    auto it = Registry().find(&def);
    if (it == Registry().end()) return;
    it->second.loaded = false;
    it->second.maps.clear();
    it->second.overlays.clear();
}

void BindServerList(MapEnvironment& env) {
    InstallRefreshHook();
    const std::string folder = env.dataFolder;
    const bool debug = env.debug;
    env.findServer = FindListedServer;
    env.defaultServer = DefaultListedServer;
    env.serverMaps = [folder, debug] { return CollectFromServers(folder, debug, &Catalogue::maps); };
    env.serverOverlays = [folder, debug] { return CollectFromServers(folder, debug, &Catalogue::overlays); };
}

std::string ServerDownloadTarget(std::string_view url) {
    std::string target(url);
    const bool absolute = StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://");
    if (!absolute && (target.empty() || target[0] != '/')) target.insert(target.begin(), '/');
    return target;
}

}  // namespace maps
