// What every program start costs: the language file scan and the start-up steps once the files
// exist, and the scan of a generated file far longer than a real one.
#include "params/Startup.h"
#include "texts/LanguageFile.h"
#include "texts/TextTable.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace brenvox;

// A complete language file.
void BM_LoadCompleteLanguageFile(benchmark::State& state) {
    TextTable source;
    source.fillBuiltIn();
    const QByteArray bytes = languageFileBytes(source);
    for (auto _ : state) {
        TextTable table;
        loadLanguageBytes(table, bytes);
        benchmark::DoNotOptimize(table);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_LoadCompleteLanguageFile);

// Many segments of many entries: the scan stays linear in the file's length.
void BM_LoadLongLanguageFile(benchmark::State& state) {
    QByteArray bytes;
    for (int segment = 0; segment < state.range(0); ++segment) {
        bytes += "segment" + QByteArray::number(segment % 25) + ";\n";
        for (int entry = 0; entry < 300; ++entry)
            bytes += "No" + QByteArray::number(entry % 65) + ";[some text of an entry];\n";
    }
    for (auto _ : state) {
        TextTable table;
        loadLanguageBytes(table, bytes);
        benchmark::DoNotOptimize(table);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_LoadLongLanguageFile)->Arg(10)->Arg(100)->Arg(1000);

// A start in a program directory where every file already exists: reads only.
void BM_RepeatedStartup(benchmark::State& state) {
    std::string home = (std::filesystem::temp_directory_path() / "brenvox-bench-XXXXXX").string();
    if (!mkdtemp(home.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    setenv("BRENVOX_HOME", home.c_str(), 1);
    runStartup();
    for (auto _ : state)
        benchmark::DoNotOptimize(runStartup());
    std::filesystem::remove_all(home);
}
BENCHMARK(BM_RepeatedStartup)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
