// One Chip call answered from the definition's result cache against one that goes to the reference
// server (a chip whose answers may not be cached), both through the asynchronous form's GetResultAsync.
#include <benchmark/benchmark.h>

#include <memory>

#include "chips/chip.h"
#include "chips/chip_catalogue.h"
#include "net/transport/ref_server_test_util.h"
#include "net/transport/server_list.h"
#include "xl/value_pool.h"

namespace {

std::unique_ptr<net::testing::RefServer>& Server() {
    static std::unique_ptr<net::testing::RefServer> server = [] {
        auto s = std::make_unique<net::testing::RefServer>();
        if (s->port() != 0) {
            net::ServersDef* def = net::ServerList::Instance().FindOrAdd("127.0.0.1:" + std::to_string(s->port()));
            net::ServerList::Instance().SetDefault(*def);
            chips::FindChipDef("shop.info", true);
        }
        return s;
    }();
    return server;
}

void Call(const char* name, const char* field, const char* input) {
    chips::Chip chip;
    chip.SetName(name);
    chip.AddInput(0, input, 2);
    chip.AddInput(1, "2024-01-05", 2);
    chip.Prepare();
    xl::PooledResult result;
    chip.GetResultAsync(result.get(), field, 0);
    benchmark::DoNotOptimize(result->xltype);
}

void BM_ChipCacheHit(benchmark::State& state) {
    if (!net::testing::RefServer::Available() || Server()->port() == 0) {
        state.SkipWithError("reference server not built");
        return;
    }
    Call("shop.info", "name", "1");  // fills the cache
    for (auto _ : state) Call("shop.info", "name", "1");
}
BENCHMARK(BM_ChipCacheHit);

void BM_ChipServerRequest(benchmark::State& state) {
    if (!net::testing::RefServer::Available() || Server()->port() == 0) {
        state.SkipWithError("reference server not built");
        return;
    }
    for (auto _ : state) Call("shop.day", "amount", "1");
}
BENCHMARK(BM_ChipServerRequest);

}  // namespace

BENCHMARK_MAIN();
