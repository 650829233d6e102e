// Shared geometry: turning a drawing about a pivot, filling closed paths into a raster,
// comparing rasters, point equality and linear interpolation.
#pragma once

#include "PenLayer.h"

#include <cstdint>
#include <span>

namespace brenvox {

// A point on the integer grid of the view or of a raster.
struct IntPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// The shape of a raster as the pictures store it: `height` rows of `width` pixels of
// `bitsPerPixel` bits, the bottom row first, every row padded to a multiple of 4 bytes. Within a
// byte the leftmost pixel takes the most significant bits.
struct RasterFormat {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 8;

    // Bytes per stored row, ((bitsPerPixel * width + 31) / 32) * 4; 0 for a shape without
    // pixels or with a depth outside 1 to 32.
    int64_t rowLength() const;
};

// Turns the paths of every layer of the ring (null for none) and the integer points about the
// pivot so that the direction pivot -> first becomes pivot -> second.
//
// Two special cases: when both points lie on one line through the pivot on opposite sides,
// everything is mirrored about the vertical line x = pivot.x (and, when that line is not the
// pivot's horizontal, then turned by the half turn between the two directions); when they lie
// on the same side, or either point is the pivot itself, nothing changes. Turned integer points
// are truncated towards zero. Every path box is refitted to its moved stretches.
void turnAboutPivot(IntPoint pivot, PenLayer* layers, IntPoint first, IntPoint second,
                    std::span<IntPoint> points);

// Sets to 0 every pixel of the raster that lies inside a closed path of the layer, by the
// even-odd rule over all closed paths of the layer together. A path counts as closed when the
// start of its first stretch equals the end of its last one exactly and it has more than one
// stretch; other paths are passed over.
//
// Drawing coordinates (x grows to the right, y downwards) map to pixels as follows: the pixel
// of column c and stored row r has its centre at (origin.x + c, origin.y + height - 1 - r). A
// pixel is filled when its row centre lies within a path's span of y (the lower end included,
// the upper excluded) and its column lies between a pair of crossings, each rounded to the
// nearest column, both ends included. Pixels outside the raster, and rows beyond the end of
// `pixels`, are never written.
void fillClosedPaths(double originX, double originY, const PenLayer& layer,
                     const RasterFormat& raster, std::span<uint8_t> pixels);

// Compares the small raster with the part of the large one it covers: every covered pixel byte
// of the large raster becomes 255 where both bytes are equal and 0 where they differ.
//
// `position` is where the small raster's top-left pixel lies in the large raster, in pixels,
// counted from the large raster's top-left pixel with y downwards (the stored rows run the other
// way in both). Both rasters must have the same depth, a whole number of bytes per pixel;
// otherwise nothing is written. Only pixel bytes are compared, never the row padding, and a part
// of the small raster that lies outside the large one is passed over.
void markEqualPixels(const RasterFormat& large, std::span<uint8_t> largePixels,
                     const RasterFormat& small, std::span<const uint8_t> smallPixels,
                     IntPoint position);

// True when both coordinates are exactly equal.
bool samePoint(double x1, double y1, double x2, double y2);

// The value at t on the line through (ta, xa) and (tb, xb); xb when tb equals ta.
double interpolate(double t, double ta, double xa, double tb, double xb);

} // namespace brenvox
