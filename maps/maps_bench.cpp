// Drawing 100,000 points and writing the interlaced 2000 x 1000 PNG, against libpng's default
// (non-interlaced) encoding of the same picture. The PNG size is reported as a counter.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "maps/map_def.h"
#include "maps/picture.h"
#include "maps/png_export.h"
#include "maps/point_plot.h"
#include "maps/raster_canvas.h"

namespace maps {
namespace {

// Seed 7 makes every run draw the same points. Each point gets equal plot and request weights from
// 1 to 500 and is marked kDecoded, so IsDecoded holds for it.
std::vector<MapPoint> RandomPoints(int n) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> lat(-60, 75), lon(-180, 180);
    std::uniform_int_distribution<int> weight(1, 500);
    std::vector<MapPoint> points(static_cast<std::size_t>(n));
    for (MapPoint& p : points) {
        p.latitude = lat(random);
        p.longitude = lon(random);
        p.plotWeight = p.requestWeight = weight(random);
        p.decodeState = kDecoded;
    }
    return points;
}

// The world picture is scaled over the whole canvas before the points, so each call paints over
// the previous iteration's dots. Zoom is the canvas width as a percentage of the picture's own
// width: a 1000-wide picture on the 2000-wide canvas gives 200.
void PaintWorld(RasterCanvas& canvas, const Picture& world, const std::vector<MapPoint>& points, int style) {
    MapDef map;
    map.builtinPicture = kPictureWorld;
    const Rect area{0, 0, canvas.Width(), canvas.Height()};
    canvas.DrawPicture(world, Rect{0, 0, world.width, world.height}, area);
    PaintContext ctx;
    ctx.canvas = &canvas;
    ctx.area = area;
    ctx.map = &map;
    ctx.naturalWidth = world.width;
    ctx.naturalHeight = world.height;
    ctx.zoom = 100.0 * canvas.Width() / world.width;
    PlotSet plot;
    plot.pointStyle = style;
    plot.minimumDotSize = 1;
    plot.maximumDotSize = 3;
    // 500 is the top of RandomPoints' weight range and is passed as the heaviest weight the dots
    // are sized against.
    for (const MapPoint& p : points) DrawPointWithCircles(ctx, p, plot, 500);
}

void BM_DrawPoints(benchmark::State& state) {
    const auto world = LoadBuiltinPicture(kPictureWorld);
    const auto points = RandomPoints(100000);
    RasterCanvas canvas(2000, 1000);
    // The same canvas is reused across iterations. The benchmark argument becomes the plot's point
    // style, so the run is done once with style 0 and once with style 6.
    for (auto _ : state) PaintWorld(canvas, *world, points, static_cast<int>(state.range(0)));
    state.counters["dots/s"] = benchmark::Counter(static_cast<double>(points.size()) * state.iterations(),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawPoints)->Arg(0)->Arg(6)->Unit(benchmark::kMillisecond);

void BM_WritePng(benchmark::State& state) {
    const auto world = LoadBuiltinPicture(kPictureWorld);
    RasterCanvas canvas(2000, 1000);
    // Points are painted once, outside the timed loop, so only the PNG encoding is measured. Each
    // iteration overwrites the same file, and the bytes counter reads the size of the last write
    // before the file is removed.
    PaintWorld(canvas, *world, RandomPoints(100000), 0);
    const std::string path = (std::filesystem::temp_directory_path() / "maps_bench.png").string();
    const bool interlace = state.range(0) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(WritePng(path, canvas, interlace));
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    std::remove(path.c_str());
}
BENCHMARK(BM_WritePng)->ArgName("interlaced")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace maps

BENCHMARK_MAIN();
