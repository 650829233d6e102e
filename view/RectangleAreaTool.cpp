// The rectangle area tool: a drag spans a new rectangle area.
#include "ToolDispatcher.h"

#include "texts/TextTable.h"

#include "platform/MessageService.h"

#include <algorithm>

namespace brenvox {

namespace {

class RectangleAreaHandler : public SingleToolHandler {
public:
    RectangleAreaHandler()
        : SingleToolHandler(ViewTool::RectangleArea) {}

    void leftUp(ToolContext& context, QPoint client) override {
        if (!context.state.buttonDown)
            return;
        const QPoint a = context.zoomed(context.state.pressPosition);
        const QPoint b = context.zoomed(client);
        if (context.kind == DocumentKind::Bitmap) {
            // Both corners must lie on the picture (a capture lets the pointer leave it).
            const PictureBounds& bounds = context.geometry.pictureBounds;
            for (const QPoint p : {a, b})
                if (p.x() < 0 || p.y() < 0 || p.x() > bounds.right || p.y() > bounds.bottom)
                    return;
        }
        const int left = std::min(a.x(), b.x());
        const int right = std::max(a.x(), b.x());
        const int top = std::min(a.y(), b.y());
        const int bottom = std::max(a.y(), b.y());
        if (right - left < 10 || bottom - top < 10)
            return;
        if (context.kind == DocumentKind::Bitmap && context.rectangles.size() >= maxBitmapAreas) {
            // The document file keeps no more; an area that could not be saved is not made.
            platform::showMessage(interfaceText(3, 3));
            return;
        }
        if (context.import && context.import->importedLayer) {
            // A new rectangle ends the tie of the imported layer to its own: in a picture that
            // rectangle goes first; a vector drawing's selection is replaced below anyway.
            context.import->importedLayer = false;
            if (context.kind == DocumentKind::Bitmap && !context.rectangles.empty()) {
                context.repaintArea(context.rectangles.back());
                context.rectangles.pop_back();
            }
        }
        renumberForNewRectangle(context.groups, context.rectangles.size());
        if (context.kind == DocumentKind::Vector) {
            // One selection at a time in a vector drawing.
            context.rectangles.clear();
            context.linePoints.clear();
            context.linePointCounts.clear();
            context.effects.repaintAll = true;
        }
        const double z = context.zoom();
        context.rectangles.push_back({left / z, top / z, right / z, bottom / z});
        context.repaintArea(context.rectangles.back());
        context.markModified();
    }
};

} // namespace

std::unique_ptr<ToolHandler> makeRectangleAreaHandler() {
    return std::make_unique<RectangleAreaHandler>();
}

} // namespace brenvox
