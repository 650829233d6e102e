// The selection tools' area rules.
#include "Selection.h"

#include "model/Numeric.h"

#include <algorithm>

namespace brenvox {

// The pointer is compared in whole pixels, so the edges are too: 7 to 21 at zoom 1.5 gives 10.5 to
// 31.5 and thus 10 to 31.
ZoomedEdges zoomedEdges(const DRect& area, double zoom) {
    return {saturatingCast<int>(zoom * area.left), saturatingCast<int>(zoom * area.top),
            saturatingCast<int>(zoom * area.right), saturatingCast<int>(zoom * area.bottom)};
}

// With the far edges excluded, two areas that share an edge do not both claim its pixels, and one
// without width or height, or with swapped edges, holds no point.
bool inEdges(int left, int top, int right, int bottom, QPoint point) {
    return point.x() >= left && point.x() < right && point.y() >= top && point.y() < bottom;
}

namespace {

// The eight handle squares of an area, by code; the middles are 10 wide (or high) centred on
// the integer middle of the edges.
struct Squares {
    // Only a reference is kept, so the edges must outlive this object; both users build it from
    // their own parameter.
    const ZoomedEdges& e;
    // Integer division drops the half: edges 10 and 31 give 20, and the middle square then spans
    // 15 to 24.
    int mx() const { return (e.left + e.right) / 2; }
    int my() const { return (e.top + e.bottom) / 2; }
    // The size of the area is not looked at. On a small one the squares overlap or reach past the
    // opposite edge, so the caller sets the conditions and the order.
    bool hit(HandleCode code, QPoint p) const {
        switch (code) {
        case HandleCode::TopLeft:
            return inEdges(e.left, e.top, e.left + 10, e.top + 10, p);
        case HandleCode::TopRight:
            return inEdges(e.right - 10, e.top, e.right, e.top + 10, p);
        case HandleCode::BottomLeft:
            return inEdges(e.left, e.bottom - 10, e.left + 10, e.bottom, p);
        case HandleCode::BottomRight:
            return inEdges(e.right - 10, e.bottom - 10, e.right, e.bottom, p);
        case HandleCode::TopMiddle:
            return inEdges(mx() - 5, e.top, mx() + 5, e.top + 10, p);
        case HandleCode::BottomMiddle:
            return inEdges(mx() - 5, e.bottom - 10, mx() + 5, e.bottom, p);
        case HandleCode::RightMiddle:
            return inEdges(e.right - 10, my() - 5, e.right, my() + 5, p);
        case HandleCode::LeftMiddle:
            return inEdges(e.left, my() - 5, e.left + 10, my() + 5, p);
        case HandleCode::None:
        case HandleCode::Move:
            break;
        }
        return false;
    }
};

} // namespace

// The order of the tests settles overlaps: the corners come before the middles. The size limits
// drop handles as the area shrinks.
HandleCode pressHandle(const ZoomedEdges& e, QPoint p) {
    const Squares squares{e};
    const int w = e.right - e.left;
    const int h = e.bottom - e.top;
    // On a 10 by 10 area this square covers everything, so such an area can be resized but not
    // moved by a press.
    if (w >= 10 && h >= 10 && squares.hit(HandleCode::TopLeft, p))
        return HandleCode::TopLeft;
    if (w >= 22 && h >= 22) {
        if (squares.hit(HandleCode::TopRight, p))
            return HandleCode::TopRight;
        if (squares.hit(HandleCode::BottomLeft, p))
            return HandleCode::BottomLeft;
    }
    // At 20 by 10 the top-left square takes the left ten pixels and this one the right ten. At 15
    // by 15 neither condition holds and the top-left handle is the only one.
    if (((w >= 20 && h >= 10) || (w >= 10 && h >= 20)) && squares.hit(HandleCode::BottomRight, p))
        return HandleCode::BottomRight;
    // At a width of 20 the middle square spans 5 to 14 and the top-left one 0 to 9; the corner was
    // tested earlier, so 10 to 14 are left for the middle.
    if (h >= 33 && w >= 20) {
        if (squares.hit(HandleCode::TopMiddle, p))
            return HandleCode::TopMiddle;
        if (squares.hit(HandleCode::BottomMiddle, p))
            return HandleCode::BottomMiddle;
    }
    if (w >= 33 && h >= 20) {
        if (squares.hit(HandleCode::RightMiddle, p))
            return HandleCode::RightMiddle;
        if (squares.hit(HandleCode::LeftMiddle, p))
            return HandleCode::LeftMiddle;
    }
    return HandleCode::None;
}

// Opposite handles share a code, so the result suits the choice of a cursor but not a resize: the
// bottom-right square answers TopLeft, which would move the wrong corner.
HandleCode hoverHandle(const ZoomedEdges& e, QPoint p) {
    const Squares squares{e};
    if (squares.hit(HandleCode::TopLeft, p) || squares.hit(HandleCode::BottomRight, p))
        return HandleCode::TopLeft;
    if (squares.hit(HandleCode::TopRight, p) || squares.hit(HandleCode::BottomLeft, p))
        return HandleCode::TopRight;
    if (squares.hit(HandleCode::TopMiddle, p) || squares.hit(HandleCode::BottomMiddle, p))
        return HandleCode::TopMiddle;
    if (squares.hit(HandleCode::LeftMiddle, p) || squares.hit(HandleCode::RightMiddle, p))
        return HandleCode::LeftMiddle;
    return HandleCode::None;
}

namespace {

// The rule is pressHandle or hoverHandle, so both hit tests share the same search order and differ
// only in which squares count.
template <typename HandleRule>
AreaHit hitRectangle(std::span<const DRect> areas, double zoom, QPoint point, HandleRule rule) {
    // The handles of all areas are tried before any inside. A handle lying within an earlier,
    // overlapping area can therefore still be taken; in one pass that area's Move would hide it.
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const HandleCode code = rule(zoomedEdges(areas[i], zoom), point);
        if (code != HandleCode::None)
            return {static_cast<int>(i), code};
    }
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const ZoomedEdges e = zoomedEdges(areas[i], zoom);
        if (inEdges(e.left, e.top, e.right, e.bottom, point))
            return {static_cast<int>(i), HandleCode::Move};
    }
    return {};
}

} // namespace

AreaHit pressHitRectangle(std::span<const DRect> areas, double zoom, QPoint point) {
    return hitRectangle(areas, zoom, point, pressHandle);
}

AreaHit hoverHitRectangle(std::span<const DRect> areas, double zoom, QPoint point) {
    return hitRectangle(areas, zoom, point, hoverHandle);
}

std::vector<LineAreaSpan> lineAreaSpans(std::span<const DPoint> points,
                                        std::span<const int32_t> counts) {
    std::vector<LineAreaSpan> spans;
    std::size_t at = 0;
    for (const int32_t count : counts) {
        // The sign is tested before the cast, which would turn a negative count into a huge one.
        // The subtraction cannot wrap, as at never passes the number of points. With 10 points and
        // counts 4, 4, 4 the third claims 4 of the 2 left and ends the list; a bad count is not
        // skipped, because the start of the next area would be unknown.
        if (count <= 0 || static_cast<std::size_t>(count) > points.size() - at)
            break;
        spans.push_back({at, static_cast<std::size_t>(count)});
        at += static_cast<std::size_t>(count);
    }
    return spans;
}

// The span is not checked against the points, so it must come from lineAreaSpans over the same
// list.
QPolygon scaledPolygon(std::span<const DPoint> points, LineAreaSpan span, double scale) {
    QPolygon polygon;
    polygon.reserve(static_cast<qsizetype>(span.count));
    for (std::size_t i = span.first; i < span.first + span.count; ++i)
        polygon << QPoint(saturatingCast<int>(scale * points[i].x),
                          saturatingCast<int>(scale * points[i].y));
    return polygon;
}

int hitLineArea(std::span<const DPoint> points, std::span<const int32_t> counts, double scale,
                QPoint point, Qt::FillRule rule) {
    const std::vector<LineAreaSpan> spans = lineAreaSpans(points, counts);
    // No span is left out before the list ends, so k is also the index into the counts. Where
    // areas overlap the lowest index wins.
    for (std::size_t k = 0; k < spans.size(); ++k)
        if (scaledPolygon(points, spans[k], scale).containsPoint(point, rule))
            return static_cast<int>(k);
    return -1;
}

DRect resizedArea(const DRect& current, const DRect& press, double zoom, HandleCode handle,
                  QPoint shift, QPoint step) {
    // Starts from the current area, so edges the handle does not touch keep their place. A resize
    // sets the dragged edge from the press plus the whole shift, which keeps rounding from adding
    // up over many messages.
    DRect r{zoom * current.left, zoom * current.top, zoom * current.right, zoom * current.bottom};
    const double pressWidth = press.right - press.left;
    const double pressHeight = press.bottom - press.top;
    const bool corner = handle == HandleCode::TopLeft || handle == HandleCode::TopRight ||
                        handle == HandleCode::BottomLeft || handle == HandleCode::BottomRight;
    // Keeping the proportions of a press rectangle without width or height would divide by 0.
    if (corner && (pressWidth == 0.0 || pressHeight == 0.0))
        return r;
    switch (handle) {
    // The horizontal shift leads and the height follows. For a press rectangle of 0, 0 to 100, 50
    // at zoom 1 and a shift of 20, left becomes 20, the width 80, the height 40 and top 50 - 40 =
    // 10.
    case HandleCode::TopLeft:
        r.left = zoom * press.left + shift.x();
        r.top = r.bottom - (r.right - r.left) * pressHeight / pressWidth;
        break;
    case HandleCode::TopMiddle:
        r.top = zoom * press.top + shift.y();
        break;
    // Here the vertical shift leads and the width follows: the same rectangle with a shift of 10
    // down gets a height of 40, a width of 80 and right = 80.
    case HandleCode::TopRight:
        r.top = zoom * press.top + shift.y();
        r.right = r.left + (r.bottom - r.top) * pressWidth / pressHeight;
        break;
    case HandleCode::LeftMiddle:
        r.left = zoom * press.left + shift.x();
        break;
    case HandleCode::RightMiddle:
        r.right = zoom * press.right + shift.x();
        break;
    case HandleCode::BottomLeft:
        r.left = zoom * press.left + shift.x();
        r.bottom = r.top + (r.right - r.left) * pressHeight / pressWidth;
        break;
    case HandleCode::BottomMiddle:
        r.bottom = zoom * press.bottom + shift.y();
        break;
    case HandleCode::BottomRight:
        r.bottom = zoom * press.bottom + shift.y();
        r.right = r.left + (r.bottom - r.top) * pressWidth / pressHeight;
        break;
    // Moving adds the step since the last message to the current edges. The shift since the press
    // would be counted again with each message.
    case HandleCode::Move:
        r.left += step.x();
        r.right += step.x();
        r.top += step.y();
        r.bottom += step.y();
        break;
    case HandleCode::None:
        break;
    }
    return r;
}

std::optional<AutoScrollStep> autoScrollStep(const DRect& box, QPoint scroll, QSize client) {
    AutoScrollStep step;
    step.scroll = scroll;
    bool moved = false;
    // The edge is where the box begins, the position where the view begins. Edge 3 at position 8
    // moves the box by -3 and the scroll to 0. Five pixels are taken only when the edge is above
    // 5, and the position is larger still, so the new one stays above 0.
    const auto towardsStart = [&moved](double edge, int position, double& delta, int& newPosition) {
        if (position <= edge)
            return;
        moved = true;
        if (edge > 5) {
            delta = -5;
            newPosition = position - 5;
        } else {
            delta = -edge;
            newPosition = 0;
        }
    };
    // No upper limit is applied to the new position here.
    const auto towardsEnd = [&moved](double edge, int position, int size, double& delta,
                                     int& newPosition) {
        if (position + size >= edge)
            return;
        moved = true;
        delta = 5;
        newPosition = position + 5;
    };
    int x = scroll.x();
    int y = scroll.y();
    towardsStart(box.left, scroll.x(), step.dx, x);
    towardsStart(box.top, scroll.y(), step.dy, y);
    // Runs after the start tests and writes the same variables from the original position, so a
    // box sticking out on both sides of an axis scrolls towards its end.
    towardsEnd(box.right, scroll.x(), client.width(), step.dx, x);
    towardsEnd(box.bottom, scroll.y(), client.height(), step.dy, y);
    if (!moved)
        return std::nullopt;
    step.scroll = QPoint(x, y);
    return step;
}

// With 100 to 900 visible, a box from 50 to 300 counts, one from 50 to 950 does not. The
// comparisons are strict, so a box out on the left and flush with the right edge does not count
// either.
bool sticksOutOnOneSide(const DRect& b, QPoint scroll, QSize client) {
    const double sx = scroll.x();
    const double sy = scroll.y();
    const double ex = sx + client.width();
    const double ey = sy + client.height();
    return (b.left < sx && b.right < ex) || (b.left > sx && b.right > ex) ||
           (b.top < sy && b.bottom < ey) || (b.top > sy && b.bottom > ey);
}

// The counterpart for both sides: 50 to 950 over a visible 100 to 900. One axis is enough.
bool coversVisibleRange(const DRect& b, QPoint scroll, QSize client) {
    return (b.left < scroll.x() && b.right > scroll.x() + client.width()) ||
           (b.top < scroll.y() && b.bottom > scroll.y() + client.height());
}

bool acceptsResizedArea(const DRect& zoomed, DocumentKind kind) {
    if (kind == DocumentKind::Vector && (zoomed.left < 0.0 || zoomed.top < 0.0))
        return false;
    // Truncation makes 9.9 fail. A handle dragged past the opposite edge gives a negative size and
    // is refused by the same test.
    return saturatingCast<int>(zoomed.right - zoomed.left) >= 10 &&
           saturatingCast<int>(zoomed.bottom - zoomed.top) >= 10;
}

} // namespace brenvox
