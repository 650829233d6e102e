// The list operations on drawings that every subsystem uses: copy, free, find, insert, prune,
// scale.
#pragma once

#include "PenLayer.h"
#include "Ring.h"

#include <cstdint>

namespace brenvox {

// Deep copy of one layer (every field, its paths and stretches; only links are new), appended at
// the end of `targetHead`. An empty target becomes the copy alone. Returns the copy.
PenLayer* copyLayer(const PenLayer& layer, PenLayer*& targetHead);

// Deep copy of one path as a ring of its own; null gives null.
Path* copyPath(const Path* path);

// Copy of a whole stretch ring in the same order; null gives null.
PathPoint* copyPoints(const PathPoint* head);

// Frees every layer, path and stretch reachable from the head and sets the head to null.
void freeLayers(PenLayer*& head);

// Frees the path's stretch ring and sets its head to null; the path record itself stays.
void freePoints(Path& path);

// The layer with that pen number, or null.
PenLayer* findLayer(PenLayer* head, uint16_t pen);
const PenLayer* findLayer(const PenLayer* head, uint16_t pen);

// Inserts a lone layer before the first layer whose pen is not smaller than its own, at the end
// when there is none; landing before the head makes it the head.
void insertLayerSorted(PenLayer*& head, PenLayer* layer);

// Removes (and frees) every layer that has no path or whose first path has no stretch. The head
// moves on when the head goes; an emptied ring gives null.
void pruneEmptyLayers(PenLayer*& head);

// Multiplies every coordinate (both box corners, both points of every stretch) by the factor.
void scaleDrawing(PenLayer* head, double factor);

// Mirrors every point and box of the drawing about the vertical line x = `axisX`.
void mirrorDrawingX(PenLayer* head, double axisX);

// A new path holding one stretch from (x1, y1) to (x2, y2) with its box fitted.
Path* makePath(double x1, double y1, double x2, double y2);

// Appends a stretch from the path's current end to (x, y), widening the box. The path must
// already hold a stretch.
void extendPath(Path& path, double x, double y);

// The start of the first stretch and the end of the last stretch of a path with stretches.
inline PointRecord& firstStart(Path& path) {
    return path.points->start;
}
inline PointRecord& lastEnd(Path& path) {
    return path.points->prev->end;
}
inline const PointRecord& firstStart(const Path& path) {
    return path.points->start;
}
inline const PointRecord& lastEnd(const Path& path) {
    return path.points->prev->end;
}

// True when every ring of the drawing (layers, paths, stretches) is soundly linked and no path
// has a null stretch ring. Used by tests after every mutation.
bool checkLinks(const PenLayer* head);

// The ring invariants after an operation that changed rings: every ring of the drawing soundly
// linked, and every path's box enclosing both points of each of its stretches (NaN coordinates
// compare as inside). Debug builds stop at once with the operation's name and where the ring is
// broken, so that a fault shows where it is made rather than later; release builds check
// nothing.
#ifdef NDEBUG
inline void assertRingsSound(const PenLayer*, const char*) {}
#else
void assertRingsSound(const PenLayer* head, const char* operation);
#endif

} // namespace brenvox
