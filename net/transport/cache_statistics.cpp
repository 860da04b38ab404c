#include "net/transport/cache_statistics.h"

#include "net/transport/kexo_lib_host.h"
#include "net/transport/server_list.h"

namespace net {
namespace {

// Runs on Excel's main thread (the server dialog). Only each cache's own short lock is taken, never the
// host's lock, which a request holds for as long as its server takes: a busy or silent server must not
// freeze the dialog.
template <typename Fn>
bool ForDefaultServerHosts(Fn fn) {
    ServersDef* def = ServerList::Instance().Default();
    if (def == nullptr) return false;
    std::string host = def->host;
    std::uint16_t port = def->port;
    KexoLibHost::ForEachShared([&](KexoLibHost& h) {
        if (h.host_name() == host && h.port() == port) {
            fn(h);
        }
    });
    return true;
}

}  // namespace

std::optional<int> CacheEffectivenessPercent(long nativeRequestCount) {
    if (nativeRequestCount <= 0) return std::nullopt;
    long long hits = 0;
    if (!ForDefaultServerHosts([&](KexoLibHost& h) {
            long t = h.cache().HitTotal();
            if (t > 0) hits += t;
        })) {
        return std::nullopt;
    }
    long long percent = hits * 100 / nativeRequestCount;
    return static_cast<int>(percent > 100 ? 100 : percent);
}

void ClearDefaultServerCaches() {
    ForDefaultServerHosts([](KexoLibHost& h) { h.cache().Clear(); });
}

}  // namespace net
