// Ordering one layer's paths by proximity: the indexed ordering against the plain scan.
#include "model/CleanUp.h"
#include "model/ProximityScan.h"
#include "model/RingOps.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using namespace brenvox;

// One layer of short open paths scattered over a square of 100000 units, as a large plot file
// gives them, and its paths in their original ring order.
struct Layer {
    LayerRing ring;
    std::vector<Path*> paths;

    // `grid` > 0 puts every corner on integers 0 to grid instead, which makes ties abound.
    explicit Layer(int64_t count, int grid = 0) {
        std::mt19937 random(1);
        std::uniform_real_distribution<double> uniform(0, 100000);
        std::uniform_real_distribution<double> uniformStep(-20, 20);
        std::uniform_int_distribution<int> onGrid(0, grid);
        auto position = [&](std::mt19937& r) { return grid > 0 ? onGrid(r) : uniform(r); };
        auto step = [&](std::mt19937& r) {
            return grid > 0 ? onGrid(r) - grid / 2 : uniformStep(r);
        };
        auto* layer = new PenLayer;
        layer->pen = 1;
        ring.reset(layer);
        for (int64_t i = 0; i < count; ++i) {
            const double x = position(random);
            const double y = position(random);
            Path* path = makePath(x, y, x + step(random), y + step(random));
            extendPath(*path, x + step(random), y + step(random));
            ringAppend(layer->paths, path);
            paths.push_back(path);
        }
    }

    // Puts the paths back into their original order for the next run.
    void restore() {
        Path* head = nullptr;
        for (Path* path : paths) {
            path->prev = path->next = path;
            ringAppend(head, path);
        }
        ring.head()->paths = head;
    }
};

void orderIndexed(benchmark::State& state) {
    Layer layer(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        layer.restore();
        state.ResumeTiming();
        orderPathsByProximity(layer.ring.head());
        benchmark::DoNotOptimize(layer.ring.head()->paths);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void orderIndexedOnGrid(benchmark::State& state) {
    Layer layer(state.range(0), 16);
    for (auto _ : state) {
        state.PauseTiming();
        layer.restore();
        state.ResumeTiming();
        orderPathsByProximity(layer.ring.head());
        benchmark::DoNotOptimize(layer.ring.head()->paths);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void orderByScan(benchmark::State& state) {
    Layer layer(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        layer.restore();
        state.ResumeTiming();
        proximity::orderPathsByScan(layer.ring.head());
        benchmark::DoNotOptimize(layer.ring.head()->paths);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(orderIndexed)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(orderIndexedOnGrid)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(orderByScan)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
