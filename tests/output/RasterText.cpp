// Rasters from rows of text, for tests.
#include "RasterText.h"

#include <stdexcept>

namespace brenvox::test {

// The first row sets the width. An empty list is given width 0 without calling front(), which is
// undefined on an empty vector, and then throws because makeRaster does not return Done.
Raster rasterFromValues(const std::vector<std::vector<int>>& rows, int32_t pelsPerMetre) {
    Raster raster;
    const int64_t height = int64_t(rows.size());
    const int64_t width = rows.empty() ? 0 : int64_t(rows.front().size());
    if (makeRaster(width, height, pelsPerMetre, pelsPerMetre, 0, raster) != RasterStatus::Done)
        throw std::invalid_argument("raster fixture without pixels");
    for (int64_t y = 0; y < height; ++y) {
        // Checked before the row is read, since the loop below indexes it up to the first row's
        // width.
        if (int64_t(rows[y].size()) != width)
            throw std::invalid_argument("raster fixture rows of unequal length");
        // Stored rows run from the bottom: of 3 rows, text row 0 goes to stored row 2. The cast
        // keeps the low 8 bits, so 256 would become 0.
        for (int64_t x = 0; x < width; ++x)
            raster.at(x, height - 1 - y) = static_cast<uint8_t>(rows[y][x]);
    }
    return raster;
}

// Translates characters to values and leaves the size checks and the flip to rasterFromValues.
Raster rasterFromRows(const std::vector<std::string>& rows, int32_t pelsPerMetre) {
    std::vector<std::vector<int>> values;
    for (const std::string& row : rows) {
        std::vector<int> line;
        for (char c : row) {
            switch (c) {
            case '.':
                line.push_back(0);
                break;
            case '#':
                line.push_back(255);
                break;
            case 'o':
                line.push_back(1);
                break;
            default:
                throw std::invalid_argument("raster fixture character");
            }
        }
        values.push_back(std::move(line));
    }
    return rasterFromValues(values, pelsPerMetre);
}

// Reads width values per row, so padding bytes never appear.
std::vector<std::vector<int>> valuesOf(const Raster& raster) {
    std::vector<std::vector<int>> rows;
    for (int y = 0; y < raster.header.height; ++y) {
        std::vector<int> line;
        for (int x = 0; x < raster.header.width; ++x)
            line.push_back(valueAt(raster, x, y));
        rows.push_back(std::move(line));
    }
    return rows;
}

// Not a full inverse of rasterFromRows: an 'o' is stored as 1 and comes back as '+'.
std::vector<std::string> rowsOf(const Raster& raster) {
    std::vector<std::string> rows;
    for (const std::vector<int>& values : valuesOf(raster)) {
        std::string line;
        for (int v : values)
            line += v == 0 ? '.' : v == 255 ? '#' : '+';
        rows.push_back(line);
    }
    return rows;
}

// The same flip as in rasterFromValues, so y must lie in 0 to height - 1.
int valueAt(const Raster& raster, int x, int y) {
    return raster.at(x, raster.header.height - 1 - y);
}

} // namespace brenvox::test
