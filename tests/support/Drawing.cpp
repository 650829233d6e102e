// Building drawings from point lists and reading them back, for tests.
#include "Drawing.h"

#include "model/RingOps.h"

namespace brenvox::test {

// Turns plain corner lists into rings of layers and paths, and back again, so that tests can state
// and compare drawings as vectors. buildDrawing() makes each path through buildPath(), which needs
// at least one corner and uses a lone corner for both ends; describe() goes the other way through
// cornersOf().
Path* buildPath(const Corners& corners) {
    const Corner first = corners.front();
    const Corner second = corners.size() > 1 ? corners[1] : first;
    Path* path = makePath(first.first, first.second, second.first, second.second);
    for (std::size_t i = 2; i < corners.size(); ++i)
        extendPath(*path, corners[i].first, corners[i].second);
    return path;
}

LayerRing buildDrawing(const std::vector<LayerSpec>& layers) {
    LayerRing ring;
    for (const LayerSpec& spec : layers) {
        auto* layer = new PenLayer;
        layer->pen = spec.pen;
        for (const Corners& corners : spec.paths)
            ringAppend(layer->paths, buildPath(corners));
        ringAppend(ring.headRef(), layer);
    }
    return ring;
}

Corners cornersOf(const Path& path) {
    Corners corners;
    if (!path.points)
        return corners;
    // Neighbouring stretches share a corner, so only the first start is taken: stretches A-B and
    // B-C give A, B, C. A stretch whose ends coincide gives the same corner twice.
    corners.emplace_back(path.points->start.x, path.points->start.y);
    for (const PathPoint& point : ringOf(path.points))
        corners.emplace_back(point.end.x, point.end.y);
    return corners;
}

std::vector<LayerSpec> describe(const PenLayer* head) {
    std::vector<LayerSpec> layers;
    for (const PenLayer& layer : ringOf(head)) {
        LayerSpec spec{layer.pen, {}};
        for (const Path& path : ringOf(layer.paths))
            spec.paths.push_back(cornersOf(path));
        layers.push_back(std::move(spec));
    }
    return layers;
}

bool boxesEnclosePoints(const PenLayer* head) {
    for (const PenLayer& layer : ringOf(head)) {
        for (const Path& path : ringOf(layer.paths)) {
            for (const PathPoint& point : ringOf(path.points)) {
                for (const PointRecord* p : {&point.start, &point.end}) {
                    // A point lying exactly on the box's edge counts as enclosed. One point
                    // outside settles the answer, and a drawing without points passes.
                    if (p->x < path.boxMin.x || p->x > path.boxMax.x || p->y < path.boxMin.y ||
                        p->y > path.boxMax.y)
                        return false;
                }
            }
        }
    }
    return true;
}

} // namespace brenvox::test
