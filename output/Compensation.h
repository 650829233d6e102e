// Compensation: offsetting the closed paths of output layers through the DXF reader library.
#pragma once

#include "model/PenLayer.h"

namespace brenvox {

class StopRequest;

// Offsets every closed path (the end of its last stretch exactly its first start, at least three
// stretches) of every layer of the ring by `distanceThousandths`, in thousandths of a drawing
// unit, with the library's polygon offset: positive grows the area a path encloses, negative
// shrinks it, corners mitred as the library does. The corners of a path (its first start, then
// every stretch end that differs from the corner before it) go to the library; its result
// corners replace them, stretch after stretch (the records reused in order, surplus ones freed,
// new ones zeroed), closed by a final stretch back to the first corner, and the box is refitted.
//
// A path that shrinks to nothing is removed from its layer (its layer may be left without
// paths). Open and degenerate paths, and paths the library refuses (coordinates that are not
// finite or beyond its range), stay as they are. Nothing happens for a distance of 0.
//
// Returns false when a stop was requested (polled for every path); the paths offset until then
// stay offset, so callers work on copies.
bool compensateLayer(PenLayer* layers, double distanceThousandths, StopRequest* stop = nullptr);

} // namespace brenvox
