// Tracing the borders of the dark areas of a picture into outline paths.
#pragma once

#include "Raster.h"

#include "model/PenLayer.h"

#include <span>

namespace brenvox {

// Appends to the layer's path ring one path per traced border of the picture's ink (pixel value
// 0; every other value is background). The paths follow the boundary pixels (ink with a
// background pixel among its four direct neighbours; the picture's edge counts as background)
// from pixel to pixel, straight runs merged into single stretches; coordinates are picture
// pixels (x to the right, y downwards from the top row), attributes 0, boxes fitted. A path is
// `closed` when its two ends met. Borders of a single pixel, and closed borders of two
// stretches, give no path.
//
// Returns Done (also when nothing was traced), Empty for a picture without pixels, Unusable when
// the picture is not 8 bits per pixel or its pixels are shorter than its rows, TooLarge when
// (width + 2) x (height + 2) exceeds maxRasterBytes, and OutOfMemory when the working bitmaps
// (two bits for each of those pixels) cannot be made; the layer is unchanged then. The layer's
// own links are not touched.
RasterStatus traceOutlines(const Picture& picture, std::span<const uint8_t> pixels,
                           PenLayer& layer);

// The same with the paths moved by (originX, originY).
RasterStatus traceOutlines(const Picture& picture, std::span<const uint8_t> pixels, int64_t originX,
                           int64_t originY, PenLayer& layer);

// The same for a working raster (a cut block), the paths moved by the raster's origin so that
// they lie in the coordinates of the picture the block came from.
RasterStatus traceOutlines(const Raster& raster, PenLayer& layer);

} // namespace brenvox
