// Loopback cost of one pinboard-sized exchange: a raw TCP ping-pong, then a pinboard query executed
// through KexoLibHost, cold and answered from the host's response cache.
#include <benchmark/benchmark.h>

#include "net/transport/fake_server_test_util.h"
#include "net/transport/kexo_lib_host.h"
#include "net/transport/query_requests.h"

namespace net {
namespace {

using testing::FakeServer;
using testing::Peer;
using testing::Record;

const std::string& Request() {
    static const std::string r = [] {
        std::string name = "shop.sales";
        std::string params = "p1=S012&p2=2018-09-17";
        std::string fields = std::string{'t', 19, static_cast<char>(name.size())} + name +
                             std::string{'t', 20, static_cast<char>(params.size())} + params;
        return Record("PINB", fields);
    }();
    return r;
}
const std::string& Answer() {
    static const std::string a = Record("PINR", testing::IntField(3, 123456));
    return a;
}

// Greeting and login first, then one answer per request record.
void Serve(Peer& p) {
    if (p.Read(4) != "KEXO") return;
    p.ReadRecord();
    for (;;) {
        if (p.ReadRecord().size() < 8) return;
        p.Write(Answer());
    }
}

void BM_RawTcpPingPong(benchmark::State& state) {
    FakeServer server(&Serve);
    platform::SocketHandle s = platform::TcpSocket();
    platform::TcpConnect(s, platform::LoopbackAddress(), server.port(), 2000);
    platform::SetNoDelay(s);
    std::string hello = "KEXO" + Record("LGIN");
    platform::SocketSend(s, hello.data(), hello.size());
    Peer peer(s);
    for (auto _ : state) {
        platform::SocketSend(s, Request().data(), Request().size());
        benchmark::DoNotOptimize(peer.ReadRecord());
    }
    platform::SocketClose(s);
}
BENCHMARK(BM_RawTcpPingPong);

// A pinboard query as the worksheet function makes it, through the host, never from the cache.
void BM_PinboardQueryCold(benchmark::State& state) {
    FakeServer server(&Serve);
    auto host = KexoLibHost::CreatePrivate("127.0.0.1", server.port(), "");
    host->set_protocol(Protocol::kV2);
    KexoLibErrorBlock error;
    for (auto _ : state) {
        PinboardQuery q(host.get(), "ppin3");
        q.SetPinboardName("shop.sales");
        q.SetText(20, "p1=S012&p2=2018-09-17");
        q.MarkBypass();
        if (q.Execute(error) != 1) state.SkipWithError("execute failed");
        benchmark::DoNotOptimize(q.client().ReplyLength());
    }
    host->CloseSocket();
}
BENCHMARK(BM_PinboardQueryCold);

// The same query answered from the host's response cache.
void BM_PinboardQueryFromCache(benchmark::State& state) {
    FakeServer server(&Serve);
    auto host = KexoLibHost::CreatePrivate("127.0.0.1", server.port(), "");
    host->set_protocol(Protocol::kV2);
    KexoLibErrorBlock error;
    auto ask = [&](bool& fromCache) {
        PinboardQuery q(host.get(), "ppin3");
        q.SetPinboardName("shop.sales");
        q.SetText(20, "p1=S012&p2=2018-09-17");
        q.MarkCacheable();
        int ok = q.Execute(error, &fromCache);
        benchmark::DoNotOptimize(q.client().ReplyLength());
        return ok;
    };
    bool fromCache = false;
    ask(fromCache);  // the first answer comes from the server and is stored
    for (auto _ : state) {
        if (ask(fromCache) != 1 || !fromCache) state.SkipWithError("not answered from the cache");
    }
    host->CloseSocket();
}
BENCHMARK(BM_PinboardQueryFromCache);

}  // namespace
}  // namespace net

BENCHMARK_MAIN();
