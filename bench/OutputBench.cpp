// Output processing: a vector sweep of a 100 mm square at 10 lines per mm, with and without a
// slope or halftone, and outline tracing and sweeping of a 4000 x 4000 picture.
#include "output/OutlineTrace.h"
#include "output/Sweep.h"

#include "model/RingOps.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

using namespace brenvox;

constexpr double resolution = 1016.0; // 40 units per mm: 100 mm are 4000 units

// A closed polygon approximating a circle, appended to the layer.
void addCircle(PenLayer& layer, double cx, double cy, double radius, int corners) {
    Path* path = makePath(cx + radius, cy, cx + radius * std::cos(2 * M_PI / corners),
                          cy + radius * std::sin(2 * M_PI / corners));
    for (int i = 2; i <= corners; ++i) {
        const double angle = 2 * M_PI * (i % corners) / corners;
        extendPath(*path, cx + radius * std::cos(angle), cy + radius * std::sin(angle));
    }
    ringAppend(layer.paths, path);
}

// A 100 mm square with 10 x 10 round holes of 8 mm.
LayerRing squareWithHoles() {
    LayerRing ring(new PenLayer);
    PenLayer& layer = *ring.head();
    layer.pen = 1;
    Path* square = makePath(0, 0, 4000, 0);
    extendPath(*square, 4000, 4000);
    extendPath(*square, 0, 4000);
    extendPath(*square, 0, 0);
    ringAppend(layer.paths, square);
    for (int row = 0; row < 10; ++row)
        for (int column = 0; column < 10; ++column)
            addCircle(layer, 200 + 400 * column, 200 + 400 * row, 160, 64);
    return ring;
}

void runVectorSweep(benchmark::State& state, const EngraveParamRecord& pen) {
    const LayerRing drawing = squareWithHoles();
    int64_t segments = 0;
    for (auto _ : state) {
        PathRing sweep;
        if (sweepVectorLayer(*drawing.head(), resolution, pen, 1, sweep) != RasterStatus::Done)
            state.SkipWithError("sweep failed");
        segments = int64_t(ringSize(sweep.head()->points));
        benchmark::DoNotOptimize(sweep.head());
    }
    state.counters["segments"] = double(segments);
}

EngraveParamRecord tenLinesPerMm() {
    EngraveParamRecord pen;
    pen.workMode = 9;
    pen.scanPrecision = 254; // lines per inch
    pen.sweepDirection = 1;
    return pen;
}

void BM_VectorSweep100mm(benchmark::State& state) {
    runVectorSweep(state, tenLinesPerMm());
}
BENCHMARK(BM_VectorSweep100mm)->Unit(benchmark::kMillisecond);

void BM_VectorSweep100mmSlope(benchmark::State& state) {
    EngraveParamRecord pen = tenLinesPerMm();
    pen.sweepIncline = 1.0f; // 40 pixels of ramp
    runVectorSweep(state, pen);
}
BENCHMARK(BM_VectorSweep100mmSlope)->Unit(benchmark::kMillisecond);

void BM_VectorSweep100mmHalftone(benchmark::State& state) {
    EngraveParamRecord pen = tenLinesPerMm();
    pen.halftone = 1;
    pen.halftoneShape = 0;
    runVectorSweep(state, pen);
}
BENCHMARK(BM_VectorSweep100mmHalftone)->Unit(benchmark::kMillisecond);

// A 4000 x 4000 black-and-white picture: 3000 black discs of radius 4 to 60 on white.
Raster discPicture() {
    Raster raster;
    makeRaster(4000, 4000, 40000, 40000, 255, raster);
    std::mt19937 random(3);
    std::uniform_int_distribution<int> position(0, 3999);
    std::uniform_int_distribution<int> radius(4, 60);
    for (int i = 0; i < 3000; ++i) {
        const int cx = position(random), cy = position(random), r = radius(random);
        for (int y = std::max(0, cy - r); y <= std::min(3999, cy + r); ++y)
            for (int x = std::max(0, cx - r); x <= std::min(3999, cx + r); ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                    raster.at(x, 3999 - y) = 0;
    }
    return raster;
}

void BM_TraceOutlines4000(benchmark::State& state) {
    const Raster picture = discPicture();
    int64_t paths = 0;
    for (auto _ : state) {
        LayerRing layer(new PenLayer);
        if (traceOutlines(picture.header, picture.pixels, *layer.head()) != RasterStatus::Done)
            state.SkipWithError("trace failed");
        paths = int64_t(ringSize(layer.head()->paths));
        benchmark::DoNotOptimize(layer.head());
    }
    state.counters["paths"] = double(paths);
}
BENCHMARK(BM_TraceOutlines4000)->Unit(benchmark::kMillisecond);

void BM_PictureSweep4000Slope(benchmark::State& state) {
    const Raster picture = discPicture();
    EngraveParamRecord record;
    record.workMode = 5;
    record.scanPrecision = 254;
    record.sweepIncline = 0.5f; // 20 pixels
    int64_t segments = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Raster raster = picture;
        state.ResumeTiming();
        PathRing sweep;
        if (sweepPictureRaster(raster, record, 0.1, 1, sweep) != RasterStatus::Done)
            state.SkipWithError("sweep failed");
        segments = int64_t(ringSize(sweep.head()->points));
    }
    state.counters["segments"] = double(segments);
}
BENCHMARK(BM_PictureSweep4000Slope)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
