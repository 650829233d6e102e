// The two halves of the picture sweep comparison (scripts/sweep-vs-memcpy.sh), as a plain
// program:
//   sweep_limit picture OUT.carve [SIDE]   writes a bitmap document of a SIDE x SIDE
//       black-and-white picture (12000 by default) at 300 dots per inch whose whole picture is
//       swept at its own resolution: discs of black on white, up to 16 black runs a row;
//   sweep_limit memcpy BYTES                       copies BYTES into memory not touched before
//       (what the pixels of such a picture take) and prints the seconds the copy took.
#include "document/CarveFile.h"
#include "formats/Picture.h"
#include "params/EngraveParamTable.h"
#include "params/WorkMode.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace brenvox;

constexpr int32_t pelsPerMetre300Dpi = 11811; // 300 dots per inch

int writePicture(const char* path, int32_t side, int32_t depth) {
    if (depth != 8 && depth != 24)
        return 2;
    Picture picture;
    picture.fileName = path;
    picture.width = side;
    picture.height = side;
    picture.bitsPerPixel = depth;
    picture.rowLength = static_cast<int32_t>(pictureRowLength(side, depth));
    picture.pixelDataSize = picture.rowLength * side;
    picture.colours = depth == 8 ? 256 : 0;
    picture.fileSize = int64_t(picture.pixelDataSize) + picture.colours * 4 + 54;
    picture.xPelsPerMeter = pelsPerMetre300Dpi;
    picture.yPelsPerMeter = pelsPerMetre300Dpi;
    // Discs of radius 250 on a grid of 750 pixels.
    const std::size_t bytesPerPixel = std::size_t(depth / 8);
    std::vector<uint8_t> pixels(std::size_t(picture.pixelDataSize), 255);
    for (int32_t row = 0; row < side; ++row) {
        uint8_t* line = pixels.data() + std::size_t(row) * std::size_t(picture.rowLength);
        const int32_t dy = row % 750 - 375;
        for (int32_t x = 0; x < side; ++x) {
            const int32_t dx = x % 750 - 375;
            if (dx * dx + dy * dy <= 250 * 250)
                std::memset(line + std::size_t(x) * bytesPerPixel, 0, bytesPerPixel);
        }
    }
    std::vector<uint8_t> bytes = encodeBmp(picture, pixels, greyPalette());
    if (bytes.empty())
        return 1;
    pixels = {};
    // The whole picture swept where it is black, every row (300 lines per inch), both ways.
    auto table = std::make_unique<EngraveParamTable>();
    EngraveParamRecord& whole = (*table)[0];
    whole.workMode = intaglioMode;
    whole.sweepDirection = 1;
    whole.scanPrecision = 300;
    whole.sweepSpeed = 100.0f;
    whole.customSpeed = 100.0f;
    whole.maxDepth = 100;
    whole.useCount = 1;
    const std::vector<uint8_t> appendix = bitmapAppendix(*table, BitmapAreas{});
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.write(reinterpret_cast<const char*>(appendix.data()), std::streamsize(appendix.size()));
    return out ? 0 : 1;
}

int timeCopy(std::size_t bytes) {
    std::vector<uint8_t> source(bytes);
    for (std::size_t i = 0; i < bytes; ++i)
        source[i] = uint8_t(i * 131);
    // Fresh pages for the copy: their first touch is part of what a copy into new memory costs.
    std::unique_ptr<uint8_t[]> target(new uint8_t[bytes]);
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(target.get(), source.data(), bytes);
    const auto end = std::chrono::steady_clock::now();
    // Keeps the copy from being optimised away.
    volatile uint8_t sink = target[bytes / 2];
    (void)sink;
    std::printf("%.4f\n", std::chrono::duration<double>(end - start).count());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "picture") == 0)
        return writePicture(argv[2], argc >= 4 ? std::atoi(argv[3]) : 12000,
                            argc >= 5 ? std::atoi(argv[4]) : 8);
    if (argc == 3 && std::strcmp(argv[1], "memcpy") == 0)
        return timeCopy(std::size_t(std::strtoull(argv[2], nullptr, 10)));
    std::fprintf(stderr, "usage: %s picture OUT.carve [SIDE [DEPTH]] | memcpy BYTES\n", argv[0]);
    return 2;
}
