#include "net/transport/cache_statistics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "net/transport/kexo_lib_host.h"
#include "net/transport/server_list.h"

namespace net {
namespace {

using namespace std::chrono_literals;

// The meter runs on Excel's main thread. A request to a silent server holds its host's lock for as long
// as it lasts; the meter and "Clear Cache" must not wait for it.
TEST(CacheStatistics, BusyHostDoesNotHoldTheMeter) {
    ServerList& list = ServerList::Instance();
    list.ClearForTest();
    list.SetDefault(*list.FindOrAdd("busysrv:4322"));
    KexoLibHost* host = KexoLibHost::FindOrCreate("host(busysrv:4322) group(77)", "");
    const std::vector<std::uint8_t> q = {'q'}, a = {'a'};
    host->cache().Insert(q, a);
    host->cache().LookUp(q);

    std::mutex m;
    std::condition_variable cv;
    bool held = false, release = false;
    std::thread request([&] {
        std::unique_lock<HostLock> busy(host->lock());
        std::unique_lock<std::mutex> g(m);
        held = true;
        cv.notify_all();
        cv.wait_for(g, 10s, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> g(m);
        cv.wait(g, [&] { return held; });
    }
    auto meter = std::async(std::launch::async, [] {
        const std::optional<int> percent = CacheEffectivenessPercent(1);
        ClearDefaultServerCaches();
        return percent;
    });
    const bool answered = meter.wait_for(5s) == std::future_status::ready;
    {
        std::lock_guard<std::mutex> g(m);
        release = true;
    }
    cv.notify_all();
    request.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(meter.get(), 100);
    EXPECT_EQ(host->cache().LookUp(q), std::nullopt);  // cleared, busy or not
    list.ClearForTest();
}

}  // namespace
}  // namespace net
