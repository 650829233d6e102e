// The three records of a vector drawing: pen layers holding paths holding straight stretches.
#pragma once

#include "RecordPool.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace brenvox {

// A corner as the records store it: coordinates in drawing units (1/resolution inch; after
// normalisation x grows to the right and y downwards) followed by two integers that no drawing
// operation interprets. The integers are zero for new records and travel with the coordinates.
struct PointRecord {
    double x = 0.0;
    double y = 0.0;
    int32_t extra[2] = {0, 0};
};

// One straight stretch of a path, from `start` to `end`.
//
// Stretches live in a circular doubly linked ring reached through the path's `points`: the head
// is the first stretch, `next` walks in drawing order, the head's `prev` is the last stretch. The
// start of each stretch equals the end of the stretch before it, so a path of n stretches has
// n + 1 corner points. A path that is one position (a dot) has a single stretch whose start
// equals its end. A new record is a ring of its own (both links point at itself).
//
// The attributes are 255 on the single stretch of a DXF point and zero elsewhere; sweep output
// stores grey levels in them.
struct PathPoint {
    uint16_t state = 0;
    uint16_t startAttribute = 0;
    uint16_t endAttribute = 0;
    PointRecord start;
    PointRecord end;
    PathPoint* prev = this;
    PathPoint* next = this;

    // From the stretch pool (RecordPool.h); `new` and `delete` as for any record.
    static void* operator new(std::size_t) { return allocatePointRecord(); }
    static void operator delete(void* record) noexcept { freePointRecord(record); }
};

// One polyline of a pen layer.
//
// Invariant: the box encloses both points of every stretch of `points`; every operation that
// moves points updates the box in the same step. `closed` is 1 when the end of the last stretch
// equals the start of the first (the plot reader leaves it 0). `dot` is 1 when the path stands
// for one laser dot; pen editing stores the negated source pen in it on extracted paths.
struct Path {
    int32_t closed = 0;
    int32_t dot = 0;
    PointRecord boxMin;
    PointRecord boxMax;
    PathPoint* points = nullptr; // owned ring, may be null only while a path is being built
    int32_t word = 0;
    Path* prev = this;
    Path* next = this;

    // From the path pool (RecordPool.h); `new` and `delete` as for any record.
    static void* operator new(std::size_t) { return allocatePathRecord(); }
    static void operator delete(void* record) noexcept { freePathRecord(record); }
};

// One pen's share of a drawing.
//
// In a document's ring the layers are ordered by ascending `pen`, each pen occurs once and the
// head has the smallest pen. The output attributes are zero in document layers; output
// processing fills them in the layers it builds.
struct PenLayer {
    uint16_t pen = 0;
    int32_t orderKey = 0;
    uint8_t outputKind = 0;
    uint8_t sweepDirection = 0;
    float speed[2] = {0.0f, 0.0f};
    int16_t maxDepth = 0;
    int16_t minDepth = 0;
    uint32_t dotTime = 0;
    int32_t state[2] = {0, 0};
    Path* paths = nullptr; // owned ring, null when the layer has no path
    PenLayer* prev = this;
    PenLayer* next = this;
};

// The driver library reads these records across a C interface.
static_assert(std::is_standard_layout_v<PointRecord>);
static_assert(std::is_standard_layout_v<PathPoint>);
static_assert(std::is_standard_layout_v<Path>);
static_assert(std::is_standard_layout_v<PenLayer>);

} // namespace brenvox
