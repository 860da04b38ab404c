// "Pinboard" against the reference server: a call answered from the connection's response cache, next to a
// call that returns at once (empty name) through the same code, on one and on eight threads.
#if !defined(_WIN32)  // the reference server is Linux-only
#include <benchmark/benchmark.h>

#include <string>

#include "base/app_services.h"
#include "net/transport/ref_server_test_util.h"
#include "net/transport/server_list.h"
#include "pinboard/pinboard_function.h"

namespace {

struct Estate {
    net::testing::RefServer server{{"--no-discovery"}};
    Estate() {
        base::App().EnsureStarted();
        auto& list = net::ServerList::Instance();
        list.SetDefault(*list.FindOrAdd("127.0.0.1:" + std::to_string(server.port())));
    }
};

Estate& TheEstate() {
    static Estate estate;
    return estate;
}

void Answer(benchmark::State& state, std::string_view name) {
    if (!net::testing::RefServer::Available() || TheEstate().server.port() == 0) {
        state.SkipWithError("the reference server is not built");
        return;
    }
    pinboard::PinboardArgs args;
    args.name = name;
    xl::XLOPER12 result{};
    pinboard::AnswerPinboard(args, &result);  // fills this thread's connection cache
    for (auto _ : state) {
        pinboard::AnswerPinboard(args, &result);
        benchmark::DoNotOptimize(result.val.num);
    }
}

void BM_PinboardEmptyName(benchmark::State& state) { Answer(state, ""); }
void BM_PinboardCacheHit(benchmark::State& state) { Answer(state, "estate.shops"); }

BENCHMARK(BM_PinboardEmptyName)->Threads(1);
BENCHMARK(BM_PinboardCacheHit)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

#endif
