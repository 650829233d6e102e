// The Adjust line tool: a drag inside a line area moves it.
#include "ToolDispatcher.h"

#include "model/Numeric.h"

#include <algorithm>

namespace brenvox {

namespace {

DRect zoomedBox(const DRect& box, double z) {
    return {z * box.left, z * box.top, z * box.right, z * box.bottom};
}

// The zoomed box truncated to whole pixels, as the auto-scroll rules of a line area see it.
DRect truncatedZoomedBox(const DRect& box, double z) {
    return {double(saturatingCast<int>(z * box.left)), double(saturatingCast<int>(z * box.top)),
            double(saturatingCast<int>(z * box.right)),
            double(saturatingCast<int>(z * box.bottom))};
}

// The press picks an area, moves drag it and the release ends the drag; what has to last between
// these calls is kept in SelectionState. A Bitmap document saves the picked area's points in
// workingPolygon and checks its position at the release. A Vector document saves all points in
// polygonBackup, checks each step as it is made and follows the area with draggedBox, which steers
// the auto-scroll.
class AdjustLineHandler : public SingleToolHandler {
public:
    AdjustLineHandler()
        : SingleToolHandler(ViewTool::AdjustLine) {}

    void leftDown(ToolContext& context, QPoint client) override {
        SelectionState& state = context.state;
        const QPoint zoomed = context.zoomed(client);
        const double z = context.zoom();
        // The point is taken back to unzoomed units, matching the factor 1.0 of the hit test
        // below: at zoom 2 a zoomed x of 101 becomes 50.
        const QPoint point(saturatingCast<int>(zoomed.x() / z),
                           saturatingCast<int>(zoomed.y() / z));
        const int k =
            hitLineArea(context.linePoints, context.linePointCounts, 1.0, point, Qt::WindingFill);
        if (k >= 0) {
            state.handle = HandleCode::Move;
            state.selectedIndex = k;
            const LineAreaSpan span = spanOf(context, static_cast<std::size_t>(k));
            if (context.kind == DocumentKind::Bitmap) {
                // The exact points, so that putting the area back loses nothing.
                state.workingPolygon.assign(
                    context.linePoints.begin() + static_cast<std::ptrdiff_t>(span.first),
                    context.linePoints.begin() +
                        static_cast<std::ptrdiff_t>(span.first + span.count));
            } else {
                // A QRect counts both edge pixels in its width, so one is taken off to get the
                // largest coordinate back: points from x 10 to 30 have width 21, and 10 + 21 - 1 =
                // 30. The box stays unzoomed and is multiplied by the zoom where it is used.
                const QRect box = scaledPolygon(context.linePoints, span, 1.0).boundingRect();
                state.draggedBox = {double(box.left()), double(box.top()),
                                    double(box.left() + box.width() - 1),
                                    double(box.top() + box.height() - 1)};
            }
        }
        // All points are saved, not just the picked area, because an auto-scroll step shifts all
        // of them.
        if (context.kind == DocumentKind::Vector && !context.linePoints.empty())
            state.polygonBackup = context.linePoints;
    }

    void mouseMove(ToolContext& context, QPoint client) override {
        SelectionState& state = context.state;
        if (!state.buttonDown) {
            // Without a button down the move only sets the handle for the place under the pointer.
            // This test works in zoomed pixels, unlike the one of the press.
            state.handle = hitLineArea(context.linePoints, context.linePointCounts, context.zoom(),
                                       context.zoomed(client), Qt::OddEvenFill) >= 0
                               ? HandleCode::Move
                               : HandleCode::None;
            return;
        }
        // The index was stored by an earlier call, so it is compared with the present number of
        // areas before drag uses it unchecked.
        if (state.selectedIndex >= 0 &&
            static_cast<std::size_t>(state.selectedIndex) <
                lineAreaSpans(context.linePoints, context.linePointCounts).size())
            drag(context, client);
    }

    void leftUp(ToolContext& context, QPoint) override {
        SelectionState& state = context.state;
        // A Vector area needs no check here, since drag already refuses steps that would take it
        // below zero.
        if (context.kind != DocumentKind::Bitmap || state.selectedIndex < 0) {
            state.workingPolygon.clear();
            return;
        }
        const auto k = static_cast<std::size_t>(state.selectedIndex);
        if (k < lineAreaSpans(context.linePoints, context.linePointCounts).size()) {
            const LineAreaSpan span = spanOf(context, k);
            const double z = context.zoom();
            const PictureBounds& bounds = context.geometry.pictureBounds;
            const auto first = context.linePoints.begin() + static_cast<std::ptrdiff_t>(span.first);
            const auto last = first + static_cast<std::ptrdiff_t>(span.count);
            // One point outside is enough. The right and bottom bounds are in zoomed pixels: with
            // a zoom of 2 and a right bound of 800, x 400 still fits and x 401 gives 802, which is
            // off. Zero needs no zoom, as scaling keeps the sign.
            const bool off = std::any_of(first, last, [&](const DPoint& p) {
                return p.x < 0 || p.y < 0 || bounds.right < z * p.x || bounds.bottom < z * p.y;
            });
            // The sizes must agree, or the copy would write past the area or leave part of it
            // moved.
            if (off && state.workingPolygon.size() == span.count) {
                // Off the picture: the area goes back to where the press found it.
                std::copy(state.workingPolygon.begin(), state.workingPolygon.end(), first);
                context.markModified();
            }
        }
        state.workingPolygon.clear();
        context.effects.repaintAll = true;
    }

    void timer(ToolContext& context) override {
        SelectionState& state = context.state;
        if (state.selectedIndex < 0)
            return;
        const double z = context.zoom();
        // The scroll rules work on the zoomed box, while the box and the points are stored
        // unzoomed. The step is therefore divided by the zoom: 10 pixels at zoom 2 move them by 5.
        const std::optional<AutoScrollStep> step =
            autoScrollStep(zoomedBox(state.draggedBox, z), context.scroll, context.client);
        if (!step)
            return;
        const double dx = step->dx / z;
        const double dy = step->dy / z;
        DRect& box = state.draggedBox;
        box = {box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
        for (DPoint& point : context.linePoints)
            point = {point.x + dx, point.y + dy};
        ViewGeometry& geometry = context.geometry;
        // The extent grows to hold the moved box and is not reduced here when the box moves back.
        if (box.right > geometry.extentWidth) {
            geometry.extentWidth = box.right;
            context.effects.extentGrew = true;
        }
        if (box.bottom > geometry.extentHeight) {
            geometry.extentHeight = box.bottom;
            context.effects.extentGrew = true;
        }
        context.effects.scrollTo = step->scroll;
        context.effects.repaintAll = true;
        context.markModified();
    }

    // Puts the points back as the press found them, but only during a drag with an area picked;
    // otherwise the saved points may belong to an earlier press.
    void abandon(ToolContext& context, AbandonReason) override {
        SelectionState& state = context.state;
        if (!state.buttonDown || state.selectedIndex < 0)
            return;
        const auto k = static_cast<std::size_t>(state.selectedIndex);
        if (context.kind == DocumentKind::Vector) {
            if (state.polygonBackup.size() == context.linePoints.size())
                context.linePoints = state.polygonBackup;
        } else if (k < lineAreaSpans(context.linePoints, context.linePointCounts).size()) {
            const LineAreaSpan span = spanOf(context, k);
            if (state.workingPolygon.size() == span.count)
                std::copy(state.workingPolygon.begin(), state.workingPolygon.end(),
                          context.linePoints.begin() + static_cast<std::ptrdiff_t>(span.first));
        }
        context.effects.repaintAll = true;
    }

private:
    // The index is not checked, so k must be below the number of areas: leftDown takes it from the
    // hit test, the other methods compare it first.
    static LineAreaSpan spanOf(const ToolContext& context, std::size_t k) {
        return lineAreaSpans(context.linePoints, context.linePointCounts)[k];
    }

    // For a Vector document the order matters: an area too large to scroll ends the drag, a
    // running auto-scroll holds the area, and only then is the pointer's step applied. A Bitmap
    // document goes straight to the step.
    static void drag(ToolContext& context, QPoint client) {
        SelectionState& state = context.state;
        const double z = context.zoom();
        const bool vector = context.kind == DocumentKind::Vector;
        if (vector) {
            const DRect box = truncatedZoomedBox(state.draggedBox, z);
            if (coversVisibleRange(box, context.scroll, context.client)) {
                // A polygon larger than the window in an axis cannot scroll: the drag ends.
                if (state.autoScrollTimer) {
                    state.autoScrollTimer = false;
                    context.effects.stopAutoScroll = true;
                }
                state.lineAutoScroll = false;
                // Without an index, later moves and timer calls do nothing until a press picks an
                // area again.
                state.selectedIndex = -1;
                return;
            }
            if (state.lineAutoScroll) {
                // While it scrolls the area stays; a move against the scrolling stops it.
                const QPoint d = client - state.lastPosition;
                const double sx = context.scroll.x();
                const double sy = context.scroll.y();
                const double ex = sx + context.client.width();
                const double ey = sy + context.client.height();
                // Example: the window shows x 100 to 500 and the box spans 80 to 300, so it sticks
                // out on the left; a pointer move to the right stops the scrolling, one to the
                // left lets it go on. A box sticking out on both sides of an axis matches neither
                // of that axis's conditions.
                const bool stop = (box.left < sx && box.right < ex && d.x() > 0) ||
                                  (box.left > sx && box.right > ex && d.x() < 0) ||
                                  (box.top < sy && box.bottom < ey && d.y() > 0) ||
                                  (box.top > sy && box.bottom > ey && d.y() < 0);
                if (stop) {
                    state.lineAutoScroll = false;
                    state.autoScrollTimer = false;
                    context.effects.stopAutoScroll = true;
                }
                return;
            }
        }
        const std::optional<QPoint> step = dragStep(context, client);
        if (!step)
            return;
        const auto k = static_cast<std::size_t>(state.selectedIndex);
        const LineAreaSpan span = spanOf(context, k);
        const double dx = step->x() / z;
        const double dy = step->y() / z;
        const auto first = context.linePoints.begin() + static_cast<std::ptrdiff_t>(span.first);
        const auto last = first + static_cast<std::ptrdiff_t>(span.count);
        // The step is refused as a whole, not shortened, so the area keeps its shape: a point at x
        // 3 with a step of -5 holds back every point.
        if (vector && std::any_of(first, last,
                                  [&](const DPoint& p) { return p.x + dx < 0 || p.y + dy < 0; })) {
            context.effects.repaintAll = true;
            return;
        }
        // Repainting before and after the points change covers both the place the area leaves and
        // the one it reaches.
        context.repaintLineArea(k);
        for (auto it = first; it != last; ++it)
            *it = {it->x + dx, it->y + dy};
        context.repaintLineArea(k);
        if (step->x() != 0 || step->y() != 0)
            context.markModified();
        if (!vector)
            return;
        // The box has to move with the points, as the next drag step and the timer judge the
        // area's position by it alone.
        DRect& box = state.draggedBox;
        box = {box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
        const DRect zoomed = truncatedZoomedBox(box, z);
        const double sx = context.scroll.x();
        const double sy = context.scroll.y();
        const double ex = sx + context.client.width();
        const double ey = sy + context.client.height();
        // A step of zero in an axis also counts here: with the window at x 100 to 500 and the box
        // at 80 to 300, a purely vertical move starts the scrolling. Stopping it needs a real move
        // the other way.
        const bool start = (zoomed.left < sx && zoomed.right < ex && step->x() <= 0) ||
                           (zoomed.left > sx && zoomed.right > ex && step->x() >= 0) ||
                           (zoomed.top < sy && zoomed.bottom < ey && step->y() <= 0) ||
                           (zoomed.top > sy && zoomed.bottom > ey && step->y() >= 0);
        if (start) {
            // Both flags are set together with the effect: lineAutoScroll makes the following
            // moves wait in the branch above, and autoScrollTimer records that a timer is to be
            // stopped later.
            state.lineAutoScroll = true;
            state.autoScrollTimer = true;
            context.effects.startAutoScroll = true;
        }
    }
};

} // namespace

std::unique_ptr<ToolHandler> makeAdjustLineHandler() {
    return std::make_unique<AdjustLineHandler>();
}

} // namespace brenvox
