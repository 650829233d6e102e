// Reading and opening generated plot files of 10k to 1M stretches in three shapes, and the
// opening of the 100,000-path file of scripts/open-vs-hp2xx.sh next to a plain strtod scan of
// the same bytes.
//
// Each benchmark reports stretches per second and the peak memory the operation added, per
// million stretches (from the process's resident-set high-water mark, reset before the run).
// `bench_plot --generate SHAPE STRETCHES FILE` writes one of the files for outside comparisons.
#include "document/DrawingOpening.h"
#include "formats/PlotReader.h"
#include "model/Ring.h"
#include "platform/MessageService.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>

namespace {

using namespace brenvox;

enum class Shape { ShortPaths = 0, CurvyPaths = 1, MixedPens = 2, ComparisonPaths = 3 };

void appendInt(std::string& text, long value) {
    char buffer[24];
    const int length = std::snprintf(buffer, sizeof buffer, "%ld", value);
    text.append(buffer, static_cast<std::size_t>(length));
}

void appendPoint(std::string& text, long x, long y) {
    appendInt(text, x);
    text += ',';
    appendInt(text, y);
}

// Small squares of four stretches on a grid, one pen, each its own pen-up move.
std::string shortPaths(long stretches) {
    std::string text = "IN;SP1;";
    const long paths = stretches / 4;
    const long columns = std::max(1L, static_cast<long>(std::sqrt(static_cast<double>(paths))));
    for (long i = 0; i < paths; ++i) {
        const long x = (i % columns) * 100;
        const long y = (i / columns) * 100;
        text += "PU";
        appendPoint(text, x, y);
        text += ";PD";
        appendPoint(text, x + 60, y);
        text += ',';
        appendPoint(text, x + 60, y + 60);
        text += ',';
        appendPoint(text, x, y + 60);
        text += ',';
        appendPoint(text, x, y);
        text += ';';
    }
    return text + "SP0;";
}

// Eight long spirals of short, gently turning stretches, the kind smoothing works on.
std::string curvyPaths(long stretches) {
    std::string text = "IN;SP1;";
    const long perPath = std::max(1L, stretches / 8);
    for (long path = 0; path < 8; ++path) {
        const double centreX = 40000.0 * static_cast<double>(path % 4);
        const double centreY = 40000.0 * static_cast<double>(path / 4);
        for (long i = 0; i <= perPath; ++i) {
            const double turn = static_cast<double>(i) * 0.02;
            const double radius = 500.0 + 15000.0 * static_cast<double>(i) / perPath;
            text += i == 0 ? "PU" : (i == 1 ? ";PD" : ",");
            appendPoint(text, std::lround(centreX + radius * std::cos(turn)),
                        std::lround(centreY + radius * std::sin(turn)));
        }
        text += ';';
    }
    return text + "SP0;";
}

// A path from (x, y) of `count` random steps below 100 units: "PUx,y;PD...;".
void appendRandomWalk(std::string& text, std::mt19937& random, long x, long y, long count) {
    text += "PU";
    appendPoint(text, x, y);
    text += ";PD";
    for (long s = 0; s < count; ++s) {
        x += static_cast<long>(random() % 200) - 100;
        y += static_cast<long>(random() % 200) - 100;
        if (s > 0)
            text += ',';
        appendPoint(text, x, y);
    }
    text += ';';
}

// Paths of 1 to 12 stretches scattered over eight pens, the pen changing often.
std::string mixedPens(long stretches) {
    std::string text = "IN;";
    std::mt19937 random(11);
    long written = 0;
    while (written < stretches) {
        text += "SP";
        appendInt(text, 1 + static_cast<long>(random() % 8));
        text += ';';
        for (int k = 0; k < 4 && written < stretches; ++k) {
            const long count = 1 + static_cast<long>(random() % 12);
            const long x = static_cast<long>(random() % 100000);
            const long y = static_cast<long>(random() % 100000);
            appendRandomWalk(text, random, x, y, count);
            written += count;
        }
    }
    return text + "SP0;";
}

// What scripts/open-vs-hp2xx.sh opens: paths of 11 and 12 stretches in turn, each a random walk
// of steps below 100 units from a random start on a 15000-unit square, a quarter of them in
// each of four pens, eight paths to a line. 1,150,000 stretches give its 100,000 paths.
std::string comparisonPaths(long stretches) {
    std::string text = "IN;";
    std::mt19937 random(7);
    const long paths = stretches * 2 / 23;
    const long perPen = std::max(1L, paths / 4);
    for (long p = 0; p < paths; ++p) {
        if (p % perPen == 0 && p / perPen < 4) {
            text += "SP";
            appendInt(text, p / perPen + 1);
            text += ';';
        }
        const long x = static_cast<long>(random() % 15000);
        const long y = static_cast<long>(random() % 15000);
        appendRandomWalk(text, random, x, y, 11 + p % 2);
        if (p % 8 == 7)
            text += '\n';
    }
    return text + "PU;SP0;\n";
}

std::string generate(Shape shape, long stretches) {
    switch (shape) {
    case Shape::ShortPaths:
        return shortPaths(stretches);
    case Shape::CurvyPaths:
        return curvyPaths(stretches);
    case Shape::MixedPens:
        return mixedPens(stretches);
    case Shape::ComparisonPaths:
        return comparisonPaths(stretches);
    }
    return {};
}

bool writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(out);
}

// The generated file of a shape and size, written once per process into a temporary folder.
const std::string& benchFile(Shape shape, long stretches) {
    static std::map<std::pair<int, long>, std::string> files;
    // Never destroyed, so that the exit handler that removes the folder can still name it.
    static const std::filesystem::path* dir = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brenvox-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        auto* made = new std::filesystem::path(pattern);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(*dir, ignored);
        });
        return made;
    }();
    auto [it, inserted] = files.try_emplace({static_cast<int>(shape), stretches});
    if (inserted) {
        it->second = (*dir / ("shape" + std::to_string(static_cast<int>(shape)) + "-" +
                              std::to_string(stretches) + ".plt"))
                         .string();
        if (!writeText(it->second, generate(shape, stretches)))
            std::abort();
    }
    return it->second;
}

long statusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0)
            return std::atol(line.c_str() + length);
    }
    return -1;
}

// Resets the high-water mark of the resident set to the current size; returns that size.
long resetPeakKiB() {
    // Memory freed by earlier runs would otherwise stay resident and hide this run's peak.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusKiB("VmRSS:");
}

void reportCounters(benchmark::State& state, long stretches, long baselineKiB) {
    state.SetItemsProcessed(state.iterations() * stretches);
    const double peakMiB = static_cast<double>(statusKiB("VmHWM:") - baselineKiB) / 1024.0;
    state.counters["peakMiB"] = peakMiB;
    state.counters["peakMiBPerMillion"] = peakMiB * 1e6 / static_cast<double>(stretches);
    state.counters["fileMiB"] = static_cast<double>(std::filesystem::file_size(
                                    benchFile(Shape(state.range(0)), stretches))) /
                                (1024.0 * 1024.0);
}

void BM_ReadPlotFile(benchmark::State& state) {
    const long stretches = state.range(1);
    const std::string& path = benchFile(Shape(state.range(0)), stretches);
    const long baseline = resetPeakKiB();
    for (auto _ : state) {
        const LayerRing ring = PlotReader().readPlotFile(path);
        if (ring.empty())
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(ring.head());
    }
    reportCounters(state, stretches, baseline);
}

void BM_OpenPlotFile(benchmark::State& state) {
    const long stretches = state.range(1);
    const std::string& path = benchFile(Shape(state.range(0)), stretches);
    OpeningOptions options;
    options.askPlotResolution = [] { return std::optional<int>(1016); };
    platform::RecordingMessageService messages;
    const long baseline = resetPeakKiB();
    for (auto _ : state) {
        DrawingOpening opening;
        if (!openDrawingFile(path, options, opening))
            state.SkipWithError("not opened");
        benchmark::DoNotOptimize(opening.layers.head());
    }
    reportCounters(state, stretches, baseline);
}

// The floor any reading of plot text stands on: the file read whole, then every number in it
// converted with strtod (a digit or a sign starts one, any other byte is skipped). Returns the
// sum of the numbers, so that no conversion can be left out.
double strtodScan(const std::string& path) {
    std::string text(std::filesystem::file_size(path), '\0');
    std::ifstream(path, std::ios::binary)
        .read(text.data(), static_cast<std::streamsize>(text.size()));
    double sum = 0.0;
    const char* p = text.c_str();
    const char* const end = p + text.size();
    while (p < end) {
        if ((*p >= '0' && *p <= '9') || *p == '-') {
            char* after = nullptr;
            sum += std::strtod(p, &after);
            p = after > p ? after : p + 1;
        } else {
            ++p;
        }
    }
    return sum;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The opening (reading, clean-up, pen parameters; not freeing the drawing afterwards, which is
// counted on its own) against
// the strtod scan of the same file, both timed in every iteration. The benchmark's time is the
// opening's; the counters give both in milliseconds and the opening's multiple of the scan.
void BM_OpenVersusStrtod(benchmark::State& state) {
    const long stretches = state.range(1);
    const std::string& path = benchFile(Shape(state.range(0)), stretches);
    OpeningOptions options;
    options.askPlotResolution = [] { return std::optional<int>(1016); };
    platform::RecordingMessageService messages;
    double scanSeconds = 0.0;
    double openSeconds = 0.0;
    double freeSeconds = 0.0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(strtodScan(path));
        scanSeconds += secondsSince(start);

        start = std::chrono::steady_clock::now();
        auto opening = std::make_unique<DrawingOpening>();
        if (!openDrawingFile(path, options, *opening))
            state.SkipWithError("not opened");
        benchmark::DoNotOptimize(opening->layers.head());
        const double seconds = secondsSince(start);
        openSeconds += seconds;
        state.SetIterationTime(seconds);

        start = std::chrono::steady_clock::now();
        opening.reset();
        // The allocator sorts the freed records into its bins later, at the next large
        // allocation, which would otherwise be the next scan's.
        malloc_trim(0);
        freeSeconds += secondsSince(start);
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * stretches);
    state.counters["strtodMs"] = 1000.0 * scanSeconds / iterations;
    state.counters["openMs"] = 1000.0 * openSeconds / iterations;
    state.counters["freeMs"] = 1000.0 * freeSeconds / iterations;
    state.counters["openPerStrtod"] = openSeconds / scanSeconds;
}

void shapesAndSizes(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"shape", "stretches"});
    for (const int shape : {0, 1, 2}) {
        for (const long stretches : {10'000L, 100'000L, 1'000'000L})
            bench->Args({shape, stretches});
    }
    bench->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ReadPlotFile)->Apply(shapesAndSizes);
BENCHMARK(BM_OpenPlotFile)->Apply(shapesAndSizes);
// 100000 small squares: the file the comparison with other converters uses.
BENCHMARK(BM_OpenPlotFile)
    ->ArgNames({"shape", "stretches"})
    ->Args({0, 400'000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenVersusStrtod)
    ->ArgNames({"shape", "stretches"})
    ->Args({3, 1'150'000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--generate") == 0) {
        const Shape shape = Shape(std::atoi(argv[2]));
        return writeText(argv[4], generate(shape, std::atol(argv[3]))) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
