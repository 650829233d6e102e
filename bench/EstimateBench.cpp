// The time estimate of a job, as the engraving output dialog computes it on the interface
// thread: a picture-sized sweep whose scan lines ramp their power, and an array of a million
// copies of a small outline (copies that repeat are counted, not planned again).
#include "machine/JobTimeEstimate.h"

#include "model/Ring.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace {

using namespace brenvox;

// `lines` scan lines of 60 mm at 0.1 mm pitch, both ways, every other one ramped (32 pieces).
LayerRing sweep(int lines) {
    auto* layer = new PenLayer;
    layer->outputKind = 2;
    layer->speed[0] = layer->speed[1] = 150.0f;
    auto* path = new Path;
    for (int i = 0; i < lines; ++i) {
        auto* segment = new PathPoint;
        segment->start.x = i % 2 ? 60.0 : 0.0;
        segment->end.x = i % 2 ? 0.0 : 60.0;
        segment->start.y = segment->end.y = i * 0.1;
        segment->startAttribute = i % 2 ? 0 : 255;
        segment->endAttribute = 255;
        ringAppend(path->points, segment);
    }
    ringAppend(layer->paths, path);
    return LayerRing(layer);
}

// A circle of 64 stretches.
LayerRing circle() {
    auto* layer = new PenLayer;
    layer->outputKind = 1;
    layer->speed[0] = layer->speed[1] = 30.0f;
    auto* path = new Path;
    for (int i = 0; i < 64; ++i) {
        auto* stretch = new PathPoint;
        const double a0 = 2 * M_PI * i / 64, a1 = 2 * M_PI * (i + 1) / 64;
        stretch->start.x = 5 + 5 * std::cos(a0);
        stretch->start.y = 5 + 5 * std::sin(a0);
        stretch->end.x = 5 + 5 * std::cos(a1);
        stretch->end.y = 5 + 5 * std::sin(a1);
        ringAppend(path->points, stretch);
    }
    ringAppend(layer->paths, path);
    return LayerRing(layer);
}

MachineJob jobOf(PenLayer* layers, int32_t rows, int32_t columns) {
    MachineJob job;
    std::memset(&job.record, 0, sizeof job.record);
    job.record.arrayFlag = rows > 1 || columns > 1;
    job.record.rows = rows;
    job.record.columns = columns;
    job.record.rowSpacingMm = job.record.columnSpacingMm = 12.0;
    job.layers = layers;
    return job;
}

void BM_EstimateSweep(benchmark::State& state) {
    LayerRing ring = sweep(static_cast<int>(state.range(0)));
    const MachineJob job = jobOf(ring.head(), 1, 1);
    int64_t units = 0;
    for (auto _ : state) {
        const JobTimeEstimate estimate = estimateJobTime(job, MachineMotion());
        units = estimate.units();
        benchmark::DoNotOptimize(estimate.seconds());
    }
    state.counters["units"] = static_cast<double>(units);
    state.SetItemsProcessed(state.iterations() * units);
}
BENCHMARK(BM_EstimateSweep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_EstimateArray(benchmark::State& state) {
    LayerRing ring = circle();
    const auto side = static_cast<int32_t>(state.range(0));
    const MachineJob job = jobOf(ring.head(), side, side);
    for (auto _ : state)
        benchmark::DoNotOptimize(estimateJobTime(job, MachineMotion()).seconds());
    state.counters["copies"] = static_cast<double>(side) * side;
}
BENCHMARK(BM_EstimateArray)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
