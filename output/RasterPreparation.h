// Preparing a raster for scanning: halftone dots, inversion, growing and shrinking, the slope
// ramp along the edges of the swept region.
#pragma once

#include "Raster.h"

#include "params/WorkMode.h"

#include <cstdint>

namespace brenvox {

// The shape of a halftone dot, the record's `halftoneShape`.
enum class HalftoneShape : int32_t {
    Circle = 0,   // "圆形"
    Square = 1,   // "正方形"
    Triangle = 2, // "三角形"
};

// Halftone dots: a cell of n = dotSize + 2 x halfSpacing pixels square, whose inner square
// (rows and columns halfSpacing to n - halfSpacing - 1) holds the dot, is tiled over the raster
// with every other band of n rows shifted by n / 2 columns; where the raster is 0 and the cell
// is dot, the raster becomes 255 (so that after the inversion of a vector sweep the dots stay
// unswept). Cell rows count stored rows, so a triangle's apex points at the bottom of the area.
//
// Nothing happens when n <= 2 or dotSize <= 0, for an unknown shape, or for an unusable raster.
// Sizes beyond 2^28 pixels are limited to it; no cell is allocated.
void applyHalftone(Raster& raster, int64_t dotSizePx, int64_t halfSpacingPx, int32_t shape);

// The dot size and half spacing in pixels from the millimetres of a parameter record:
// floor(size x 40 + 0.5) and floor(spacing x 20 + 0.5), the pixels of the 1016-per-inch plot
// unit, saturated.
int64_t halftoneDotSizePx(double sizeMm);
int64_t halftoneHalfSpacingPx(double spacingMm);

// Every pixel byte v becomes 255 - v.
void invertRaster(Raster& raster);

// The slope ramp of width c pixels: nothing unless 1 <= c <= 254. Rings of the non-zero region
// are counted from the zero pixels (8-neighbourhood; neighbours outside the raster neither
// seed nor receive a ring): a pixel of ring i < c gets (255 / c) x i, rings from c inwards keep
// 255. Grey pixels that already hold a ring's level seed the next ring as well. Afterwards the
// ridges of narrow parts (local maxima below 150) are raised by a third of their remaining
// height, and the slopes below them follow in steps, so that thin strokes still reach depth;
// RidgeRaising::Off leaves that out (compensation only needs the rings).
enum class RidgeRaising { On, Off };
void rampEdges(Raster& raster, int64_t widthPx, RidgeRaising raising = RidgeRaising::On);

// Compensation of picture sweeps by `distancePx` pixels: the swept region of the work method
// (non-zero pixels for relief, zero pixels for intaglio) grows by |d| pixels when d > 0 and
// shrinks by |d| pixels when d < 0. Every pixel that is neither 0 nor 255 becomes 0 in the
// process, so a grey picture leaves with 0 and 255 only. Nothing happens for d = 0; distances
// beyond 253 pixels only flatten the grey levels.
void growShrinkRaster(Raster& raster, int64_t distancePx, uint8_t workMode);

} // namespace brenvox
