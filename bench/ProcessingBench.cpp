// Whole processing runs on a generated plot drawing of 100k stretches (an outline pen and a
// sweep pen, 200 x 200 mm at 1016 units per inch), and inner-to-outer ordering of 10k paths and
// of up to 200k squares: scattered, on a grid, nested and in stacks.
#include "output/InnerToOuter.h"
#include "output/ProcessingRun.h"

#include "model/RingOps.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <random>
#include <string>

namespace {

using namespace brenvox;

// The peak resident memory of the process so far, in MiB (VmHWM).
double peakResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}

// A closed polygon approximating a circle.
Path* circle(double cx, double cy, double radius, int corners) {
    Path* path = makePath(cx + radius, cy, cx + radius * std::cos(2 * M_PI / corners),
                          cy + radius * std::sin(2 * M_PI / corners));
    for (int i = 2; i <= corners; ++i) {
        const double angle = 2 * M_PI * (i % corners) / corners;
        extendPath(*path, cx + radius * std::cos(angle), cy + radius * std::sin(angle));
    }
    return path;
}

// 8000 x 8000 units: each pen holds 25 x 20 circles of 100 corners (50k stretches per pen),
// rings of the sweep pen nested two deep so that the sweep fills rings.
struct GeneratedDrawing {
    LayerRing layers;
    std::vector<PenListEntry> penList{{0, 1, 1, "outline"}, {0, 2, 2, "sweep"}};
    std::unique_ptr<EngraveParamTable> params = std::make_unique<EngraveParamTable>();

    GeneratedDrawing() {
        for (const uint16_t pen : {uint16_t(1), uint16_t(2)}) {
            auto* layer = new PenLayer;
            layer->pen = pen;
            for (int row = 0; row < 20; ++row) {
                for (int column = 0; column < 25; ++column) {
                    const double cx = 160 + 320 * column, cy = 200 + 400 * row;
                    const double radius = pen == 1 ? 150 : (column + row) % 2 ? 150 : 90;
                    ringAppend(layer->paths, circle(cx, cy, radius, 100));
                }
            }
            ringAppend(layers.headRef(), layer);
        }
        (*params)[1].workMode = 6;
        (*params)[1].compensation = 0.1f;
        (*params)[2].workMode = 9;
        (*params)[2].sweepIncline = 0.5f; // 20 units of slope
        (*params)[2].sweepDirection = 1;
    }

    OutputSource source() const {
        OutputSource s;
        s.kind = DocumentKind::Vector;
        s.resolution = 1016;
        s.layers = layers.head();
        s.penList = penList;
        s.params = params.get();
        return s;
    }
};

// Both pens, or with `pen` 1 or 2 only the outline or the sweep pen (the dialog's "分组输出").
void runWhole(benchmark::State& state, PathOrder order, int pen = 0) {
    const GeneratedDrawing drawing;
    const OutputSource source = drawing.source();
    ProcessingChoices choices;
    choices.position = 5;
    choices.pathOrder = order;
    if (pen != 0) {
        choices.range = OutputRange::ByGroup;
        choices.listSelection = pen - 1;
    }
    int64_t layers = 0, segments = 0;
    for (auto _ : state) {
        LayerRing job;
        StopRequest never;
        if (runProcessing(source, job, choices, never).status != RunStatus::Done)
            state.SkipWithError("run failed");
        layers = int64_t(ringSize(job.head()));
        segments = 0;
        for (const PenLayer& layer : job.nodes()) {
            if (layer.outputKind == uint8_t(OutputKind::Sweep))
                segments = int64_t(ringSize(layer.paths->points));
        }
        benchmark::DoNotOptimize(job.head());
    }
    state.counters["layers"] = double(layers);
    state.counters["sweepSegments"] = double(segments);
    state.counters["peakRssMiB"] = peakResidentMiB();
}

void BM_ProcessingRun100kStretches(benchmark::State& state) {
    runWhole(state, PathOrder::Original);
}
BENCHMARK(BM_ProcessingRun100kStretches)->Unit(benchmark::kMillisecond);

void BM_ProcessingRun100kStretchesInnerToOuter(benchmark::State& state) {
    runWhole(state, PathOrder::InnerToOuter);
}
BENCHMARK(BM_ProcessingRun100kStretchesInnerToOuter)->Unit(benchmark::kMillisecond);

void BM_ProcessingRunOutlinePenOnly(benchmark::State& state) {
    runWhole(state, PathOrder::Original, 1);
}
BENCHMARK(BM_ProcessingRunOutlinePenOnly)->Unit(benchmark::kMillisecond);

void BM_ProcessingRunSweepPenOnly(benchmark::State& state) {
    runWhole(state, PathOrder::Original, 2);
}
BENCHMARK(BM_ProcessingRunSweepPenOnly)->Unit(benchmark::kMillisecond);

// 10k squares: unnested in a 100 x 100 grid, or nested in 100 stacks of 100.
LayerRing squares(bool nested) {
    LayerRing ring(new PenLayer);
    for (int a = 0; a < 100; ++a) {
        for (int b = 0; b < 100; ++b) {
            const double x = nested ? 1000.0 * a - b : 20.0 * a;
            const double y = nested ? -b : 20.0 * b;
            const double size = nested ? 10.0 + 2 * b : 10.0;
            Path* path = makePath(x, y, x + size, y);
            extendPath(*path, x + size, y + size);
            extendPath(*path, x, y + size);
            extendPath(*path, x, y);
            ringAppend(ring.head()->paths, path);
        }
    }
    return ring;
}

void BM_InnerToOuter10k(benchmark::State& state) {
    const bool nested = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        LayerRing ring = squares(nested);
        state.ResumeTiming();
        orderInnerToOuter(*ring.head(), CornerType::TopLeft);
        benchmark::DoNotOptimize(ring.head());
    }
    state.SetLabel(nested ? "nested" : "unnested");
}
BENCHMARK(BM_InnerToOuter10k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// n squares of 10 units scattered over a grid of 20-unit cells (one per cell at a random offset,
// in shuffled order): a flat drawing, nothing nested, no two centres at one height.
LayerRing scatteredSquares(int count) {
    const int side = int(std::ceil(std::sqrt(double(count))));
    std::vector<std::pair<double, double>> corners;
    std::mt19937 random(21);
    std::uniform_real_distribution<double> jitter(0.0, 10.0);
    for (int i = 0; i < count; ++i)
        corners.emplace_back(20.0 * (i % side) + jitter(random),
                             20.0 * (i / side) + jitter(random));
    std::shuffle(corners.begin(), corners.end(), random);
    LayerRing ring(new PenLayer);
    ring.head()->pen = 1;
    for (const auto& [x, y] : corners) {
        Path* path = makePath(x, y, x + 10, y);
        extendPath(*path, x + 10, y + 10);
        extendPath(*path, x, y + 10);
        extendPath(*path, x, y);
        ringAppend(ring.head()->paths, path);
    }
    return ring;
}

// A square path of the given side with its corner at (x, y).
Path* squarePath(double x, double y, double side) {
    Path* path = makePath(x, y, x + side, y);
    extendPath(*path, x + side, y + side);
    extendPath(*path, x, y + side);
    extendPath(*path, x, y);
    return path;
}

// n squares of 10 units on a grid of 20-unit cells without offsets, in shuffled order: a flat
// drawing whose centres share heights row by row (and places column by column).
LayerRing gridSquares(int count) {
    const int side = int(std::ceil(std::sqrt(double(count))));
    std::vector<int> cells(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        cells[std::size_t(i)] = i;
    std::mt19937 random(21);
    std::shuffle(cells.begin(), cells.end(), random);
    LayerRing ring(new PenLayer);
    for (const int i : cells)
        ringAppend(ring.head()->paths, squarePath(20.0 * (i % side), 20.0 * (i / side), 10.0));
    return ring;
}

// n concentric squares, the outermost first: one path inside the other all the way down.
LayerRing nestedSquares(int count) {
    LayerRing ring(new PenLayer);
    for (int i = count - 1; i >= 0; --i)
        ringAppend(ring.head()->paths, squarePath(-i, -i, 2.0 * i + 1));
    return ring;
}

// Stacks of 1 to 16 concentric squares on a grid, their paths in shuffled order: nesting and
// long sibling lists together.
LayerRing stackedSquares(int count) {
    std::mt19937 random(21);
    std::vector<std::array<double, 3>> squares;
    for (int stack = 0; int(squares.size()) < count; ++stack) {
        const int depth = std::min(int(random() % 16) + 1, count - int(squares.size()));
        const double x = 40.0 * (stack % 300), y = 40.0 * (stack / 300);
        for (int k = 0; k < depth; ++k)
            squares.push_back({x - k, y - k, 2.0 * k + 1});
    }
    std::shuffle(squares.begin(), squares.end(), random);
    LayerRing ring(new PenLayer);
    for (const auto& [x, y, side] : squares)
        ringAppend(ring.head()->paths, squarePath(x, y, side));
    return ring;
}

// Inner-to-outer ordering alone, of the scattered squares (arg 0), the grid (1), the nested
// squares (2) and the stacks (3): the growth with their number.
void BM_InnerToOuter(benchmark::State& state) {
    LayerRing (*const shapes[])(int) = {scatteredSquares, gridSquares, nestedSquares,
                                        stackedSquares};
    const char* const names[] = {"scattered", "grid", "nested", "stacks"};
    for (auto _ : state) {
        state.PauseTiming();
        LayerRing ring = shapes[state.range(0)](int(state.range(1)));
        state.ResumeTiming();
        orderInnerToOuter(*ring.head(), CornerType::TopLeft);
        benchmark::DoNotOptimize(ring.head());
    }
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_InnerToOuter)
    ->ArgsProduct({{0, 1, 2, 3}, {25000, 50000, 100000, 200000}})
    ->Unit(benchmark::kMillisecond);

// A whole outline run of 100k scattered squares, in the original order (arg 0) and inner to
// outer (arg 1): the ordering's share of the run.
void BM_ProcessingRunScattered100k(benchmark::State& state) {
    const LayerRing drawing = scatteredSquares(100000);
    std::vector<PenListEntry> penList{{0, 1, 1, "outline"}};
    EngraveParamTable params;
    params[1].workMode = 6;
    OutputSource source;
    source.kind = DocumentKind::Vector;
    source.resolution = 1016;
    source.layers = drawing.head();
    source.penList = penList;
    source.params = &params;
    ProcessingChoices choices;
    choices.position = 5;
    choices.pathOrder = state.range(0) ? PathOrder::InnerToOuter : PathOrder::Original;
    for (auto _ : state) {
        LayerRing job;
        StopRequest never;
        if (runProcessing(source, job, choices, never).status != RunStatus::Done)
            state.SkipWithError("run failed");
        benchmark::DoNotOptimize(job.head());
    }
    state.SetLabel(state.range(0) ? "inner to outer" : "original order");
}
BENCHMARK(BM_ProcessingRunScattered100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
