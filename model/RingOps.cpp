// The list operations on drawings.
#include "RingOps.h"

#include <cstdio>
#include <cstdlib>

#include <algorithm>

namespace brenvox {

namespace {

// Breaks a ring into a null-terminated list and deletes it in one straight walk.
template <class T, class FreeOwned>
void deleteRing(T* head, FreeOwned freeOwned) {
    if (!head)
        return;
    // The last node's next is cleared so that the walk ends there instead of coming back to the
    // deleted head. In a ring of one, head->prev is the head itself and the walk makes a single
    // pass.
    head->prev->next = nullptr;
    while (head) {
        // The successor is read first, because the node is gone after the delete. What the node
        // owns is freed before it as well, while the pointer to it can still be read.
        T* next = head->next;
        freeOwned(*head);
        delete head;
        head = next;
    }
}

// The box only grows, so it must already be fitted to something. For a NaN coordinate std::min and
// std::max return their first argument, which keeps the old bound.
void widenBox(Path& path, double x, double y) {
    path.boxMin.x = std::min(path.boxMin.x, x);
    path.boxMin.y = std::min(path.boxMin.y, y);
    path.boxMax.x = std::max(path.boxMax.x, x);
    path.boxMax.y = std::max(path.boxMax.y, y);
}

} // namespace

void freeRing(PathPoint* head) {
    deleteRing(head, [](PathPoint&) {});
}

void freeRing(Path* head) {
    deleteRing(head, [](Path& path) { freeRing(path.points); });
}

void freeRing(PenLayer* head) {
    deleteRing(head, [](PenLayer& layer) { freeRing(layer.paths); });
}

PathPoint* copyPoints(const PathPoint* head) {
    if (!head)
        return nullptr;
    PathPoint* copyHead = nullptr;
    const PathPoint* point = head;
    // The head marks both the start and the end of the walk, so the test has to come after the
    // first copy.
    do {
        auto* copy = new PathPoint(*point);
        // The record copy brings the source's links along. They are turned to the copy itself,
        // making it a ring of one before it joins the new ring.
        copy->prev = copy->next = copy;
        ringAppend(copyHead, copy);
        point = point->next;
    } while (point != head);
    return copyHead;
}

Path* copyPath(const Path* path) {
    if (!path)
        return nullptr;
    auto* copy = new Path(*path);
    copy->prev = copy->next = copy;
    // The copied pointer still names the source's stretches. If both paths kept it, freeing them
    // would delete that ring twice.
    copy->points = nullptr;
    copy->points = copyPoints(path->points);
    return copy;
}

PenLayer* copyLayer(const PenLayer& layer, PenLayer*& targetHead) {
    auto* copy = new PenLayer(layer);
    copy->prev = copy->next = copy;
    // This must be null before the loop, or ringAppend would add the copies to the source layer's
    // own path ring.
    copy->paths = nullptr;
    if (layer.paths) {
        const Path* path = layer.paths;
        do {
            ringAppend(copy->paths, copyPath(path));
            path = path->next;
        } while (path != layer.paths);
    }
    ringAppend(targetHead, copy);
    return copy;
}

void freeLayers(PenLayer*& head) {
    freeRing(head);
    head = nullptr;
}

void freePoints(Path& path) {
    freeRing(path.points);
    path.points = nullptr;
}

PenLayer* findLayer(PenLayer* head, uint16_t pen) {
    // Where several layers share a pen, the first one from the head is returned.
    for (PenLayer& layer : ringOf(head)) {
        if (layer.pen == pen)
            return &layer;
    }
    return nullptr;
}

const PenLayer* findLayer(const PenLayer* head, uint16_t pen) {
    for (const PenLayer& layer : ringOf(head)) {
        if (layer.pen == pen)
            return &layer;
    }
    return nullptr;
}

void insertLayerSorted(PenLayer*& head, PenLayer* layer) {
    for (PenLayer& candidate : ringOf(head)) {
        // An equal pen stops the search too: pen 3 put into 1, 3, 5 lands between 1 and the old 3.
        // The result is in order only if the ring was ascending before.
        if (candidate.pen >= layer->pen) {
            ringInsertBefore(head, &candidate, layer);
            return;
        }
    }
    // An empty ring ends up here, and so does a pen above those present, such as 6 for 1, 3, 5.
    ringAppend(head, layer);
    assertRingsSound(head, "insertLayerSorted");
}

void pruneEmptyLayers(PenLayer*& head) {
    ringEraseIf(head, [](const PenLayer& layer) { return !layer.paths || !layer.paths->points; });
    assertRingsSound(head, "pruneEmptyLayers");
}

void scaleDrawing(PenLayer* head, double factor) {
    for (PenLayer& layer : ringOf(head)) {
        for (Path& path : ringOf(layer.paths)) {
            // The corners are scaled without being swapped, so the minimum stays the smaller one
            // only for factors that are not negative.
            path.boxMin.x *= factor;
            path.boxMin.y *= factor;
            path.boxMax.x *= factor;
            path.boxMax.y *= factor;
            for (PathPoint& point : ringOf(path.points)) {
                point.start.x *= factor;
                point.start.y *= factor;
                point.end.x *= factor;
                point.end.y *= factor;
            }
        }
    }
    assertRingsSound(head, "scaleDrawing");
}

void mirrorDrawingX(PenLayer* head, double axisX) {
    // A point at x goes to twice the axis minus x: with the axis at 10, 4 becomes 16.
    const double axisTwice = 2.0 * axisX;
    for (PenLayer& layer : ringOf(head)) {
        for (Path& path : ringOf(layer.paths)) {
            for (PathPoint& stretch : ringOf(path.points)) {
                stretch.start.x = axisTwice - stretch.start.x;
                stretch.end.x = axisTwice - stretch.end.x;
            }
            // Mirroring exchanges left and right, so each new bound comes from the opposite old
            // one: 4 to 7 about 10 becomes 13 to 16. The old minimum is kept because the next line
            // overwrites it.
            const double oldMinX = path.boxMin.x;
            path.boxMin.x = axisTwice - path.boxMax.x;
            path.boxMax.x = axisTwice - oldMinX;
        }
    }
    assertRingsSound(head, "mirrorDrawingX");
}

Path* makePath(double x1, double y1, double x2, double y2) {
    auto* path = new Path;
    auto* point = new PathPoint;
    point->start.x = x1;
    point->start.y = y1;
    point->end.x = x2;
    point->end.y = y2;
    path->points = point;
    // The ends may come in either order, so the box is sorted for each axis: (5, 1) to (2, 8)
    // gives the corners (2, 1) and (5, 8).
    path->boxMin.x = std::min(x1, x2);
    path->boxMin.y = std::min(y1, y2);
    path->boxMax.x = std::max(x1, x2);
    path->boxMax.y = std::max(y1, y2);
    return path;
}

void extendPath(Path& path, double x, double y) {
    auto* point = new PathPoint;
    // The head's prev is the last stretch, so this must be read before the new one is appended.
    // The start is then a point the box covers already, and only the new end has to widen it.
    point->start = path.points->prev->end;
    point->end.x = x;
    point->end.y = y;
    ringAppend(path.points, point);
    widenBox(path, x, y);
}

bool checkLinks(const PenLayer* head) {
    // Each ring's links are tested before it is walked, since a walk over broken links might never
    // come back to its head.
    if (!ringLinksSound(head))
        return false;
    for (const PenLayer& layer : ringOf(head)) {
        if (!ringLinksSound(layer.paths))
            return false;
        for (const Path& path : ringOf(layer.paths)) {
            if (!path.points || !ringLinksSound(path.points))
                return false;
        }
    }
    return true;
}

#ifndef NDEBUG
namespace {

[[noreturn]] void ringBroken(const char* operation, const char* what, std::size_t layer,
                             std::size_t path) {
    std::fprintf(stderr, "%s left a broken ring: %s (layer %zu, path %zu)\n", operation, what,
                 layer, path);
    std::abort();
}

bool outside(const PointRecord& point, const Path& path) {
    return point.x < path.boxMin.x || point.x > path.boxMax.x || point.y < path.boxMin.y ||
           point.y > path.boxMax.y;
}

} // namespace

void assertRingsSound(const PenLayer* head, const char* operation) {
    if (!ringLinksSound(head))
        ringBroken(operation, "layer links", 0, 0);
    // Both indices count from zero and serve only the message, which names the place of the first
    // fault met.
    std::size_t layerIndex = 0;
    for (const PenLayer& layer : ringOf(head)) {
        if (!ringLinksSound(layer.paths))
            ringBroken(operation, "path links", layerIndex, 0);
        std::size_t pathIndex = 0;
        for (const Path& path : ringOf(layer.paths)) {
            if (!ringLinksSound(path.points))
                ringBroken(operation, "stretch links", layerIndex, pathIndex);
            for (const PathPoint& stretch : ringOf(path.points)) {
                if (outside(stretch.start, path) || outside(stretch.end, path))
                    ringBroken(operation, "a stretch outside its path's box", layerIndex,
                               pathIndex);
            }
            ++pathIndex;
        }
        ++layerIndex;
    }
}
#endif

} // namespace brenvox
