// Moving the paths of a vector drawing with its selection area: at the press the paths inside
// the area are picked as a dark-blue preview that follows the drag; at the release they are
// extracted into a pen of their own and moved where the area went.
#include "ToolDispatcher.h"

#include "model/Numeric.h"

namespace brenvox {

namespace {

class PenMoveHandler : public ToolHandler {
public:
    bool applies(const ToolContext& context) const override {
        // While an imported layer is tied to its rectangle, dragging that rectangle stretches
        // the layer instead.
        if (context.import && context.import->importedLayer)
            return false;
        return context.kind == DocumentKind::Vector && context.penEditor && context.penDrawing &&
               (context.state.tool == ViewTool::AdjustLine ||
                context.state.tool == ViewTool::AdjustRectangle);
    }

    void leftDown(ToolContext& context, QPoint) override {
        PenEditor& editor = *context.penEditor;
        if (editor.preview())
            return;
        const std::optional<QPolygon> polygon = pressPolygon(context);
        if (!polygon)
            return;
        editor.pickPreview(context.penDrawing->layers.head(), *polygon, context.zoom());
        if (editor.preview())
            context.effects.repaintAll = true;
    }

    void mouseMove(ToolContext& context, QPoint) override { follow(context); }
    void timer(ToolContext& context) override { follow(context); }

    void leftUp(ToolContext& context, QPoint) override {
        PenEditor& editor = *context.penEditor;
        const bool previewed = editor.preview() != nullptr;
        editor.freePreview();
        if (previewed)
            context.effects.repaintAll = true;
        const std::optional<QPolygon> polygon = pressPolygon(context);
        if (!polygon)
            return;
        PenDrawing& drawing = *context.penDrawing;
        if (editor.extractPaths(drawing, *polygon, context.zoom()) != Extraction::Taken)
            return;
        const std::optional<QPoint> d = moved(context);
        if (d && !d->isNull())
            moveLayerNonNegative(*ringLast(drawing.layers.head()), d->x(), d->y());
        context.effects.drawingChanged = true;
        context.effects.repaintAll = true;
        context.markModified();
    }

    void abandon(ToolContext& context, AbandonReason) override {
        if (context.penEditor->preview()) {
            context.penEditor->freePreview();
            context.effects.repaintAll = true;
        }
    }

private:
    // The polygon the press picked from: the line area as the press found it, or the first
    // rectangle area when its inside was grabbed. Only a press that grabbed the area counts:
    // a click beside it gives no paths a new pen.
    static std::optional<QPolygon> pressPolygon(const ToolContext& context) {
        const SelectionState& state = context.state;
        if (state.handle != HandleCode::Move)
            return std::nullopt;
        if (state.tool == ViewTool::AdjustLine && !state.polygonBackup.empty())
            return truncatedPolygon(state.polygonBackup);
        if (state.tool == ViewTool::AdjustRectangle && !context.rectangles.empty())
            return rectanglePolygon(state.moveBase);
        return std::nullopt;
    }

    // How far the area moved since the press, truncated to view units.
    static std::optional<QPoint> moved(const ToolContext& context) {
        const SelectionState& state = context.state;
        if (state.tool == ViewTool::AdjustLine) {
            if (context.linePoints.empty() || state.polygonBackup.empty())
                return std::nullopt;
            const DPoint& now = context.linePoints.front();
            const DPoint& then = state.polygonBackup.front();
            return QPoint(saturatingCast<int>(now.x - then.x), saturatingCast<int>(now.y - then.y));
        }
        if (context.rectangles.empty())
            return std::nullopt;
        const DRect& now = context.rectangles.front();
        return QPoint(saturatingCast<int>(now.left - saturatingCast<int>(state.moveBase.left)),
                      saturatingCast<int>(now.top - saturatingCast<int>(state.moveBase.top)));
    }

    static void follow(ToolContext& context) {
        PenEditor& editor = *context.penEditor;
        if (!context.state.buttonDown || !editor.preview())
            return;
        const SelectionState& state = context.state;
        if (state.tool == ViewTool::AdjustLine && !context.linePoints.empty() &&
            !state.polygonBackup.empty())
            editor.placePreview(context.linePoints.front().x - state.polygonBackup.front().x,
                                context.linePoints.front().y - state.polygonBackup.front().y);
        else if (state.tool == ViewTool::AdjustRectangle && !context.rectangles.empty())
            editor.placePreview(context.rectangles.front().left - state.moveBase.left,
                                context.rectangles.front().top - state.moveBase.top);
        context.effects.repaintAll = true;
    }
};

} // namespace

std::unique_ptr<ToolHandler> makePenMoveHandler() {
    return std::make_unique<PenMoveHandler>();
}

} // namespace brenvox
