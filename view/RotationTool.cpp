// The arrow tool in a vector document: the rotation overlay's marks are grabbed and dragged.
#include "ToolDispatcher.h"

namespace brenvox {

namespace {

// Keeps no state of its own between messages: the grabs live in the overlay, the button and the
// press position in the context's state.
class RotationHandler : public SingleToolHandler {
public:
    RotationHandler()
        : SingleToolHandler(ViewTool::Arrow) {}

    // The other methods dereference rotation, penEditor and penDrawing without a test, so this
    // check has to hold before any of them runs.
    bool applies(const ToolContext& context) const override {
        return SingleToolHandler::applies(context) && context.kind == DocumentKind::Vector &&
               context.rotation && context.penEditor && context.penDrawing &&
               !(context.import && context.import->pending);
    }

    void leftDown(ToolContext& context, QPoint client) override {
        RotationOverlay& overlay = *context.rotation;
        // Read before the call, which may flip the flag through the reference.
        const bool shown = overlay.shown;
        // With an imported layer or a preview already present, an empty backup is passed on, so a
        // corner can be grabbed without replacing that preview.
        const bool picking =
            !(context.import && context.import->importedLayer) && !context.penEditor->preview();
        rotationPress(overlay, *context.penEditor, context.penDrawing->layers.head(),
                      context.linePoints,
                      picking ? std::span<const DPoint>(context.state.polygonBackup)
                              : std::span<const DPoint>(),
                      context.zoom(), context.zoomed(client));
        // A grabbed centre alone asks for no repaint; the first move does that.
        if (shown != overlay.shown || overlay.cornerGrabbed)
            context.effects.repaintAll = true;
    }

    void mouseMove(ToolContext& context, QPoint client) override {
        RotationOverlay& overlay = *context.rotation;
        if (!context.state.buttonDown || (!overlay.centreGrabbed && !overlay.cornerGrabbed))
            return;
        // The press position stays the same for the whole drag, as the preview is turned from it
        // afresh each time.
        rotationMove(overlay, *context.penEditor, context.zoom(),
                     context.zoomed(context.state.pressPosition), context.zoomed(client));
        context.effects.repaintAll = true;
    }

    void leftUp(ToolContext& context, QPoint client) override {
        RotationOverlay& overlay = *context.rotation;
        // An imported layer's paths are not extracted by this tool: the grab is dropped, and the
        // return comes before the preview would be freed.
        if (context.import && context.import->importedLayer) {
            overlay.centreGrabbed = overlay.cornerGrabbed = false;
            return;
        }
        // Taken before rotationRelease clears both flags.
        const bool grabbed = overlay.centreGrabbed || overlay.cornerGrabbed;
        // The scene holds references, so the turn writes straight into the drawing, the geometry
        // and the line area of the context.
        RotationScene scene{*context.penDrawing, *context.penEditor, context.geometry,
                            context.linePoints, context.state.polygonBackup};
        const RotationResult result =
            rotationRelease(overlay, scene, context.zoomed(context.state.pressPosition),
                            context.zoomed(client), context.scroll, context.client);
        // Needed even when nothing was turned, since the preview has been freed or the centre has
        // moved.
        if (grabbed)
            context.effects.repaintAll = true;
        if (!result.turned)
            return;
        context.effects.extentGrew = result.extentGrew;
        if (result.scroll != context.scroll)
            context.effects.scrollTo = result.scroll;
        context.effects.drawingChanged = true;
        context.markModified();
    }

    // The drawing itself changes only at the release, so dropping the grabs and previews is enough
    // and nothing has to be turned back. A centre already dragged stays where it is.
    void abandon(ToolContext& context, AbandonReason) override {
        RotationOverlay& overlay = *context.rotation;
        overlay.centreGrabbed = overlay.cornerGrabbed = false;
        overlay.savedPreview.reset();
        context.penEditor->freePreview();
        context.effects.repaintAll = true;
    }
};

} // namespace

std::unique_ptr<ToolHandler> makeRotationHandler() {
    return std::make_unique<RotationHandler>();
}

} // namespace brenvox
