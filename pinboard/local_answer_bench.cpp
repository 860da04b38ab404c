// Answers that never leave the process: a "Pinboard" value from a local table (modes 1 and 2) and from
// the HTTP answer memory of a server.
#include <benchmark/benchmark.h>

#include "net/kexo_client.h"
#include "net/transport/servers_def.h"
#include "pinboard/http_query.h"
#include "pinboard/local_tables.h"
#include "xl/value_pool.h"

namespace pinboard {
namespace {

// Builds the "PREQ" description that TryLocalAnswer reads: field 121 (P1) becomes the integer row
// key and field 122 (P2) becomes the parameter string "&20=p2=GRO".
net::KexoLibClient Describe(std::string_view p1, std::string_view p2) {
    net::KexoLibClient c;
    c.BeginRecord("PREQ");
    c.AddString(100, "bench.pinboard");
    c.AddString(121, p1);
    c.AddString(122, p2);
    return c;
}

// After the size hint in field 101, writes one nested row per key 0..rows-1; field 3 holds text
// for "CAC1" and k * 3 otherwise, so key 1234 answers 3702 in mode 2.
std::vector<std::uint8_t> Table(const char* type, int rows) {
    net::KexoLibClient c;
    c.BeginRecord(type);
    c.AddInt(101, rows);
    for (int k = 0; k < rows; ++k) {
        c.OpenNested("CROW");
        c.AddInt(21, k);
        if (std::string_view(type) == "CAC1") {
            c.AddString(3, "Brantwell Takapuna");
        } else {
            c.AddInt(3, k * 3);
        }
    }
    auto b = c.TxBuffer();
    return {b.begin(), b.end()};
}

void Answer(benchmark::State& state, const char* type, std::int32_t mode) {
    KexoLibPinboardDefinition def;
    def.useCount = 1;
    net::ServersDef server;
    server.SetAddress("bench.example");
    PinboardServerEntry* entry = FindServerEntry(def, server, true);
    SetLocalMode(*entry, mode);
    std::string kind;
    FillTable(entry->firstTable, Table(type, 5000), kind);
    // Set by hand, as PublishFetchedTable would set them, so the first lookup already answers; the
    // key must equal the request's parameter string, or mode 2 finds no table and queues a fetch.
    entry->firstTable.parameterKey = "&20=p2=GRO";
    entry->firstTable.flags = PinboardLocalTable::kFilled;
    const net::KexoLibClient request = Describe("1234", "GRO");
    for (auto _ : state) {
        // A fresh result for each call, preset to an error as TryLocalAnswer expects; mode 1
        // leaves that error in place for an absent key.
        xl::XLOPER12* result = xl::AllocResult12();
        result->xltype = xl::xltypeErr | xl::xlbitDLLFree;
        benchmark::DoNotOptimize(TryLocalAnswer(*entry, result, request));
        xl::GlobalValuePools().Free12(result);
    }
}

void BM_LocalTableTextAnswer(benchmark::State& state) { Answer(state, "CAC1", 1); }
void BM_LocalTableIntegerAnswer(benchmark::State& state) { Answer(state, "CAC2", 2); }

void BM_HttpMemoryHit(benchmark::State& state) {
    net::ServersDef server;
    server.SetAddress("bench.example:8080");
    server.userName = "ann";
    // The last three parameters are empty.
    const std::array<std::string_view, 6> params = {"3", "2024-01-01", "2024-01-31"};
    const std::string url = PinboardHttpUrl("shop.sales", params);
    net::KexoLibClient answer;
    answer.BeginRecord("PINR");
    answer.AddInt64(3, 12345678);
    auto bytes = answer.TxBuffer();
    // The "PINR" answer, with a 64-bit field 3, goes into the server's HTTP answer memory before
    // timing starts; the loop then only queries.
    HttpAnswersFor(server).Store(std::string(url.rbegin(), url.rend()), {bytes.begin(), bytes.end()});
    for (auto _ : state) {
        xl::XLOPER12* result = xl::AllocResult12();
        result->xltype = xl::xltypeErr | xl::xlbitDLLFree;
        PinboardHttpQuery(server, "shop.sales", params, result);
        benchmark::DoNotOptimize(result->val.num);
        xl::GlobalValuePools().Free12(result);
    }
}

BENCHMARK(BM_LocalTableTextAnswer);
BENCHMARK(BM_LocalTableIntegerAnswer);
BENCHMARK(BM_HttpMemoryHit);

}  // namespace
}  // namespace pinboard

BENCHMARK_MAIN();
