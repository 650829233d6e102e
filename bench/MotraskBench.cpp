// The driver library's work on generated jobs: taking the rings, ordering paths nearest first,
// writing the .out G-code (against plain integer formatting of the same positions) and reading
// it back.
#include "GcodeFile.h"
#include "JobPlan.h"

#include "machine/RingRecords.h"
#include "model/Ring.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

namespace {

// One outline layer of `paths` closed squares of 4 stretches at random places in 1000 x 1000 mm.
brenvox::LayerRing squares(int paths) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(0.0, 1000.0);
    auto* layer = new brenvox::PenLayer;
    layer->outputKind = MOTRASK_KIND_OUTLINE;
    for (int i = 0; i < paths; ++i) {
        auto* path = new brenvox::Path;
        const double x = place(random), y = place(random);
        const double corners[5][2] = {{x, y}, {x + 2, y}, {x + 2, y + 2}, {x, y + 2}, {x, y}};
        for (int c = 0; c < 4; ++c) {
            auto* stretch = new brenvox::PathPoint;
            stretch->start.x = corners[c][0];
            stretch->start.y = corners[c][1];
            stretch->end.x = corners[c + 1][0];
            stretch->end.y = corners[c + 1][1];
            brenvox::ringAppend(path->points, stretch);
        }
        path->closed = 1;
        brenvox::ringAppend(layer->paths, path);
    }
    return brenvox::LayerRing(layer);
}

motrask::MachinePlan plan(brenvox::PenLayer* layers, int shortestPath) {
    OutputJob job;
    std::memset(&job, 0, sizeof job);
    job.layers = brenvox::driverLayers(layers);
    DriverControl control;
    std::memset(&control, 0, sizeof control);
    control.dataCoordinatePosition = 1;
    control.shortestPath = shortestPath;
    motrask::MachinePlan result;
    motrask::planJob(job, control, motrask::Configuration{}, result);
    return result;
}

void BM_PlanJob(benchmark::State& state) {
    brenvox::LayerRing ring = squares(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(plan(ring.head(), 0).steps.size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlanJob)->Arg(1000)->Arg(100000);

// Nearest first, through the grid of path starts.
void BM_PlanJobShortestPath(benchmark::State& state) {
    brenvox::LayerRing ring = squares(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(plan(ring.head(), 1).steps.size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlanJobShortestPath)->Arg(1000)->Arg(100000);

void BM_WriteAndReadGcode(benchmark::State& state) {
    brenvox::LayerRing ring = squares(static_cast<int>(state.range(0)));
    const motrask::MachinePlan written = plan(ring.head(), 0);
    char folder[] = "/tmp/motrask-bench-XXXXXX";
    if (!mkdtemp(folder))
        return;
    const std::string path = std::string(folder) + "/bench.out";
    std::size_t bytes = 0;
    for (auto _ : state) {
        motrask::GcodeWriter writer(path, motrask::Configuration{});
        std::atomic<bool> stop{false};
        motrask::runPlan(written, writer, stop, [](int64_t) {});
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        const std::string gcode = text.str();
        bytes = gcode.size();
        motrask::MachinePlan read;
        motrask::readGcode({reinterpret_cast<const uint8_t*>(gcode.data()), gcode.size()},
                           motrask::Configuration{}, read);
        benchmark::DoNotOptimize(read.steps.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    unlink(path.c_str());
    rmdir(folder);
}
BENCHMARK(BM_WriteAndReadGcode)->Arg(1000)->Arg(100000);

// One sweep layer of `rows` scan lines of 100 segments each, grey levels ramping along a line.
motrask::MachinePlan sweepPlan(int rows) {
    auto* layer = new brenvox::PenLayer;
    layer->outputKind = MOTRASK_KIND_SWEEP;
    layer->maxDepth = 9000;
    layer->minDepth = 1000;
    auto* path = new brenvox::Path;
    for (int row = 0; row < rows; ++row) {
        for (int segment = 0; segment < 100; ++segment) {
            auto* stretch = new brenvox::PathPoint;
            stretch->start.x = segment * 2.0;
            stretch->end.x = segment * 2.0 + 1.5;
            stretch->start.y = stretch->end.y = row * 0.1;
            stretch->startAttribute = static_cast<uint16_t>(1 + segment * 2);
            stretch->endAttribute = static_cast<uint16_t>(1 + segment * 2);
            brenvox::ringAppend(path->points, stretch);
        }
    }
    brenvox::ringAppend(layer->paths, path);
    brenvox::LayerRing ring(layer);
    return plan(ring.head(), 0);
}

// The processor time of the process so far, in seconds.
double processSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The limit a G-code writer is held to: the plan's positions as whole micrometres, "x y" a line,
// formatted with to_chars into a buffer of 1 MiB and written to `path`. Returns the processor
// seconds of the fastest of five runs.
double integerFormattingSeconds(const motrask::MachinePlan& plan, const std::string& path) {
    double fastest = 1e9;
    std::vector<char> buffer(std::size_t{1} << 20);
    for (int run = 0; run < 5; ++run) {
        const double start = processSeconds();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        std::size_t used = 0;
        for (const motrask::PlanStep& step : plan.steps) {
            if (used + 64 > buffer.size()) {
                benchmark::DoNotOptimize(::write(fd, buffer.data(), used));
                used = 0;
            }
            char* at = buffer.data() + used;
            at = std::to_chars(at, at + 24, std::llround(step.x * 1000.0)).ptr;
            *at++ = ' ';
            at = std::to_chars(at, at + 24, std::llround(step.y * 1000.0)).ptr;
            *at++ = '\n';
            used = std::size_t(at - buffer.data());
        }
        benchmark::DoNotOptimize(::write(fd, buffer.data(), used));
        ::close(fd);
        fastest = std::min(fastest, processSeconds() - start);
    }
    return fastest;
}

// Writing only: MB/s of G-code, the bytes each step of the plan takes, and the processor time
// against formatting the same positions as plain integers (timesIntegerFormatting).
void writeGcode(benchmark::State& state, const motrask::MachinePlan& written) {
    char folder[] = "/tmp/motrask-bench-XXXXXX";
    if (!mkdtemp(folder))
        return;
    const std::string path = std::string(folder) + "/bench.out";
    std::size_t bytes = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const double start = processSeconds();
        motrask::GcodeWriter writer(path, motrask::Configuration{});
        std::atomic<bool> stop{false};
        motrask::runPlan(written, writer, stop, [](int64_t) {});
        seconds += processSeconds() - start;
        state.PauseTiming();
        std::ifstream file(path, std::ios::binary | std::ios::ate);
        bytes = static_cast<std::size_t>(file.tellg());
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["bytesPerMove"] =
        static_cast<double>(bytes) /
        static_cast<double>(std::max<std::size_t>(written.steps.size(), 1));
    const std::string limitPath = std::string(folder) + "/limit.txt";
    state.counters["timesIntegerFormatting"] =
        seconds / double(state.iterations()) / integerFormattingSeconds(written, limitPath);
    unlink(limitPath.c_str());
    unlink(path.c_str());
    rmdir(folder);
}

void BM_WriteGcodeOutlines(benchmark::State& state) {
    brenvox::LayerRing ring = squares(static_cast<int>(state.range(0)));
    writeGcode(state, plan(ring.head(), 0));
}
BENCHMARK(BM_WriteGcodeOutlines)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_WriteGcodeSweep(benchmark::State& state) {
    writeGcode(state, sweepPlan(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_WriteGcodeSweep)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
