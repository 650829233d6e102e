// The Adjust rectangle tool: handles resize a rectangle area, its inside moves it.
#include "ToolDispatcher.h"

#include "model/Numeric.h"

namespace brenvox {

namespace {

// Lets the user reshape or move one rectangle area: the press picks the area and keeps a copy of
// it, moves change the stored area in place, and a release off the picture or an abandoned drag
// puts a copy back. Areas are stored unzoomed, while hit tests, limits and scroll decisions use
// zoomed boxes, so results are divided by the zoom before they are stored. The index, the handle
// and the copies live in the shared SelectionState, so the later steps rely on what the press left
// there. In vector documents a move can also start auto-scroll, and the timer then carries the
// area along with the view.
DRect zoomedBox(const DRect& area, double z) {
    return {z * area.left, z * area.top, z * area.right, z * area.bottom};
}

class AdjustRectangleHandler : public SingleToolHandler {
public:
    AdjustRectangleHandler()
        : SingleToolHandler(ViewTool::AdjustRectangle) {}

    void leftDown(ToolContext& context, QPoint client) override {
        SelectionState& state = context.state;
        const AreaHit hit =
            pressHitRectangle(context.rectangles, context.zoom(), context.zoomed(client));
        if (hit.index >= 0) {
            state.selectedIndex = hit.index;
            state.handle = hit.handle;
            // Taken before any move changes the area: drag works from this copy and the whole
            // distance since the press, and abandon writes it back.
            state.pressRectangle = context.rectangles[static_cast<std::size_t>(hit.index)];
            // Bitmap areas get a second copy, which leftUp uses for its check against the picture
            // bounds.
            if (context.kind == DocumentKind::Bitmap)
                state.restoreRectangle = state.pressRectangle;
        }
        if (context.kind == DocumentKind::Vector && !context.rectangles.empty())
            state.moveBase = context.rectangles.front();
    }

    void mouseMove(ToolContext& context, QPoint client) override {
        SelectionState& state = context.state;
        // With the button up a move changes nothing but the handle, which the view reads to choose
        // the cursor.
        if (!state.buttonDown) {
            state.handle =
                hoverHitRectangle(context.rectangles, context.zoom(), context.zoomed(client))
                    .handle;
            return;
        }
        // The index is -1 once drag has ended a move early, and it may also lie past the end of
        // the list, so it is checked before use.
        if (state.selectedIndex < 0 ||
            static_cast<std::size_t>(state.selectedIndex) >= context.rectangles.size())
            return;
        drag(context, client);
    }

    void leftUp(ToolContext& context, QPoint) override {
        SelectionState& state = context.state;
        if (context.kind != DocumentKind::Bitmap || state.selectedIndex < 0 ||
            static_cast<std::size_t>(state.selectedIndex) >= context.rectangles.size())
            return;
        DRect& area = context.rectangles[static_cast<std::size_t>(state.selectedIndex)];
        const double z = context.zoom();
        const PictureBounds& bounds = context.geometry.pictureBounds;
        context.repaintArea(state.restoreRectangle);
        // Left and top are tested unzoomed because a positive zoom does not change their sign.
        // Right and bottom are compared zoomed: with bounds.right 200 and zoom 2, an area.right of
        // 101 gives 202 and is refused, while 100 gives 200 and stays.
        if (area.left < 0 || area.top < 0 || bounds.right < saturatingCast<int>(z * area.right) ||
            bounds.bottom < saturatingCast<int>(z * area.bottom)) {
            // Off the picture: the area goes back to where the press found it.
            context.repaintArea(area);
            area = state.restoreRectangle;
            context.markModified();
        }
        state.restoreRectangle = {};
    }

    void timer(ToolContext& context) override {
        SelectionState& state = context.state;
        if (state.selectedIndex < 0 ||
            static_cast<std::size_t>(state.selectedIndex) >= context.rectangles.size())
            return;
        DRect& area = context.rectangles[static_cast<std::size_t>(state.selectedIndex)];
        const double z = context.zoom();
        // The step comes in zoomed pixels together with the scroll position that belongs to it; no
        // step means there is nothing to scroll, and the area stays put.
        const std::optional<AutoScrollStep> step =
            autoScrollStep(zoomedBox(area, z), context.scroll, context.client);
        if (!step)
            return;
        // Opposite edges move by the same amount, so the size is kept. A dx of 10 at zoom 2 shifts
        // both left and right by 5.
        area.left += step->dx / z;
        area.right += step->dx / z;
        area.top += step->dy / z;
        area.bottom += step->dy / z;
        // The extent has to take in the moved area in the same pass, because the view sets its
        // scroll sizes from it before it scrolls to the new position.
        growExtent(context, area);
        context.effects.scrollTo = step->scroll;
        context.effects.repaintAll = true;
        context.markModified();
    }

    // Puts the pressed rectangle back for both document kinds, but just while the button is down
    // and the index is still valid.
    void abandon(ToolContext& context, AbandonReason) override {
        SelectionState& state = context.state;
        if (!state.buttonDown || state.selectedIndex < 0 ||
            static_cast<std::size_t>(state.selectedIndex) >= context.rectangles.size())
            return;
        context.rectangles[static_cast<std::size_t>(state.selectedIndex)] = state.pressRectangle;
        context.effects.repaintAll = true;
    }

private:
    // Widens the unzoomed extent to hold the area, each axis on its own, and never shrinks it. The
    // extentGrew flag makes the view recompute its scroll sizes.
    static void growExtent(ToolContext& context, const DRect& area) {
        ViewGeometry& geometry = context.geometry;
        if (area.right > geometry.extentWidth) {
            geometry.extentWidth = area.right;
            context.effects.extentGrew = true;
        }
        if (area.bottom > geometry.extentHeight) {
            geometry.extentHeight = area.bottom;
            context.effects.extentGrew = true;
        }
    }

    static void drag(ToolContext& context, QPoint client) {
        SelectionState& state = context.state;
        const auto index = static_cast<std::size_t>(state.selectedIndex);
        const double z = context.zoom();
        DRect& area = context.rectangles[index];
        if (context.kind == DocumentKind::Vector && state.handle == HandleCode::Move &&
            coversVisibleRange(zoomedBox(area, z), context.scroll, context.client)) {
            // An area larger than the window in an axis cannot scroll: the drag ends.
            if (state.autoScrollTimer) {
                state.autoScrollTimer = false;
                context.effects.stopAutoScroll = true;
            }
            // With the index at -1, later moves, timer ticks, the release and abandon return
            // early, so the area stays where the last accepted step left it.
            state.selectedIndex = -1;
            return;
        }
        const std::optional<QPoint> step = dragStep(context, client);
        if (!step)
            return;
        const DRect before = zoomedBox(area, z);
        const DRect after = resizedArea(area, state.pressRectangle, z, state.handle,
                                        client - state.pressPosition, *step);
        // An unchanged box ends the step here, so a move without effect neither repaints nor marks
        // the document modified.
        if (after.left == before.left && after.top == before.top && after.right == before.right &&
            after.bottom == before.bottom)
            return;
        // A refused box drops the whole step; the area keeps its last accepted shape and the drag
        // goes on.
        if (!acceptsResizedArea(after, context.kind))
            return;
        // Repainted before and after the change, so that both the old outline and the new one are
        // covered.
        context.repaintArea(area);
        area = {after.left / z, after.top / z, after.right / z, after.bottom / z};
        context.repaintArea(area);
        context.markModified();
        if (context.kind != DocumentKind::Vector)
            return;
        growExtent(context, area);
        // The flag keeps the timer from being started again on each move while the area still
        // sticks out.
        if (state.handle == HandleCode::Move && !state.autoScrollTimer &&
            sticksOutOnOneSide(after, context.scroll, context.client)) {
            state.autoScrollTimer = true;
            context.effects.startAutoScroll = true;
        }
    }
};

} // namespace

std::unique_ptr<ToolHandler> makeAdjustRectangleHandler() {
    return std::make_unique<AdjustRectangleHandler>();
}

} // namespace brenvox
