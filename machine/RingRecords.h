// The drawing records as the driver library sees them: the same layout under its C names.
#pragma once

#include "model/PenLayer.h"
#include "platform/motrask/Motrask.h"

#include <cstddef>

namespace brenvox {

// The model's records and the driver interface's records are two declarations of one layout;
// the library reads the model's rings through the interface's names.
static_assert(sizeof(PointRecord) == sizeof(MotraskPointRecord));
static_assert(offsetof(PointRecord, extra) == offsetof(MotraskPointRecord, extra));

static_assert(sizeof(PathPoint) == sizeof(MotraskPathPoint));
static_assert(offsetof(PathPoint, state) == offsetof(MotraskPathPoint, state));
static_assert(offsetof(PathPoint, startAttribute) == offsetof(MotraskPathPoint, startAttribute));
static_assert(offsetof(PathPoint, endAttribute) == offsetof(MotraskPathPoint, endAttribute));
static_assert(offsetof(PathPoint, start) == offsetof(MotraskPathPoint, start));
static_assert(offsetof(PathPoint, end) == offsetof(MotraskPathPoint, end));
static_assert(offsetof(PathPoint, prev) == offsetof(MotraskPathPoint, prev));
static_assert(offsetof(PathPoint, next) == offsetof(MotraskPathPoint, next));

static_assert(sizeof(Path) == sizeof(MotraskPath));
static_assert(offsetof(Path, closed) == offsetof(MotraskPath, closed));
static_assert(offsetof(Path, dot) == offsetof(MotraskPath, dot));
static_assert(offsetof(Path, boxMin) == offsetof(MotraskPath, boxMin));
static_assert(offsetof(Path, boxMax) == offsetof(MotraskPath, boxMax));
static_assert(offsetof(Path, points) == offsetof(MotraskPath, points));
static_assert(offsetof(Path, word) == offsetof(MotraskPath, word));
static_assert(offsetof(Path, prev) == offsetof(MotraskPath, prev));
static_assert(offsetof(Path, next) == offsetof(MotraskPath, next));

static_assert(sizeof(PenLayer) == sizeof(MotraskPenLayer));
static_assert(offsetof(PenLayer, pen) == offsetof(MotraskPenLayer, pen));
static_assert(offsetof(PenLayer, orderKey) == offsetof(MotraskPenLayer, orderKey));
static_assert(offsetof(PenLayer, outputKind) == offsetof(MotraskPenLayer, outputKind));
static_assert(offsetof(PenLayer, sweepDirection) == offsetof(MotraskPenLayer, sweepDirection));
static_assert(offsetof(PenLayer, speed) == offsetof(MotraskPenLayer, speed));
static_assert(offsetof(PenLayer, maxDepth) == offsetof(MotraskPenLayer, maxDepth));
static_assert(offsetof(PenLayer, minDepth) == offsetof(MotraskPenLayer, minDepth));
static_assert(offsetof(PenLayer, dotTime) == offsetof(MotraskPenLayer, dotTime));
static_assert(offsetof(PenLayer, state) == offsetof(MotraskPenLayer, state));
static_assert(offsetof(PenLayer, paths) == offsetof(MotraskPenLayer, paths));
static_assert(offsetof(PenLayer, prev) == offsetof(MotraskPenLayer, prev));
static_assert(offsetof(PenLayer, next) == offsetof(MotraskPenLayer, next));

// The job's ring head for a ring of the model (ownership stays with the caller).
inline MotraskPenLayer* driverLayers(PenLayer* head) {
    return reinterpret_cast<MotraskPenLayer*>(head);
}

} // namespace brenvox
