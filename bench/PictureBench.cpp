// Reading and converting a generated 10000 x 10000 true-colour picture, and filling a layer of
// 100000 closed paths into a raster of the same size.
//
// Each benchmark reports the peak memory the operation added (from the process's resident-set
// high-water mark, reset before the run).
#include "formats/Picture.h"
#include "model/Geometry.h"
#include "model/Ring.h"
#include "model/RingOps.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace brenvox;

constexpr int32_t side = 10000;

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
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    return statusKiB("VmRSS:");
}

void reportPeak(benchmark::State& state, long baselineKiB) {
    state.counters["peakMiB"] = double(statusKiB("VmHWM:") - baselineKiB) / 1024.0;
}

void put32(char* at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = char((value >> (8 * i)) & 0xFF);
}

// The picture file, written once row by row so that generating it adds no peak of its own:
// a smooth colour gradient with a pattern, so that both threshold sides occur.
const std::string& pictureFile() {
    static std::optional<std::string> path;
    if (path)
        return *path;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("brenvox-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    path = (dir / "picture24.bmp").string();
    const uint32_t rowLength = uint32_t(pictureRowLength(side, 24));
    const uint32_t dataSize = rowLength * uint32_t(side);
    char header[54] = {'B', 'M'};
    put32(header + 2, 54 + dataSize);
    put32(header + 10, 54);
    put32(header + 14, 40);
    put32(header + 18, side);
    put32(header + 22, side);
    header[26] = 1;
    header[28] = 24;
    put32(header + 38, 11811);
    put32(header + 42, 11811);
    std::ofstream out(*path, std::ios::binary);
    out.write(header, sizeof header);
    std::vector<char> row(rowLength, 0);
    for (int32_t y = 0; y < side; ++y) {
        for (int32_t x = 0; x < side; ++x) {
            char* pixel = row.data() + 3 * x;
            pixel[0] = char((x + y) & 0xFF);
            pixel[1] = char((x * 7) >> 8);
            pixel[2] = char((y * 13) >> 8);
        }
        out.write(row.data(), rowLength);
    }
    if (!out)
        std::abort();
    std::atexit([] { std::filesystem::remove_all(std::filesystem::path(*path).parent_path()); });
    return *path;
}

void BM_ReadBmp24(benchmark::State& state) {
    const std::string& path = pictureFile();
    const long baseline = resetPeakKiB();
    for (auto _ : state) {
        Picture picture;
        PictureBuffers buffers;
        if (!readBmp(path, picture, buffers))
            state.SkipWithError("not read");
        benchmark::DoNotOptimize(buffers.pixels.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(std::filesystem::file_size(path)));
    reportPeak(state, baseline);
}

void BM_ReadAndConvertBmp24(benchmark::State& state) {
    const std::string& path = pictureFile();
    const long baseline = resetPeakKiB();
    for (auto _ : state) {
        Picture picture;
        PictureBuffers buffers;
        if (!readBmp(path, picture, buffers))
            state.SkipWithError("not read");
        Picture converted;
        std::vector<uint8_t> pixels;
        if (!toBlackAndWhite(picture, buffers.palette, buffers.pixels, converted, pixels))
            state.SkipWithError("not converted");
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(side) * side);
    reportPeak(state, baseline);
}

// A layer of closed twelve-cornered stars, 5 to 60 pixels in radius, scattered over the raster.
LayerRing scatteredStars(int count) {
    std::mt19937 random(42);
    std::uniform_real_distribution<double> centre(0, side);
    std::uniform_real_distribution<double> radius(5, 60);
    auto* layer = new PenLayer;
    layer->pen = 1;
    for (int i = 0; i < count; ++i) {
        const double cx = centre(random);
        const double cy = centre(random);
        const double r = radius(random);
        constexpr int corners = 12;
        auto corner = [&](int k) {
            const double angle = 2 * M_PI * k / corners;
            const double reach = k % 2 == 0 ? r : r * 0.5;
            return std::pair(cx + reach * std::cos(angle), cy + reach * std::sin(angle));
        };
        const auto [x0, y0] = corner(0);
        const auto [x1, y1] = corner(1);
        Path* path = makePath(x0, y0, x1, y1);
        for (int k = 2; k < corners; ++k) {
            const auto [x, y] = corner(k);
            extendPath(*path, x, y);
        }
        extendPath(*path, x0, y0);
        ringAppend(layer->paths, path);
    }
    return LayerRing(layer);
}

void BM_FillClosedPaths(benchmark::State& state) {
    const int count = int(state.range(0));
    const LayerRing drawing = scatteredStars(count);
    const RasterFormat raster{side, side, 8};
    std::vector<uint8_t> pixels(std::size_t(raster.rowLength()) * side, 255);
    const long baseline = resetPeakKiB();
    for (auto _ : state) {
        state.PauseTiming();
        std::memset(pixels.data(), 255, pixels.size());
        state.ResumeTiming();
        fillClosedPaths(0, 0, *drawing.head(), raster, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
    reportPeak(state, baseline);
}

} // namespace

BENCHMARK(BM_ReadBmp24)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadAndConvertBmp24)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FillClosedPaths)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
