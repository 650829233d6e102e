// The line area tool: each click adds a corner of a polygon, the right button ends it.
#include "ToolDispatcher.h"

#include "texts/TextTable.h"

#include "platform/MessageService.h"

namespace brenvox {

namespace {

class LineAreaHandler : public SingleToolHandler {
public:
    LineAreaHandler()
        : SingleToolHandler(ViewTool::LineArea) {}

    void leftDown(ToolContext& context, QPoint client) override {
        if (context.kind == DocumentKind::Bitmap)
            addBitmapCorner(context, client);
        else if (context.kind == DocumentKind::Vector)
            addVectorCorner(context, client);
    }

    void rightUp(ToolContext& context, QPoint) override { endPolygon(context); }

    void abandon(ToolContext& context, AbandonReason reason) override {
        if (reason == AbandonReason::Escape)
            removePolygonInProgress(context);
        else
            endPolygon(context);
    }

private:
    static void addBitmapCorner(ToolContext& context, QPoint client) {
        SelectionState& state = context.state;
        if (state.polygonInProgress == 0 && context.linePointCounts.size() >= maxBitmapAreas) {
            // The document file keeps no more; an area that could not be saved is not made.
            platform::showMessage(interfaceText(3, 3));
            return;
        }
        context.linePoints.push_back(context.areaPoint(client));
        ++state.polygonInProgress;
        if (state.polygonInProgress > 1)
            context.linePointCounts.pop_back();
        context.linePointCounts.push_back(state.polygonInProgress);
        const PictureBounds& bounds = context.geometry.pictureBounds;
        if (!inEdges(bounds.left, bounds.top, bounds.right, bounds.bottom,
                     context.zoomed(client))) {
            // A click off the picture cancels the polygon; as its first corner it changes nothing.
            if (state.polygonInProgress == 1) {
                context.linePoints.pop_back();
                context.linePointCounts.pop_back();
                state.polygonInProgress = 0;
                return;
            }
            removePolygonInProgress(context);
        }
        context.effects.repaintAll = true;
        context.markModified();
    }

    static void addVectorCorner(ToolContext& context, QPoint client) {
        SelectionState& state = context.state;
        // One selection at a time: a line area replaces the rectangle area.
        context.rectangles.clear();
        if (state.polygonInProgress == 0)
            context.linePoints.clear();
        if (state.polygonFinished) {
            state.polygonFinished = false;
            context.linePoints.clear();
        }
        ++state.polygonInProgress;
        context.linePointCounts.clear();
        context.linePointCounts.push_back(state.polygonInProgress);
        context.linePoints.push_back(context.areaPoint(client));
        context.effects.repaintAll = true;
        context.markModified();
    }

    // The right button ends the polygon: one of fewer than 3 corners encloses nothing and goes.
    static void endPolygon(ToolContext& context) {
        SelectionState& state = context.state;
        if (state.polygonInProgress == 1 || state.polygonInProgress == 2)
            removePolygonInProgress(context);
        state.polygonInProgress = 0;
        if (context.kind == DocumentKind::Vector)
            state.polygonFinished = true;
        context.effects.repaintAll = true;
    }

    static void removePolygonInProgress(ToolContext& context) {
        SelectionState& state = context.state;
        if (state.polygonInProgress == 0)
            return;
        if (context.kind == DocumentKind::Vector) {
            context.linePoints.clear();
            context.linePointCounts.clear();
        } else if (!context.linePointCounts.empty()) {
            const auto count = static_cast<std::size_t>(context.linePointCounts.back());
            context.linePointCounts.pop_back();
            context.linePoints.resize(context.linePoints.size() -
                                      std::min(count, context.linePoints.size()));
        }
        state.polygonInProgress = 0;
        context.effects.repaintAll = true;
        context.markModified();
    }
};

} // namespace

std::unique_ptr<ToolHandler> makeLineAreaHandler() {
    return std::make_unique<LineAreaHandler>();
}

} // namespace brenvox
