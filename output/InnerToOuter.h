// Ordering the paths of an output layer so that paths inside others come first.
#pragma once

#include "CornerType.h"

#include "model/PenLayer.h"

namespace brenvox {

class StopRequest;

// The slope below which two paths count as lying in one row.
inline constexpr double innerToOuterSlopeLimit = 10.0;

// Reorders the path ring of `layer` (inner ring to outer ring):
//
// The paths form a tree by their boxes: of a list, the outermost path (the first one, replaced
// by each later one whose box encloses it strictly on all four sides) is the root, the paths
// whose boxes meet its box (touching counts) are its children, the others its later siblings,
// and both lists are split the same way again. Each sibling list is sorted by box centre: by y
// (ascending for corner types 1 and 2, descending for 3 and 4) with a selection sort that
// exchanges on every strict improvement, then for every pair i < j (j from the back) the node
// at j comes forward when its centre lies left of i's (types 1 and 3; right of it for 2 and 4)
// at a slope strictly within +-slopeLimit, so that each row is taken from its start side. The
// tree is then emitted children first: every path after all paths of its subtree.
//
// Returns false, the layer unchanged, when a stop was requested (polled between the steps).
bool orderInnerToOuter(PenLayer& layer, CornerType corner,
                       double slopeLimit = innerToOuterSlopeLimit, StopRequest* stop = nullptr);

} // namespace brenvox
