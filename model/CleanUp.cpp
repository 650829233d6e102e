// Clean-up every import runs: normalisation, pruning, ordering, joining, bounds, oversize.
#include "CleanUp.h"

#include "Numeric.h"
#include "Ring.h"
#include "RingOps.h"

#include <cmath>

namespace brenvox {

namespace {

// Widens [low, high] over a value as std::fmin and std::fmax do, which skip a NaN operand, so
// that one NaN coordinate does not poison an extent; the extent is NaN only when every value was
// NaN. Written out, because the library calls cost a tenth of a walk over a drawing: an equal
// value keeps the bound (so -0 and 0 stay as they are), a NaN bound takes the value.
void widen(double& low, double& high, double value) {
    low = value < low ? value : low;
    high = value > high ? value : high;
    if (low != low || high != high) [[unlikely]] {
        low = low != low ? value : low;
        high = high != high ? value : high;
    }
}

// The union of two boxes, into `into`.
void uniteBoxes(Path& into, const Path& other) {
    widen(into.boxMin.x, into.boxMax.x, other.boxMin.x);
    widen(into.boxMin.x, into.boxMax.x, other.boxMax.x);
    widen(into.boxMin.y, into.boxMax.y, other.boxMin.y);
    widen(into.boxMin.y, into.boxMax.y, other.boxMax.y);
}

// Points match (and a path is closed) when they differ by less than the tolerance in x and in y.
bool within(const PointRecord& a, const PointRecord& b, double tolerance) {
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance;
}

bool isClosed(Path& path, double tolerance) {
    return within(lastEnd(path), firstStart(path), tolerance);
}

// Moves the stretches of `from` after those of `into`, unites the boxes, and takes `from` out of
// the layer's ring and frees the record (its stretches now belong to `into`).
void absorb(PenLayer& layer, Path& into, Path* from) {
    ringSplice(into.points, from->points);
    from->points = nullptr;
    uniteBoxes(into, *from);
    ringUnlink(layer.paths, from);
    delete from;
}

// Joins open neighbour C to open neighbour P where their ends match (see joinPaths) and returns
// the path that remains, or null when nothing matched.
Path* joinNeighbours(PenLayer& layer, Path* previous, Path* current, double tolerance) {
    bool reversed = false;
    for (;;) {
        if (within(lastEnd(*previous), firstStart(*current), tolerance)) {
            firstStart(*current) = lastEnd(*previous);
            absorb(layer, *previous, current);
            return previous;
        }
        if (within(lastEnd(*current), firstStart(*previous), tolerance)) {
            firstStart(*previous) = lastEnd(*current);
            absorb(layer, *current, previous);
            return current;
        }
        // One reversal per step is enough: afterwards one of the two tests above holds exactly
        // unless coordinates are not finite, and a second reversal would only undo the first.
        if (reversed)
            return nullptr;
        if (within(firstStart(*current), firstStart(*previous), tolerance)) {
            firstStart(*previous) = firstStart(*current);
        } else if (within(lastEnd(*current), lastEnd(*previous), tolerance)) {
            lastEnd(*previous) = lastEnd(*current);
        } else {
            return nullptr;
        }
        reversePath(*current);
        reversed = true;
    }
}

void joinLayer(PenLayer& layer, double tolerance) {
    std::size_t remaining = ringSize(layer.paths);
    Path* current = layer.paths;
    bool previousClosed = true;
    while (remaining-- > 0) {
        Path* following = current->next;
        if (!current->points) {
            // A path still without stretches has no ends; it neither joins nor closes.
            previousClosed = true;
        } else if (isClosed(*current, tolerance)) {
            firstStart(*current) = lastEnd(*current);
            previousClosed = true;
        } else if (previousClosed) {
            previousClosed = false;
        } else if (Path* kept = joinNeighbours(layer, current->prev, current, tolerance)) {
            if (isClosed(*kept, tolerance)) {
                firstStart(*kept) = lastEnd(*kept);
                previousClosed = true;
            }
        }
        current = following;
    }
}

bool isSinglePosition(const Path& path) {
    const PathPoint* point = path.points;
    return point && point->next == point && point->start.x == point->end.x &&
           point->start.y == point->end.y;
}

} // namespace

DrawingSize normaliseDrawing(PenLayer* head, double offsetX, double offsetY, DotFlags dots) {
    ExtentGatherer gatherer;
    for (PenLayer& layer : ringOf(head)) {
        for (Path& path : ringOf(layer.paths))
            gatherer.add(path);
    }
    if (!gatherer.found())
        return {};
    const Bounds extent = gatherer.bounds();
    const bool keepDots = dots == DotFlags::Keep;
    if (keepDots && (!std::isfinite(extent.minX) || !std::isfinite(extent.maxY)))
        return {extent.maxX - extent.minX, extent.maxY - extent.minY};
    // Kept dots go to the origin without adding an offset of zero, which would turn a -0 into 0.
    auto mapX = [&](double x) { return keepDots ? x - extent.minX : offsetX + (x - extent.minX); };
    auto mapY = [&](double y) { return keepDots ? extent.maxY - y : offsetY + (extent.maxY - y); };
    for (PenLayer& layer : ringOf(head)) {
        for (Path& path : ringOf(layer.paths)) {
            if (!keepDots)
                path.dot = 0;
            for (PathPoint& point : ringOf(path.points)) {
                point.start.x = mapX(point.start.x);
                point.start.y = mapY(point.start.y);
                point.end.x = mapX(point.end.x);
                point.end.y = mapY(point.end.y);
            }
            // Turning y over swaps which corner holds the smaller y.
            const double oldMinY = path.boxMin.y;
            path.boxMin.x = mapX(path.boxMin.x);
            path.boxMax.x = mapX(path.boxMax.x);
            path.boxMin.y = mapY(path.boxMax.y);
            path.boxMax.y = mapY(oldMinY);
        }
    }
    assertRingsSound(head, "normaliseDrawing");
    return {extent.maxX - extent.minX, extent.maxY - extent.minY};
}

void dropIsolatedPositions(PenLayer* head) {
    for (PenLayer& layer : ringOf(head)) {
        ringEraseIf(layer.paths,
                    [](const Path& path) { return isSinglePosition(path) && path.next != &path; });
    }
    assertRingsSound(head, "dropIsolatedPositions");
}

void joinPaths(PenLayer* head, double tolerance) {
    for (PenLayer& layer : ringOf(head)) {
        if (layer.paths)
            joinLayer(layer, tolerance);
    }
    assertRingsSound(head, "joinPaths");
}

void reversePath(Path& path) {
    PathPoint* first = path.points;
    if (!first)
        return;
    PathPoint* point = first;
    do {
        std::swap(point->start, point->end);
        std::swap(point->prev, point->next);
        point = point->prev; // the former next
    } while (point != first);
    path.points = first->next; // the former last stretch
}

void fitPathBounds(Path& path) {
    if (!path.points)
        return;
    const PointRecord& origin = path.points->start;
    path.boxMin.x = path.boxMax.x = origin.x;
    path.boxMin.y = path.boxMax.y = origin.y;
    for (const PathPoint& point : ringOf(path.points)) {
        for (const PointRecord* p : {&point.start, &point.end}) {
            widen(path.boxMin.x, path.boxMax.x, p->x);
            widen(path.boxMin.y, path.boxMax.y, p->y);
        }
    }
}

void ExtentGatherer::add(const Path& path) {
    if (!m_found) {
        m_extent = {path.boxMin.x, path.boxMin.y, path.boxMax.x, path.boxMax.y};
        m_found = true;
    }
    widen(m_extent.minX, m_extent.maxX, path.boxMin.x);
    widen(m_extent.minX, m_extent.maxX, path.boxMax.x);
    widen(m_extent.minY, m_extent.maxY, path.boxMin.y);
    widen(m_extent.minY, m_extent.maxY, path.boxMax.y);
}

Bounds drawingBounds(PenLayer* head) {
    ExtentGatherer extent;
    for (PenLayer& layer : ringOf(head)) {
        for (Path& path : ringOf(layer.paths)) {
            fitPathBounds(path);
            extent.add(path);
        }
    }
    return extent.bounds();
}

void reduceOversize(PenLayer* head, double& resolution, int32_t& scaleDivisor) {
    reduceOversize(head, drawingBounds(head), resolution, scaleDivisor);
}

void reduceOversize(PenLayer* head, const Bounds& extent, double& resolution,
                    int32_t& scaleDivisor) {
    const double area = (extent.maxX - extent.minX) * (extent.maxY - extent.minY);
    // NaN (an infinite side times an empty one) compares false and leaves the drawing alone.
    if (!(area >= 200000000.0))
        return;
    // At least 2 for any area in range; an infinite area saturates to the largest divisor.
    const int32_t divisor = saturatingCast<int32_t>(area * 3.3333333333333334e-9 + 2.0);
    scaleDivisor = divisor;
    scaleDrawing(head, 1.0 / divisor);
    resolution *= 1.0 / divisor;
    assertRingsSound(head, "reduceOversize");
}

} // namespace brenvox
