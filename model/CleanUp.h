// Clean-up every import runs: normalisation, pruning, ordering, joining, bounds, oversize.
#pragma once

#include "PenLayer.h"

#include <cstdint>

namespace brenvox {

struct DrawingSize {
    double width = 0.0;
    double height = 0.0;
};

struct Bounds {
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
};

// The extent over path boxes as drawingBounds takes it: the first path's box, widened over every
// box after it, NaN values skipped.
class ExtentGatherer {
public:
    void add(const Path& path);
    bool found() const { return m_found; }
    // All zero when no path was added.
    Bounds bounds() const { return m_extent; }

private:
    bool m_found = false;
    Bounds m_extent;
};

// What normalisation does with the paths' `dot` flags: the plot and stitch readers clear them,
// DXF import keeps its points as dots.
enum class DotFlags { Clear, Keep };

// Moves the drawing so that its bounding box starts at (offsetX, offsetY) and turns the y axis
// over (file y up becomes drawing y down). The extent is taken from the paths' boxes. Returns it
// (width and height); zero for a drawing without paths.
//
// With DotFlags::Clear every `dot` flag is cleared. With DotFlags::Keep the flags stay, the box
// goes to (0, 0) whatever the offsets, and a drawing whose left or lower edge is not finite is
// left where it is (DXF import's rules).
DrawingSize normaliseDrawing(PenLayer* head, double offsetX, double offsetY,
                             DotFlags dots = DotFlags::Clear);

// Removes paths that are a single position (one stretch, start equal to end), except a layer's
// only path.
void dropIsolatedPositions(PenLayer* head);

// Reorders the paths of every layer nearest-first, starting from the layer's first path, which
// stays the head. The distance of a candidate is the least squared distance between its two ends
// (start of the first stretch, end of the last) and those of the path chosen last; on equal
// distances the earliest remaining path in ring order wins. An end with an infinite or NaN
// coordinate is infinitely far from every end. Paths are never reversed. Runs in about n log n
// per layer with exactly the order of the plain quadratic scan.
void orderPathsByProximity(PenLayer* head);

// Joins neighbouring open paths whose ends lie within `tolerance` in x and y, and closes paths
// whose ends meet within it exactly.
void joinPaths(PenLayer* head, double tolerance);

// Reverses the direction of a path; the former last stretch becomes the first. The box stays.
void reversePath(Path& path);

// Sets the path's box to the exact extent of both points of every stretch, skipping NaN
// coordinates as drawingBounds does.
void fitPathBounds(Path& path);

// Fits every path's box, then returns the exact extent over all paths of all layers; all zero for
// a drawing without paths. NaN coordinates are skipped (an extent is NaN only when every value of
// it is NaN).
Bounds drawingBounds(PenLayer* head);

// Shrinks a drawing whose bounding-box area is 200000000 square units or more by the integer
// divisor F (area * 3.3333333333333334e-9 + 2, truncated): coordinates and `resolution` are
// multiplied by 1/F and F is stored in `scaleDivisor`. Otherwise nothing changes. The box is
// that of drawingBounds (every path's box is refitted). An infinite area saturates F to the
// largest 32-bit value; a NaN area (an infinite side times an empty one) changes nothing.
void reduceOversize(PenLayer* head, double& resolution, int32_t& scaleDivisor);

// The same with the extent drawingBounds would give already known (smoothDrawing returns it):
// the boxes are not fitted again.
void reduceOversize(PenLayer* head, const Bounds& extent, double& resolution,
                    int32_t& scaleDivisor);

} // namespace brenvox
