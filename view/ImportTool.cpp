// The placement click of an imported plot file, the stretching of the imported layer with its
// rectangle area, and the tools that end that tie.
#include "ToolDispatcher.h"

#include "formats/PlotReader.h"
#include "model/RingOps.h"
#include "platform/MessageService.h"
#include "texts/TextTable.h"

namespace brenvox {

namespace {

// Places an imported plot file with one click and then keeps its layer tied to a rectangle area.
// While pending is set, a left release inside the view reads the file, appends a layer, a pen list
// entry and a rectangle, and switches to AdjustRectangle. From then on importedLayer is set, and
// mouse moves, timer ticks, releases and an abandon refit the layer to that rectangle. A left
// press with the LineArea tool ends the tie. The state lives in the context, not in the handler.
class ImportHandler : public ToolHandler {
public:
    // The other methods dereference import and penDrawing unchecked, so they rely on this test
    // having passed.
    bool applies(const ToolContext& context) const override {
        return context.import && context.penDrawing &&
               (context.import->pending || context.import->importedLayer);
    }

    void leftDown(ToolContext& context, QPoint) override {
        ImportState& import = *context.import;
        // A pending placement is made on the release, so the press must not touch the rectangles
        // yet.
        if (import.pending || !import.importedLayer)
            return;
        if (context.state.tool != ViewTool::LineArea)
            return;
        // A click of the line tool ends the tie: the imported rectangle goes (a vector drawing
        // keeps one selection, so all its rectangles go), the layer stays. A new rectangle
        // ends it where the rectangle is made.
        import.importedLayer = false;
        // In a bitmap the imported rectangle is the last one, because place() pushes it to the
        // back; earlier areas stay.
        if (context.kind == DocumentKind::Bitmap) {
            if (!context.rectangles.empty())
                context.rectangles.pop_back();
        } else {
            context.rectangles.clear();
        }
        context.effects.repaintAll = true;
        context.markModified();
    }

    void mouseMove(ToolContext& context, QPoint) override { stretch(context); }
    void timer(ToolContext& context) override { stretch(context); }
    void abandon(ToolContext& context, AbandonReason) override { stretch(context); }

    void leftUp(ToolContext& context, QPoint client) override {
        ImportState& import = *context.import;
        if (!import.pending) {
            stretch(context);
            return;
        }
        // Until the placement is made the mouse stays with the view.
        if (!context.state.buttonDown || !context.inClient(client)) {
            // Returning with pending still set lets the user try the placement again.
            context.effects.releaseMouse = false;
            return;
        }
        // Both edges of the picture count as inside. A vector drawing skips this test, since
        // place() can enlarge its extent instead.
        const QPoint zoomed = context.zoomed(client);
        const PictureBounds& bounds = context.geometry.pictureBounds;
        if (context.kind == DocumentKind::Bitmap &&
            !(zoomed.x() >= bounds.left && zoomed.x() <= bounds.right && zoomed.y() >= bounds.top &&
              zoomed.y() <= bounds.bottom)) {
            context.effects.releaseMouse = false;
            return;
        }
        import.pending = false;
        // pending is already cleared, so an attempt that fails inside place() also ends the
        // placement.
        context.effects.releaseMouse = true;
        place(context, zoomed);
    }

private:
    // The steps that can fail come before the first change to the drawing, so an early return
    // leaves layers, pen list and rectangles as they were.
    static void place(ToolContext& context, QPoint zoomed) {
        ImportState& import = *context.import;
        PenDrawing& drawing = *context.penDrawing;
        const double z = context.zoom();
        ImportTarget target;
        target.kind = context.kind;
        target.zoom = z;
        // Zoomed pixels become view units: a click at 300 with zoom 2 gives 150.
        target.a = zoomed.x() / z;
        target.b = zoomed.y() / z;
        target.scale = import.scale;
        target.pictureWidth = context.geometry.pictureWidth;
        target.pictureHeight = context.geometry.pictureHeight;
        PlotReader reader;
        reader.setOffsetX(target.a);
        reader.setOffsetY(target.b);
        LayerRing read = reader.readPlotFile(import.path);
        if (!read)
            return;
        const std::optional<int> pen = importPen(drawing.penList, context.kind);
        if (!pen) {
            platform::showMessage(interfaceText(3, 9));
            return;
        }
        std::optional<PlacedImport> placed = placeImport(std::move(read), target, *pen);
        if (!placed)
            return;
        ++import.counter;
        import.importedLayer = true;
        if (context.kind == DocumentKind::Vector) {
            context.rectangles.clear();
            ViewGeometry& geometry = context.geometry;
            // Leaves 20 zoomed pixels beyond the plot: maxX 500 at zoom 2 needs a width of 510.
            // The extent only grows, so with 400 x 300 and a needed 510 x 200 it becomes 510 x
            // 300.
            const double width = placed->maxX + 20.0 / z;
            const double height = placed->maxY + 20.0 / z;
            if (width > geometry.extentWidth || height > geometry.extentHeight) {
                geometry.extentWidth = std::max(geometry.extentWidth, width);
                geometry.extentHeight = std::max(geometry.extentHeight, height);
                context.effects.extentGrew = true;
            }
        }
        context.rectangles.push_back(placed->area);
        // Entry and layer both go to the end, which keeps the list parallel to the ring. release()
        // hands the layer over to the drawing's ring.
        drawing.penList.push_back(importEntry(drawing.penList, *pen));
        ringAppend(drawing.layers.headRef(), placed->layer.release());
        context.state.tool = ViewTool::AdjustRectangle;
        context.state.handle = HandleCode::None;
        context.effects.drawingChanged = true;
        context.effects.repaintAll = true;
        context.markModified();
    }

    static void stretch(ToolContext& context) {
        const ImportState& import = *context.import;
        const SelectionState& state = context.state;
        // Only a drag of the last rectangle, the one place() pushed, may stretch the layer;
        // dragging another area leaves it alone.
        if (!import.importedLayer || state.tool != ViewTool::AdjustRectangle || !state.buttonDown ||
            context.rectangles.empty() ||
            state.selectedIndex != static_cast<int>(context.rectangles.size()) - 1)
            return;
        stretchImported(context.penDrawing->layers.head(), context.rectangles.back(), context.kind,
                        context.zoom());
        context.effects.drawingChanged = true;
        context.effects.repaintAll = true;
    }
};

} // namespace

std::unique_ptr<ToolHandler> makeImportHandler() {
    return std::make_unique<ImportHandler>();
}

} // namespace brenvox
