// Dotting: turning paths smaller than the dot range into single laser dots.
#pragma once

#include "model/PenLayer.h"

#include <cstdint>

namespace brenvox {

// Every path of the layer whose box is narrower and lower than `rangeUnits` (width and height
// truncated to integers first) becomes one dot: its stretches are replaced by a single stretch
// of zero length at the box's centre (min + truncated extent / 2, integer halves), attributes 0;
// the box shrinks to that point, `dot` becomes 1 and `closed` 0. Nothing happens for a range of
// 0 or below. Paths with a box that is not finite are left as they are.
void applyDots(PenLayer& layer, int64_t rangeUnits);

} // namespace brenvox
