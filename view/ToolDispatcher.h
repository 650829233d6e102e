// The view's mouse and timer events, handed to the handlers of the tools in one order.
#pragma once

#include "ImportPlacement.h"
#include "PenEditing.h"
#include "Rotation.h"
#include "Selection.h"
#include "ViewGeometry.h"

#include "document/BrenvoxDoc.h"

#include <QPoint>
#include <QRegion>
#include <QSize>

#include <memory>
#include <optional>
#include <vector>

namespace brenvox {

// What handling one event asks of the window, gathered while the handlers run and applied by
// the window afterwards.
struct ToolEffects {
    // Client pixels to repaint whose drawing is unchanged (only areas, handles, the rubber
    // band changed), and whether everything must be painted anew.
    QRegion repaint;
    bool repaintAll = false;
    bool modified = false;     // an area or the block-to-group list changed
    bool captureMouse = false; // a press
    bool releaseMouse = false; // the drag ended
    bool startAutoScroll = false;
    bool stopAutoScroll = false;
    bool extentGrew = false; // set the scroll sizes with margin 0
    std::optional<QPoint> scrollTo;
    std::optional<QPoint> zoomInAt; // client pixels of a zoom click
    std::optional<QPoint> zoomOutAt;
    bool openContextMenu = false; // at the right-button press position
    bool drawingChanged = false;  // paths were edited: the layers are painted anew
};

// Everything a tool works on during one event: the view's geometry and tool state, the
// document's areas (view units of a vector document, picture pixels of a bitmap one), the
// view's block-to-group list, and the window's scroll position and client size.
struct ToolContext {
    DocumentKind kind;
    ViewGeometry& geometry;
    SelectionState& state;
    std::vector<DRect>& rectangles;
    std::vector<DPoint>& linePoints;
    std::vector<int32_t>& linePointCounts;
    std::vector<GroupEntry>& groups;
    QPoint scroll;
    QSize client;
    ToolEffects effects;
    // The pen editing of a vector document's view (null without one).
    PenEditor* penEditor = nullptr;
    PenDrawing* penDrawing = nullptr;
    ImportState* import = nullptr;
    RotationOverlay* rotation = nullptr;

    double zoom() const { return geometry.zoom; }
    // A client position in zoomed pixels.
    QPoint zoomed(QPoint client) const { return client + scroll; }
    // A client position in area units.
    DPoint areaPoint(QPoint client) const;
    // Whether a client position lies in the client area.
    bool inClient(QPoint client) const;
    // Repaint the client pixels of a zoomed-pixel box (the box of an area, with its handles).
    void repaintZoomed(const QRect& zoomedBox);
    void repaintArea(const DRect& area);
    void repaintLineArea(std::size_t index);
    void markModified() { effects.modified = true; }
};

// Why a drag or a polygon in progress is abandoned.
enum class AbandonReason {
    Escape,    // the operator pressed Escape: the polygon in progress goes too
    MouseLost, // the window lost the mouse: a polygon in progress ends as the right button ends it
};

// One tool's handling. The dispatcher calls a handler for an event only while applies() holds;
// handlers that act whatever the tool (the vector editing, the context menu) say so there.
class ToolHandler {
public:
    virtual ~ToolHandler();
    virtual bool applies(const ToolContext& context) const = 0;
    virtual void leftDown(ToolContext&, QPoint) {}
    virtual void mouseMove(ToolContext&, QPoint) {}
    virtual void leftUp(ToolContext&, QPoint) {}
    virtual void rightDown(ToolContext&, QPoint) {}
    virtual void rightUp(ToolContext&, QPoint) {}
    virtual void timer(ToolContext&) {}
    // A drag or polygon is abandoned: put back what the press took.
    virtual void abandon(ToolContext&, AbandonReason) {}
};

// A handler for the events of one tool.
class SingleToolHandler : public ToolHandler {
public:
    explicit SingleToolHandler(ViewTool tool)
        : m_tool(tool) {}
    bool applies(const ToolContext& context) const override { return context.state.tool == m_tool; }

private:
    ViewTool m_tool;
};

// Runs the steps every tool shares and hands each event to the applicable handlers in the
// order they were added. The selection tools come built in; later editing adds its handlers
// with add(), after them.
class ToolDispatcher {
public:
    ToolDispatcher();
    ~ToolDispatcher();
    ToolDispatcher(const ToolDispatcher&) = delete;
    ToolDispatcher& operator=(const ToolDispatcher&) = delete;

    void add(std::unique_ptr<ToolHandler> handler);

    void leftDown(ToolContext& context, QPoint client);
    void mouseMove(ToolContext& context, QPoint client);
    void leftUp(ToolContext& context, QPoint client);
    void rightDown(ToolContext& context, QPoint client);
    void rightUp(ToolContext& context, QPoint client);
    void timer(ToolContext& context);
    // Ends a drag in progress and the polygon being drawn: the dragged area goes back to where
    // the press found it, no rectangle is added, the button counts as up.
    void abandon(ToolContext& context, AbandonReason reason);
    // Before another tool is chosen: a drag or polygon of the current one is abandoned.
    void chooseTool(ToolContext& context, ViewTool tool);

private:
    std::vector<std::unique_ptr<ToolHandler>> m_handlers;
};

// The selection tools' handlers, one file each.
std::unique_ptr<ToolHandler> makeZoomToolHandler();
std::unique_ptr<ToolHandler> makeRectangleAreaHandler();
std::unique_ptr<ToolHandler> makeLineAreaHandler();
std::unique_ptr<ToolHandler> makeAdjustRectangleHandler();
std::unique_ptr<ToolHandler> makeAdjustLineHandler();
// The vector editing added after them: moving the paths inside a dragged area.
std::unique_ptr<ToolHandler> makePenMoveHandler();
// The placement of an imported plot file and the stretching of its layer.
std::unique_ptr<ToolHandler> makeImportHandler();
// The rotation of the paths inside the line area with the arrow tool.
std::unique_ptr<ToolHandler> makeRotationHandler();

// The pointer rule of the drags: a drag follows the pointer only inside the client area. Outside,
// the first message remembers where the pointer left and stops the auto-scroll; nothing. Inside,
// the step since the previous message, or since the pointer left when it comes back.
std::optional<QPoint> dragStep(ToolContext& context, QPoint client);

// The client pixels of the rubber band's outline spanned by two client points.
QRegion rubberBandRegion(QPoint from, QPoint to);

} // namespace brenvox
