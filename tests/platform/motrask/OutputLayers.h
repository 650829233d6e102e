// Output layers built by hand for the driver library's tests: outlines, sweeps and dots.
#pragma once

#include "machine/RingRecords.h"
#include "model/Ring.h"
#include "support/Drawing.h"

#include <cstdint>

namespace brenvox::test {

// Sets a layer's output attributes: kind, speed in mm/s, powers in hundredths of a percent.
inline void setOutput(PenLayer& layer, uint8_t kind, float speedMmPerS, int16_t maxPower,
                      int16_t minPower) {
    layer.outputKind = kind;
    layer.speed[0] = layer.speed[1] = speedMmPerS;
    layer.maxDepth = maxPower;
    layer.minDepth = minPower;
}

// Appends a sweep segment from (x0, y0) to (x1, y1) with grey levels `from` and `to` to the
// path's point ring.
inline void addSegment(Path& path, double x0, double y0, double x1, double y1, uint16_t from,
                       uint16_t to) {
    auto* segment = new PathPoint;
    segment->start.x = x0;
    segment->start.y = y0;
    segment->end.x = x1;
    segment->end.y = y1;
    segment->startAttribute = from;
    segment->endAttribute = to;
    ringAppend(path.points, segment);
}

// A layer of one empty path, for sweeps.
inline PenLayer* newSweepLayer(uint16_t pen) {
    auto* layer = new PenLayer;
    layer->pen = pen;
    ringAppend(layer->paths, new Path);
    return layer;
}

} // namespace brenvox::test
