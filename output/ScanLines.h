// Scanning a prepared raster line by line into sweep segments.
#pragma once

#include "Raster.h"

#include "model/PenLayer.h"
#include "model/Ring.h"
#include "params/DataCoordinatePosition.h"

#include <cstdint>
#include <span>

namespace brenvox {

// The record's `sweepDirection`.
enum class SweepDirection : uint8_t {
    OneWayHorizontal = 0,   // "单向水平"
    BothWaysHorizontal = 1, // "双向水平"
    OneWayVertical = 2,     // "单向垂直"
    BothWaysVertical = 3,   // "双向垂直"
};

// Whether the segments carry a slope (the state word of every segment).
enum class SlopeFlag { Off, On };

struct ScanSettings {
    int32_t precisionLinesPerInch = 0; // the record's `scanPrecision`
    uint8_t direction = 0;             // a SweepDirection; unknown values scan one way horizontally
    SlopeFlag slope = SlopeFlag::Off;
    DataCoordinatePosition position = defaultDataCoordinatePosition; // others start top left
    // Every value v is read as 255 - v: the scan of an inverted raster without inverting it.
    bool inverted = false;
};

// What a scan reads: a raster's pixels, or pictures' own pixels where the sweep changes none of
// them. The header describes the pixels as a raster's does (8 bits per pixel, `height` rows of
// `rowLength` bytes, bottom row first, the resolutions).
struct ScanSource {
    const Picture& header;
    std::span<const uint8_t> pixels;
    int64_t originX = 0;
    int64_t originY = 0;
};

// True when the header and pixels agree, as rasterUsable asks of a raster.
bool scanSourceUsable(const ScanSource& source);

// Appends the sweep segments of the raster to the point ring `segments` (possibly empty) and
// returns how many were appended; every node is owned by the ring from the moment it exists.
//
// Lines lie q = round(yPelsPerMeter x 0.0254) / precision pixels apart (a real step,
// accumulated); line k at offset D = k x q uses the row or column D truncated, and its segments
// lie at the exact coordinate origin + D, or origin + (height - 1) - D (width - 1 for columns)
// when the lines run from the bottom (right) edge. The start corner follows the position: 1, 2,
// 4, 5 top left; 3, 6 top right; 9 bottom right; 7, 8 bottom left. One-way directions scan every
// line from the start corner's side; both-way directions reverse after every line that gave a
// segment.
//
// Along a line a segment starts at a non-zero pixel; it ends at the pixel before the first zero
// pixel or before the first change of the step between neighbouring values, where the next
// segment starts again. Every segment is a PathPoint with the state word 1 for SlopeFlag::On,
// the pixel values at its two ends (1 to 255) as attributes, and its two ends as points.
//
// A precision of 0 or below, or a step that is not a positive number (a vertical resolution
// below 20 pixels per metre), gives the first line only. Nothing is appended for an unusable
// raster.
int64_t scanRaster(const Raster& raster, const ScanSettings& settings, PointRing& segments);

// The same scan of any pixels.
int64_t scanPixels(const ScanSource& source, const ScanSettings& settings, PointRing& segments);

} // namespace brenvox
