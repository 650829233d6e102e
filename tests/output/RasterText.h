// Writing small rasters as rows of text in tests, and reading them back.
#pragma once

#include "output/Raster.h"

#include <string>
#include <vector>

namespace brenvox::test {

// Rows from the top: '.' is 0, '#' is 255, 'o' is 1 (any other character is not allowed).
// The raster has the given resolution in both directions and its origin at (0, 0).
Raster rasterFromRows(const std::vector<std::string>& rows, int32_t pelsPerMetre = 40000);

// Rows from the top as pixel values.
Raster rasterFromValues(const std::vector<std::vector<int>>& rows, int32_t pelsPerMetre = 40000);

// The rows from the top: '.' for 0, '#' for 255, '+' for any other value.
std::vector<std::string> rowsOf(const Raster& raster);

// The pixel values, rows from the top.
std::vector<std::vector<int>> valuesOf(const Raster& raster);

// The pixel value at column x of top-down row y.
int valueAt(const Raster& raster, int x, int y);

} // namespace brenvox::test
