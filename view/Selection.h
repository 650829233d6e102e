// The selection tools' state and the rules of their areas: hit tests, handles, resizing, moving.
#pragma once

#include "ViewGeometry.h"
#include "ViewPainter.h"

#include "model/DRect.h"

#include <QPoint>
#include <QPolygon>
#include <QRect>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace brenvox {

// Which part of a rectangle area the pointer holds (the `handle code`).
enum class HandleCode : int {
    None = 0,
    TopLeft = 1,
    TopMiddle = 2,
    TopRight = 3,
    LeftMiddle = 4,
    RightMiddle = 5,
    BottomLeft = 6,
    BottomMiddle = 7,
    BottomRight = 8,
    Move = 9, // the inside of the area
};

// The tool state a view holds between mouse messages. What painting shows of it is the
// ViewInteraction part (tool, button, positions, the grey press copies of a bitmap drag).
// Positions are client pixels; the press copies are in area units (view units of a vector
// document, picture pixels of a bitmap document).
struct SelectionState : ViewInteraction {
    int selectedIndex = -1; // the rectangle or line area being dragged
    HandleCode handle = HandleCode::None;
    DRect pressRectangle; // the selected rectangle at the press: the base of every resize
    DRect moveBase;       // vector documents: the first rectangle area at the press
    std::vector<DPoint> polygonBackup; // vector documents: every line-area point at the press
    DRect draggedBox;                  // vector documents: the box of the dragged line area
    bool polygonFinished = false;      // vector documents: the next click starts a new polygon
    // The pointer rule of the drags: whether the pointer was inside the client area at the
    // previous message, and where it left.
    bool inside = true;
    QPoint leftAt;
    bool lineAutoScroll = false; // the line-area auto-scroll is running
    bool autoScrollTimer = false;
    // Zoomed pixels of the last right-button press that opened the context menu; Remove block
    // and Group settings find their blocks by it.
    QPoint contextMenuPoint;
};

// At most this many rectangle areas and as many line areas fit a bitmap .carve document.
inline constexpr std::size_t maxBitmapAreas = 256;

// Truncated zoomed edges of a rectangle area: (trunc(z·left), ..., trunc(z·bottom)).
struct ZoomedEdges {
    int left, top, right, bottom;
};
ZoomedEdges zoomedEdges(const DRect& area, double zoom);

// Whether `point` lies in (left, top, right, bottom), left and top included, right and bottom
// excluded.
bool inEdges(int left, int top, int right, int bottom, QPoint point);

// The handle a left-button press at zoomed point `point` takes on a rectangle area with the
// press's size conditions, or None.
HandleCode pressHandle(const ZoomedEdges& edges, QPoint point);
// The handle the hover cursor shows: every square regardless of size, code 1 for the top-left
// and bottom-right squares, 3 for the other two corners, 2 for the top and bottom middles, 4 for
// the left and right middles; None when no square holds the point (the inside is not tested).
HandleCode hoverHandle(const ZoomedEdges& edges, QPoint point);

// The press's hit test over every rectangle area at zoomed point `point`: the first area whose
// handle is hit, otherwise the first whose inside holds it with code Move.
struct AreaHit {
    int index = -1;
    HandleCode handle = HandleCode::None;
};
AreaHit pressHitRectangle(std::span<const DRect> areas, double zoom, QPoint point);
AreaHit hoverHitRectangle(std::span<const DRect> areas, double zoom, QPoint point);

// The line areas as polygons: area k is counts[k] points starting after the points of the areas
// before it. Counts that claim more points than exist end the list.
struct LineAreaSpan {
    std::size_t first = 0;
    std::size_t count = 0;
};
std::vector<LineAreaSpan> lineAreaSpans(std::span<const DPoint> points,
                                        std::span<const int32_t> counts);
// Area k's points with each coordinate truncated from scale·x, scale·y.
QPolygon scaledPolygon(std::span<const DPoint> points, LineAreaSpan span, double scale);
// The first line area containing `point`, its points scaled by `scale` and truncated, under
// the fill rule; −1 when none.
int hitLineArea(std::span<const DPoint> points, std::span<const int32_t> counts, double scale,
                QPoint point, Qt::FillRule rule);

// A resize or move of a rectangle area by handle: `current` is the area and `press` the press
// rectangle (both area units), `pointerShift` the pointer's movement since the
// press and `step` its movement since the last message (both client pixels). Returns the new
// zoomed edges; the corner handles keep the press rectangle's proportions with the opposite
// corner fixed. A press rectangle without width or height gives no change for the corners.
DRect resizedArea(const DRect& current, const DRect& press, double zoom, HandleCode handle,
                  QPoint pointerShift, QPoint step);
// Whether a resized zoomed area may replace the old one: both sides stay at least 10 pixels
// (an area narrower than that could no longer be hit), and in a vector document neither left
// nor top becomes negative.
bool acceptsResizedArea(const DRect& zoomed, DocumentKind kind);

// One tick of the auto-scroll of a dragged box: `zoomedBox` is the box's edges times the zoom.
// A box sticking out at the left or top scrolls 5 pixels that way (at most to 0), one sticking
// out at the right or bottom 5 pixels the other way; the box moves along by the same step.
// Nothing when the box sticks out nowhere.
struct AutoScrollStep {
    double dx = 0.0; // zoomed pixels the box moves
    double dy = 0.0;
    QPoint scroll; // the new scroll position
};
std::optional<AutoScrollStep> autoScrollStep(const DRect& zoomedBox, QPoint scroll, QSize client);

// Whether a zoomed box sticks out of the visible range on exactly one side of an axis, which
// starts the auto-scroll of a move.
bool sticksOutOnOneSide(const DRect& zoomedBox, QPoint scroll, QSize client);
// Whether a zoomed box reaches beyond both sides of the visible range in an axis, which ends a
// move drag.
bool coversVisibleRange(const DRect& zoomedBox, QPoint scroll, QSize client);

// The renumbering when a rectangle area is appended: with `rectangleCount` areas before it, every
// pair whose block lies above that count moves up by one, in place.
template <typename Pairs>
void renumberForNewRectangle(Pairs& pairs, std::size_t rectangleCount) {
    for (auto& pair : pairs)
        if (pair.first > static_cast<int32_t>(rectangleCount))
            ++pair.first;
}

} // namespace brenvox
