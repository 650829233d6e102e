// Building BMP files byte by byte for tests, including malformed ones.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brenvox::test {

using PaletteEntry = std::array<uint8_t, 4>; // blue, green, red, zero

struct BmpFields {
    int32_t width = 2;
    int32_t height = 2; // negative: top-down rows
    uint16_t bitsPerPixel = 8;
    uint32_t compression = 0;
    uint32_t headerSize = 40;
    int32_t xPelsPerMeter = 2835;
    int32_t yPelsPerMeter = 2835;
    // Bit-field masks (red, green, blue) at offset 54: after a 40-byte header, inside a larger one.
    std::vector<uint32_t> masks;
    std::vector<PaletteEntry> palette;
    // The rows in file order; each is padded with zeros to the row length (up to 64 KiB).
    std::vector<std::vector<uint8_t>> rows;
    std::optional<uint32_t> fileSizeField; // default: the true size without the appendix
    std::optional<uint32_t> pixelOffset;   // default: right after header, masks and palette
    std::string appendix;                  // bytes after the picture
};

std::string makeBmp(const BmpFields& fields);

} // namespace brenvox::test
