// Place lookups against the shipped place files: a New Zealand town (first file), a world town from the
// largest prefix file, and a miss that reads both files to the end.
#include <benchmark/benchmark.h>

#include "maps/geo/gazetteer.h"
#include "maps/geo/geo_place.h"

namespace {

void LookUp(benchmark::State& state, const char* text) {
    geo::Gazetteer gazetteer;
    gazetteer.LoadFolder(VELTRANA_PLACES_DIR);
    for (auto _ : state) {
        geo::GeoPlace place;
        place.SetGazetteer(&gazetteer);
        place.SetFolder(VELTRANA_PLACES_DIR);
        benchmark::DoNotOptimize(place.LookUp(text));
        benchmark::DoNotOptimize(place.Position());
    }
}

void BM_NewZealandTown(benchmark::State& state) { LookUp(state, "Tauranga"); }
void BM_WorldTown(benchmark::State& state) { LookUp(state, "Santa Maria"); }
void BM_Miss(benchmark::State& state) { LookUp(state, "Sanxyzzy"); }

void BM_LoadGazetteer(benchmark::State& state) {
    for (auto _ : state) {
        geo::Gazetteer gazetteer;
        gazetteer.LoadFolder(VELTRANA_PLACES_DIR);
        benchmark::DoNotOptimize(gazetteer.namedPlaces().size());
    }
}

BENCHMARK(BM_NewZealandTown);
BENCHMARK(BM_WorldTown);
BENCHMARK(BM_Miss);
BENCHMARK(BM_LoadGazetteer);

}  // namespace

BENCHMARK_MAIN();
