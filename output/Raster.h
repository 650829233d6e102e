// The 8-bit working raster of sweeps and outline tracing, and the results of making one.
#pragma once

#include "formats/Picture.h"

#include <cstdint>
#include <span>
#include <vector>

namespace brenvox {

// An 8-bit raster with its place in the drawing.
//
// `header` describes the pixels as a picture record does: 8 bits per pixel, `height` rows of
// `rowLength` bytes (the width padded to a multiple of 4), the bottom row first, and the
// resolutions in pixels per metre. A pixel value of 0 is not swept; any other value is the grey
// level to sweep, 255 being full depth.
//
// The pixel of column c and top-down row y (stored row height - 1 - y) lies at the drawing
// position (originX + c, originY + y): drawing units for vector sweeps, picture pixels for
// pictures and blocks, with y growing downwards in both.
struct Raster {
    Picture header;
    std::vector<uint8_t> pixels;
    int64_t originX = 0;
    int64_t originY = 0;

    // The byte of column c and stored row r; both must lie inside the raster.
    uint8_t& at(int64_t column, int64_t storedRow) {
        return pixels[static_cast<std::size_t>(storedRow * header.rowLength + column)];
    }
    uint8_t at(int64_t column, int64_t storedRow) const {
        return pixels[static_cast<std::size_t>(storedRow * header.rowLength + column)];
    }
};

// The outcome of an operation that makes a raster or works on one.
enum class RasterStatus {
    Done,        // the result is there
    Empty,       // nothing to work on: no closed path, no block corner, an empty picture, no
                 // scan segment
    TooLarge,    // the size overflows or exceeds maxRasterBytes; nothing was allocated
    OutOfMemory, // the pixels could not be allocated
    Unusable,    // the picture record does not match its pixels (depth other than 8, a row length
                 // below the width, a buffer shorter than the rows)
    Stopped,     // a stop of the processing run was requested; what was made is freed
};

// The largest raster made, in bytes: what the 32-bit size field of a picture record can state.
inline constexpr int64_t maxRasterBytes = 0x7fffffff;

// The fixed message for a status the operator must hear of ("内存分配失败" for TooLarge and
// OutOfMemory), or null when there is nothing to tell.
const char* rasterFailureMessage(RasterStatus status);

// True when the raster's header and pixels agree: 8 bits per pixel, width and height above 0,
// a row length of at least the width, and at least height x rowLength pixel bytes.
bool rasterUsable(const Raster& raster);

// Makes `raster` a width x height raster with every byte `fill`, the given resolutions and
// origin (0, 0). Sizes of 0 or below give Empty, sizes beyond maxRasterBytes TooLarge. On
// failure `raster` is left as it was.
RasterStatus makeRaster(int64_t width, int64_t height, int32_t xPelsPerMeter, int32_t yPelsPerMeter,
                        uint8_t fill, Raster& raster);

// Whether a picture's pixels can be worked on as they are: Empty for a width or height below 1,
// Unusable when the picture is not 8 bits per pixel, states a row length below its width, or
// its pixels are shorter than its rows; Done otherwise.
RasterStatus picturePixelsStatus(const Picture& picture, std::span<const uint8_t> pixels);

// Copies an 8-bit picture into `raster` (origin (0, 0), rows re-padded to the raster's own row
// length). Unusable when the picture is not 8 bits per pixel, states a row length below its
// width, or its pixels are shorter than its rows.
RasterStatus rasterFromPicture(const Picture& picture, std::span<const uint8_t> pixels,
                               Raster& raster);

} // namespace brenvox
