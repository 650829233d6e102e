// Reading and converting a generated DXF drawing of about 10 MB: lines, arcs, bulged
// polylines and splines on a grid.
//
// `bench_dxf --generate FILE` writes the same file for outside comparisons.
#include "formats/DxfImporter.h"
#include "model/Ring.h"

#include "Plodrex.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

using namespace brenvox;

void pair(std::string& text, int code, double value) {
    char buffer[48];
    const int length = std::snprintf(buffer, sizeof buffer, "%d\n%.6f\n", code, value);
    text.append(buffer, static_cast<std::size_t>(length));
}

void pair(std::string& text, int code, const char* value) {
    text += std::to_string(code);
    text += '\n';
    text += value;
    text += '\n';
}

// Cells of a grid, each holding a line, an arc, a bulged polyline of six vertices and a cubic
// spline of six control points, until the text reaches `bytes`.
std::string generate(std::size_t bytes) {
    std::mt19937 random(1234);
    std::uniform_real_distribution<double> jitter(-2.0, 2.0);
    // Subclass markers as an R2000 writer puts them, so that other readers take the file too.
    std::string text = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1015\n9\n$INSUNITS\n70\n4\n"
                       "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    for (long cell = 0; text.size() < bytes; ++cell) {
        const double x = static_cast<double>(cell % 200) * 50.0;
        const double y = static_cast<double>(cell / 200) * 50.0;
        pair(text, 0, "LINE");
        pair(text, 100, "AcDbEntity");
        pair(text, 8, "0");
        pair(text, 62, "1");
        pair(text, 100, "AcDbLine");
        pair(text, 10, x);
        pair(text, 20, y);
        pair(text, 11, x + 40.0 + jitter(random));
        pair(text, 21, y + 40.0 + jitter(random));
        pair(text, 0, "ARC");
        pair(text, 100, "AcDbEntity");
        pair(text, 8, "0");
        pair(text, 62, "3");
        pair(text, 100, "AcDbCircle");
        pair(text, 10, x + 20.0);
        pair(text, 20, y + 20.0);
        pair(text, 40, 10.0 + jitter(random));
        pair(text, 100, "AcDbArc");
        pair(text, 50, 30.0);
        pair(text, 51, 300.0);
        pair(text, 0, "LWPOLYLINE");
        pair(text, 100, "AcDbEntity");
        pair(text, 8, "0");
        pair(text, 62, "5");
        pair(text, 100, "AcDbPolyline");
        pair(text, 90, "6");
        pair(text, 70, "1");
        for (int v = 0; v < 6; ++v) {
            pair(text, 10, x + 5.0 + v * 6.0);
            pair(text, 20, y + (v % 2 ? 30.0 : 35.0));
            pair(text, 42, v % 3 == 0 ? 0.4 : 0.0);
        }
        pair(text, 0, "SPLINE");
        pair(text, 100, "AcDbEntity");
        pair(text, 8, "0");
        pair(text, 62, "6");
        pair(text, 100, "AcDbSpline");
        pair(text, 70, "8");
        pair(text, 71, "3");
        pair(text, 72, "10");
        pair(text, 73, "6");
        for (double knot : {0.0, 0.0, 0.0, 0.0, 1.0, 2.0, 3.0, 3.0, 3.0, 3.0})
            pair(text, 40, knot);
        for (int v = 0; v < 6; ++v) {
            pair(text, 10, x + v * 8.0);
            pair(text, 20, y + 10.0 + jitter(random) * 3.0);
        }
    }
    text += "0\nENDSEC\n0\nEOF\n";
    return text;
}

const std::string& drawingFile() {
    static const std::string path = [] {
        const auto file = std::filesystem::temp_directory_path() / "bench_dxf_10mb.dxf";
        std::ofstream(file, std::ios::binary) << generate(10u << 20);
        return file.string();
    }();
    return path;
}

// The reader library alone: parse and build the entity tables.
void readOnly(benchmark::State& state) {
    const std::string& path = drawingFile();
    for (auto _ : state) {
        uint16_t status = 0;
        benchmark::DoNotOptimize(plodrexReadFile(path.c_str(), 0.0005, 0.0005, 0.0, &status));
        plodrexRelease();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(readOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the document's DXF branch does before its clean-up: read, convert into pen layers.
void readAndConvert(benchmark::State& state) {
    const std::string& path = drawingFile();
    std::size_t stretches = 0;
    for (auto _ : state) {
        DxfImporter importer;
        importer.open(path);
        LayerRing ring = importer.convert({DxfAnnotations::Take, DxfTexts::Take});
        stretches = 0;
        for (PenLayer& layer : ring.nodes()) {
            for (Path& path : ringOf(layer.paths))
                stretches += ringSize(path.points);
        }
    }
    state.counters["stretches"] = static_cast<double>(stretches);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(readAndConvert)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--generate") == 0) {
        std::ofstream(argv[2], std::ios::binary) << generate(10u << 20);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
