// The zoom-in and zoom-out tools: a click zooms where the button is released.
#include "ToolDispatcher.h"

namespace brenvox {

namespace {

class ZoomToolHandler : public ToolHandler {
public:
    bool applies(const ToolContext& context) const override {
        return context.state.tool == ViewTool::ZoomIn || context.state.tool == ViewTool::ZoomOut;
    }
    void leftUp(ToolContext& context, QPoint client) override {
        if (!context.state.buttonDown)
            return;
        if (context.state.tool == ViewTool::ZoomIn)
            context.effects.zoomInAt = client;
        else
            context.effects.zoomOutAt = client;
    }
};

} // namespace

std::unique_ptr<ToolHandler> makeZoomToolHandler() {
    return std::make_unique<ZoomToolHandler>();
}

} // namespace brenvox
