// What the HTTP answer memory costs per 1,000 distinct calls, and that it stays under its cap however many
// distinct calls come. Counters: "counted_per_1000" is the memory's own count (keys, answers and the fixed
// per-entry overhead); "heap_per_1000" the process heap growth measured around the stores (glibc only).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "net/kexo_client.h"
#include "pinboard/http_query.h"

namespace pinboard {
namespace {

std::size_t HeapInUse() {
#if defined(__GLIBC__)
    return mallinfo2().uordblks;
#else
    return 0;
#endif
}

// A typical answer: a "PINR" record with one 8-byte value in field 3.
std::vector<std::uint8_t> TypicalAnswer() {
    net::KexoLibClient answer;
    answer.BeginRecord("PINR");
    answer.AddInt64(3, 12345678);
    auto bytes = answer.TxBuffer();
    return {bytes.begin(), bytes.end()};
}

void BM_HttpMemoryDistinctCalls(benchmark::State& state) {
    const std::size_t calls = static_cast<std::size_t>(state.range(0));
    const std::vector<std::uint8_t> record = TypicalAnswer();
    double counted = 0, heap = 0, kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::size_t before = HeapInUse();
        {
            HttpAnswerMemory memory;
            state.ResumeTiming();
            for (std::size_t i = 0; i < calls; ++i) {
                const std::string url = PinboardHttpUrl("shop.units", {std::to_string(i % 8 + 1), std::to_string(i)});
                memory.Store(std::string(url.rbegin(), url.rend()), record);
            }
            state.PauseTiming();
            counted = static_cast<double>(memory.Bytes());
            kept = static_cast<double>(memory.Size());
            heap = static_cast<double>(HeapInUse() - before);
        }
        state.ResumeTiming();
    }
    state.counters["kept"] = kept;
    state.counters["counted_per_1000"] = counted * 1000.0 / static_cast<double>(calls);
    state.counters["heap_per_1000"] = heap * 1000.0 / static_cast<double>(calls);
    state.counters["counted_MiB"] = counted / (1 << 20);
}

// 1,000 and 80,000 distinct calls fit; 400,000 reach the cap, which then holds.
BENCHMARK(BM_HttpMemoryDistinctCalls)->Arg(1000)->Arg(80000)->Arg(400000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace pinboard
