// Dotting small paths.
#include "Dotting.h"

#include "model/Numeric.h"
#include "model/Ring.h"
#include "model/RingOps.h"

#include <cmath>

namespace brenvox {

void applyDots(PenLayer& layer, int64_t rangeUnits) {
    if (rangeUnits <= 0)
        return;
    for (Path& path : ringOf(layer.paths)) {
        if (!std::isfinite(path.boxMin.x) || !std::isfinite(path.boxMin.y) ||
            !std::isfinite(path.boxMax.x) || !std::isfinite(path.boxMax.y))
            continue;
        const int64_t w = saturatingCast<int64_t>(path.boxMax.x - path.boxMin.x);
        const int64_t h = saturatingCast<int64_t>(path.boxMax.y - path.boxMin.y);
        if (w >= rangeUnits || h >= rangeUnits)
            continue;
        const double x = path.boxMin.x + double(w / 2);
        const double y = path.boxMin.y + double(h / 2);
        auto* dot = new PathPoint;
        dot->start.x = dot->end.x = x;
        dot->start.y = dot->end.y = y;
        freePoints(path);
        path.points = dot;
        path.boxMin = dot->start;
        path.boxMax = dot->start;
        path.dot = 1;
        path.closed = 0;
    }
}

} // namespace brenvox
