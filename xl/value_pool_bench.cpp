// The cost of one text result's round trip: take a record, store a text, hand it back as Excel does.
#include <benchmark/benchmark.h>

#include <string>

#include "xl/excel_text.h"
#include "xl/value_pool.h"
#include "xl/value_pool.h"

namespace {

void BM_TextResultRoundTrip(benchmark::State& state) {
    const std::string text(static_cast<std::size_t>(state.range(0)), 'v');
    for (auto _ : state) {
        xl::XLOPER12* r = xl::AllocResult12();
        xl::SetResultText12(r, text.c_str(), static_cast<int>(text.size()));
        r->xltype |= xl::xlbitDLLFree;
        benchmark::DoNotOptimize(r->val.str);
        xl::GlobalValuePools().Free12(r);
    }
}
BENCHMARK(BM_TextResultRoundTrip)->Arg(8)->Arg(250)->Arg(300)->Arg(4000);

void BM_TextResultRoundTripThreaded(benchmark::State& state) {
    for (auto _ : state) {
        xl::XLOPER12* r = xl::AllocResult12();
        xl::SetResultText12(r, "North Island");
        r->xltype |= xl::xlbitDLLFree;
        benchmark::DoNotOptimize(r->val.str);
        xl::GlobalValuePools().Free12(r);
    }
}
BENCHMARK(BM_TextResultRoundTripThreaded)->Threads(1)->Threads(4);

}  // namespace

BENCHMARK_MAIN();
