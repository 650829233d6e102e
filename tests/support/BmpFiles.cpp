// Building BMP files byte by byte for tests.
#include "BmpFiles.h"

#include <algorithm>

namespace brenvox::test {

namespace {

void put(std::string& bytes, std::size_t offset, uint64_t value, int size) {
    if (bytes.size() < offset + std::size_t(size))
        bytes.resize(offset + std::size_t(size), '\0');
    for (int i = 0; i < size; ++i)
        bytes[offset + std::size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

} // namespace

std::string makeBmp(const BmpFields& fields) {
    const std::size_t headerEnd = 14 + std::max<std::size_t>(fields.headerSize, 40);
    std::string bytes(headerEnd, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(bytes, 14, fields.headerSize, 4);
    put(bytes, 18, uint32_t(fields.width), 4);
    put(bytes, 22, uint32_t(fields.height), 4);
    put(bytes, 26, 1, 2);
    put(bytes, 28, fields.bitsPerPixel, 2);
    put(bytes, 30, fields.compression, 4);
    put(bytes, 38, uint32_t(fields.xPelsPerMeter), 4);
    put(bytes, 42, uint32_t(fields.yPelsPerMeter), 4);
    put(bytes, 46, fields.palette.size(), 4);
    for (std::size_t i = 0; i < fields.masks.size(); ++i)
        put(bytes, 54 + 4 * i, fields.masks[i], 4);
    bytes.resize(std::max(bytes.size(), headerEnd));
    for (const PaletteEntry& entry : fields.palette)
        bytes.append(reinterpret_cast<const char*>(entry.data()), entry.size());
    const uint32_t offset = fields.pixelOffset.value_or(uint32_t(bytes.size()));
    // A gap before the pixels is filled; an offset far beyond is a lie the file keeps.
    if (offset <= bytes.size() + 65536)
        bytes.resize(std::max<std::size_t>(bytes.size(), offset), '\0');
    put(bytes, 10, offset, 4);
    const std::size_t rowLength =
        (std::size_t(std::max(fields.width, 0)) * fields.bitsPerPixel + 31) / 32 * 4;
    // Rows are padded to the width the header claims, unless that width is one of the lies the
    // refusal tests tell (gigabytes a row): then the rows stay as given.
    constexpr std::size_t maxPaddedRow = std::size_t(1) << 20;
    for (const std::vector<uint8_t>& row : fields.rows) {
        std::string padded(row.begin(), row.end());
        if (rowLength <= maxPaddedRow)
            padded.resize(std::max(rowLength, row.size()), '\0');
        bytes += padded;
    }
    put(bytes, 2, fields.fileSizeField.value_or(uint32_t(bytes.size())), 4);
    return bytes + fields.appendix;
}

} // namespace brenvox::test
