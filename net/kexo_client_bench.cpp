// Throughput of the record code: building and walking ordinary requests, and reading nested records
// by occurrence out of a reply of about 300 MB (the largest HTTP body accepted), where the remembered
// position and the skip index matter.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "net/kexo_client.h"

namespace {

using net::KexoLibClient;

// About 1 KB: the mix of a typical request or answer.
void BuildRequest(KexoLibClient& c) {
    c.BeginRecord("PINB");
    c.AddString(19, "sales.by.store.and.week");
    for (int i = 0; i < 16; ++i) {
        c.AddString(static_cast<std::uint32_t>(100 + i), "a parameter text of about forty bytes....");
        c.AddInt(static_cast<std::uint32_t>(200 + i), i * 1000);
        c.AddDouble(static_cast<std::uint32_t>(300 + i), i * 0.5);
    }
    c.AddDecimal(400, "-123456.78");
}

void BM_BuildAndWalk1KB(benchmark::State& state) {
    KexoLibClient c;
    std::size_t bytes = 0;
    for (auto _ : state) {
        c.Reset();
        BuildRequest(c);
        net::FieldWalker walker(net::RecordFields(c.TxRecord()));
        net::KexoField f;
        std::uint32_t sum = 0;
        while (walker.Next(f)) sum += f.id;
        benchmark::DoNotOptimize(sum);
        bytes += c.TxRecord().size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["record_bytes"] = static_cast<double>(c.TxRecord().size());
}
BENCHMARK(BM_BuildAndWalk1KB);

void BM_GetIntByIdOn1KB(benchmark::State& state) {
    KexoLibClient c;
    BuildRequest(c);
    std::int32_t v = 0;
    for (auto _ : state) {
        c.GetInt(215, 0, v);  // near the end of the record
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_GetIntByIdOn1KB);

// 300 MB of "ROWS" nested records (about 100 bytes each) with a few other records mixed in.
const std::vector<std::uint8_t>& BigReply(std::size_t* rows) {
    static std::size_t count = 0;
    static const std::vector<std::uint8_t> bytes = [] {
        KexoLibClient c;
        c.BeginRecord("ARAY");
        const std::string text(64, 'r');
        while (c.TxRecord().size() < 300u * 1000 * 1000) {
            c.OpenNested("ROWS");
            c.AddInt(1, static_cast<std::int32_t>(count));
            c.AddString(2, text);
            c.AddDouble(3, 1.5);
            ++count;
            if (count % 1000 == 0) {
                c.OpenNested("COLD");
                c.AddString(3, "column");
            }
        }
        net::ByteRange r = c.TxRecord();
        return std::vector<std::uint8_t>(r.begin(), r.end());
    }();
    *rows = count;
    return bytes;
}

void BM_InOrderNestedAccess300MB(benchmark::State& state) {
    std::size_t rows = 0;
    const auto& bytes = BigReply(&rows);
    KexoLibClient reply;
    reply.SetReply(bytes);
    KexoLibClient row;
    std::size_t n = 0;
    for (auto _ : state) {
        if (!reply.FindNested("ROWS", static_cast<int>(n), row, false)) state.SkipWithError("row missing");
        if (++n == rows) n = 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_InOrderNestedAccess300MB);

void BM_RandomAccessByOccurrence300MB(benchmark::State& state) {
    std::size_t rows = 0;
    const auto& bytes = BigReply(&rows);
    KexoLibClient reply;
    reply.SetReply(bytes);
    KexoLibClient row;
    reply.FindNested("ROWS", 1, row, false);  // builds the skip index outside the timing
    std::mt19937 rng(42);
    std::vector<int> picks(4096);
    for (int& p : picks) p = static_cast<int>(rng() % rows);
    std::size_t i = 0;
    for (auto _ : state) {
        if (!reply.FindNested("ROWS", picks[i++ & 4095], row, false)) state.SkipWithError("row missing");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomAccessByOccurrence300MB);

// The one-off cost of the first look-up past occurrence 0: a count of the whole reply that also
// records every 2000th position.
void BM_SkipIndexBuild300MB(benchmark::State& state) {
    std::size_t rows = 0;
    const auto& bytes = BigReply(&rows);
    KexoLibClient row;
    for (auto _ : state) {
        KexoLibClient reply;
        reply.AttachTxBuffer(bytes.data(), bytes.size(), false);
        reply.FindNested("ROWS", 1, row, false);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_SkipIndexBuild300MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
