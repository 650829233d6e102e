// Reading generated DST and DSB designs of many stitches, with their normalisation.
#include "formats/StitchReader.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Both generators share this block: spaces pad the text to 512 bytes, so the first stitch record
// starts at offset 512.
std::vector<uint8_t> header() {
    std::string text = "LA:bench            \rCO: 99\r";
    text.resize(512, ' ');
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Zigzag satin stitches in blocks of 1000, a jump after every 100 and a colour change after
// every block.
std::vector<uint8_t> dstDesign(int64_t stitches) {
    std::vector<uint8_t> file = header();
    for (int64_t i = 0; i < stitches; ++i) {
        const bool up = i % 2 == 0;
        uint8_t b2 = 0x03;
        // The colour change has to be tested first, since index 999 also ends a hundred: a block
        // gets jumps at 99, 199 up to 899 and one colour change at 999.
        if (i % 1000 == 999)
            b2 |= 0xC0;
        else if (i % 100 == 99)
            b2 |= 0x80;
        file.insert(file.end(), {uint8_t(0x01 | (up ? 0x20 : 0x10)), 0x00, b2}); // x+1, y+-9
    }
    file.insert(file.end(), {0x00, 0x00, 0xF3});
    return file;
}

// The same pattern as dstDesign, also three bytes a record, but the command byte comes first, its
// 0x40 bit flips the vertical direction, and the distances 9 and 1 follow as plain bytes.
std::vector<uint8_t> dsbDesign(int64_t stitches) {
    std::vector<uint8_t> file = header();
    for (int64_t i = 0; i < stitches; ++i) {
        const bool up = i % 2 == 0;
        uint8_t command = 0x0;
        if (i % 1000 == 999)
            command = 0x9;
        else if (i % 100 == 99)
            command = 0x1;
        file.insert(file.end(), {uint8_t((up ? 0x80 : 0xC0) | command), 9, 1});
    }
    file.insert(file.end(), {0xF8, 0x00, 0x00});
    return file;
}

void readDst(benchmark::State& state) {
    const std::vector<uint8_t> file = dstDesign(state.range(0));
    const brenvox::StitchReader reader;
    for (auto _ : state) {
        // A fresh ring each time keeps designs from piling up across iterations; its destruction
        // is timed too.
        brenvox::LayerRing layers;
        benchmark::DoNotOptimize(reader.readDst(file, layers));
        // Works on the layers just read, so it must follow readDst.
        benchmark::DoNotOptimize(reader.normaliseStitches(layers.head()));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(readDst)->Arg(10000)->Arg(1000000);

void readDsb(benchmark::State& state) {
    const std::vector<uint8_t> file = dsbDesign(state.range(0));
    const brenvox::StitchReader reader;
    for (auto _ : state) {
        brenvox::LayerRing layers;
        benchmark::DoNotOptimize(reader.readDsb(file, layers));
        benchmark::DoNotOptimize(reader.normaliseStitches(layers.head()));
    }
    // Counts stitches, so the rates of the two sizes compare directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(readDsb)->Arg(10000)->Arg(1000000);

} // namespace

BENCHMARK_MAIN();
