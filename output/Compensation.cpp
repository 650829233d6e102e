// Compensation of closed paths through the polygon offset of the DXF reader library.
#include "Compensation.h"

#include "StopRequest.h"

#include "model/Geometry.h"
#include "model/Ring.h"
#include "model/RingOps.h"
#include "platform/plodrex/Plodrex.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

namespace brenvox {

namespace {

// The corner array of one path, allocated with malloc because the library may free it and
// hand back one of its own; freed with free() whatever happened.
class CornerArray {
public:
    CornerArray(const CornerArray&) = delete;
    CornerArray& operator=(const CornerArray&) = delete;
    explicit CornerArray(std::size_t capacity) {
        m_points = static_cast<PlodrexPolygonPoint*>(
            std::malloc(std::max<std::size_t>(capacity, 1) * sizeof(PlodrexPolygonPoint)));
        if (!m_points)
            throw std::bad_alloc();
    }
    ~CornerArray() { std::free(m_points); }

    void push(double x, double y) {
        m_points[m_count].x = x;
        m_points[m_count].y = y;
        m_points[m_count].reserved = 0;
        ++m_count;
    }
    int32_t& count() { return m_count; }
    PlodrexPolygonPoint*& points() { return m_points; }

private:
    PlodrexPolygonPoint* m_points = nullptr;
    int32_t m_count = 0;
};

enum class Offset { Changed, Unchanged, Vanished };

bool treatable(const Path& path) {
    if (!path.points || ringSize(path.points) < 3)
        return false;
    const PointRecord& start = path.points->start;
    const PointRecord& end = path.points->prev->end;
    return samePoint(start.x, start.y, end.x, end.y);
}

Offset offsetPath(Path& path, double distanceUnits) {
    const std::size_t stretches = ringSize(path.points);
    if (stretches + 1 > std::size_t(std::numeric_limits<int32_t>::max()))
        return Offset::Unchanged;
    CornerArray corners(stretches + 1);
    corners.push(path.points->start.x, path.points->start.y);
    for (const PathPoint& stretch : ringOf(path.points)) {
        const PlodrexPolygonPoint& last = corners.points()[corners.count() - 1];
        if (!samePoint(stretch.end.x, stretch.end.y, last.x, last.y))
            corners.push(stretch.end.x, stretch.end.y);
    }
    if (!plodrexOffsetPolygon(&corners.count(), &corners.points(), distanceUnits))
        return Offset::Unchanged;
    const int32_t count = corners.count();
    if (count < 3 || !corners.points())
        return Offset::Vanished;

    // The stretch records are reused in order, so that their state words and attributes stay;
    // surplus ones are freed, missing ones made anew.
    const PlodrexPolygonPoint* q = corners.points();
    PathPoint* old = path.points;
    path.points = nullptr;
    for (int32_t i = 0; i + 1 < count; ++i) {
        PathPoint* stretch = old;
        if (stretch)
            ringUnlink(old, stretch);
        else
            stretch = new PathPoint;
        stretch->start.x = q[i].x;
        stretch->start.y = q[i].y;
        stretch->end.x = q[i + 1].x;
        stretch->end.y = q[i + 1].y;
        ringAppend(path.points, stretch);
    }
    freeRing(old);
    const PathPoint* last = path.points->prev;
    if (!samePoint(last->end.x, last->end.y, q[0].x, q[0].y)) {
        auto* closing = new PathPoint;
        closing->start = last->end;
        closing->end.x = q[0].x;
        closing->end.y = q[0].y;
        ringAppend(path.points, closing);
    }
    double minX = q[0].x, minY = q[0].y, maxX = q[0].x, maxY = q[0].y;
    for (int32_t i = 1; i < count; ++i) {
        minX = std::min(minX, q[i].x);
        minY = std::min(minY, q[i].y);
        maxX = std::max(maxX, q[i].x);
        maxY = std::max(maxY, q[i].y);
    }
    path.boxMin.x = minX;
    path.boxMin.y = minY;
    path.boxMax.x = maxX;
    path.boxMax.y = maxY;
    return Offset::Changed;
}

} // namespace

bool compensateLayer(PenLayer* layers, double distanceThousandths, StopRequest* stop) {
    if (distanceThousandths == 0.0)
        return !(stop && stop->stopRequested());
    // The library offsets in the units of the coordinates it is given.
    const double distanceUnits = distanceThousandths / 1000.0;
    for (PenLayer& layer : ringOf(layers)) {
        Path* path = layer.paths;
        std::size_t remaining = ringSize(layer.paths);
        while (remaining-- > 0 && path) {
            if (stop && stop->stopRequested())
                return false;
            if (treatable(*path) && offsetPath(*path, distanceUnits) == Offset::Vanished) {
                Path* successor = ringUnlink(layer.paths, path);
                freeRing(path);
                path = successor;
            } else {
                path = path->next;
            }
        }
    }
    return true;
}

} // namespace brenvox
