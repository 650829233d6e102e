// Making and checking working rasters.
#include "Raster.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace brenvox {

const char* rasterFailureMessage(RasterStatus status) {
    switch (status) {
    case RasterStatus::TooLarge:
    case RasterStatus::OutOfMemory:
        return "内存分配失败";
    // Every status is listed and there is no default, so a compiler that checks switches can point
    // out one added later.
    case RasterStatus::Done:
    case RasterStatus::Empty:
    case RasterStatus::Unusable:
    case RasterStatus::Stopped:
        break;
    }
    return nullptr;
}

bool rasterUsable(const Raster& raster) {
    const Picture& h = raster.header;
    if (h.bitsPerPixel != 8 || h.width <= 0 || h.height <= 0 || h.rowLength < h.width)
        return false;
    // The test above makes rowLength positive, so the division is defined. It counts whole rows:
    // with rowLength 12 and height 3, 35 bytes give 2 and fail, 36 pass.
    return int64_t(raster.pixels.size()) / h.rowLength >= h.height;
}

RasterStatus makeRaster(int64_t width, int64_t height, int32_t xPelsPerMeter, int32_t yPelsPerMeter,
                        uint8_t fill, Raster& raster) {
    if (width <= 0 || height <= 0)
        return RasterStatus::Empty;
    if (width > maxRasterBytes || height > maxRasterBytes)
        return RasterStatus::TooLarge;
    // Rounds up to a multiple of 4: 10 becomes 12, and 12 stays 12.
    const int64_t rowLength = (width + 3) / 4 * 4;
    // Passing this also makes the int32_t casts below lossless. A width of 2147483647 pads to
    // 2147483648 and is refused even at height 1.
    if (rowLength > maxRasterBytes / height)
        return RasterStatus::TooLarge;
    // Built aside and moved out last, so a failed allocation leaves the caller's raster untouched.
    Raster made;
    try {
        made.pixels.assign(static_cast<std::size_t>(rowLength * height), fill);
    } catch (const std::bad_alloc&) {
        return RasterStatus::OutOfMemory;
    }
    made.header.bitsPerPixel = 8;
    made.header.width = static_cast<int32_t>(width);
    made.header.height = static_cast<int32_t>(height);
    made.header.rowLength = static_cast<int32_t>(rowLength);
    made.header.pixelDataSize = static_cast<int32_t>(rowLength * height);
    made.header.xPelsPerMeter = xPelsPerMeter;
    made.header.yPelsPerMeter = yPelsPerMeter;
    made.header.colours = 256;
    raster = std::move(made);
    return RasterStatus::Done;
}

RasterStatus picturePixelsStatus(const Picture& picture, std::span<const uint8_t> pixels) {
    if (picture.width <= 0 || picture.height <= 0)
        return RasterStatus::Empty;
    // The row length test must precede the division, which relies on a divisor above 0.
    if (picture.bitsPerPixel != 8 || picture.rowLength < picture.width ||
        int64_t(pixels.size()) / picture.rowLength < picture.height)
        return RasterStatus::Unusable;
    return RasterStatus::Done;
}

RasterStatus rasterFromPicture(const Picture& picture, std::span<const uint8_t> pixels,
                               Raster& raster) {
    if (const RasterStatus status = picturePixelsStatus(picture, pixels);
        status != RasterStatus::Done)
        return status;
    // A separate target lets `picture` and `pixels` refer to `raster` itself, as both are read
    // before the move.
    Raster copy;
    // The fill of 255 survives only in the padding, at most 3 bytes a row.
    const RasterStatus status = makeRaster(picture.width, picture.height, picture.xPelsPerMeter,
                                           picture.yPelsPerMeter, 255, copy);
    if (status != RasterStatus::Done)
        return status;
    // Source and target rows may differ in length, so each is copied alone, in stored order and
    // without source padding.
    for (int64_t row = 0; row < picture.height; ++row)
        std::memcpy(copy.pixels.data() + row * copy.header.rowLength,
                    pixels.data() + row * picture.rowLength, std::size_t(picture.width));
    copy.header.fileName = picture.fileName;
    raster = std::move(copy);
    return RasterStatus::Done;
}

} // namespace brenvox
