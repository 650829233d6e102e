// The steps every tool shares, and the order in which the tools' handlers see an event.
#include "ToolDispatcher.h"

#include "model/Numeric.h"

#include <algorithm>

namespace brenvox {

// Keeps the shared drag state in SelectionState current around each event and offers the event to
// the registered handlers, asking applies() just before each one's turn. Nothing here acts on a
// window: repaint regions, mouse capture, the timer stop and the menu are recorded in
// ToolContext::effects for the caller to carry out. A drag runs from leftDown through mouseMove to
// leftUp, or ends early in abandon, and the press and last positions link these calls. dragStep
// reads the last position, so mouseMove updates it only after the handlers have run.
ToolHandler::~ToolHandler() = default;

// Adds the scroll position, then divides as double, so fractions survive. Client (30, 50) with
// scroll (10, 0) at zoom 0.5 gives (80, 100).
DPoint ToolContext::areaPoint(QPoint client) const {
    const QPoint z = zoomed(client);
    return {z.x() / zoom(), z.y() / zoom()};
}

bool ToolContext::inClient(QPoint client) const {
    // The parameter hides the member of the same name, hence this->client. For a width of 850 the
    // accepted x values are 0 to 849.
    return QRect(QPoint(0, 0), this->client).contains(client);
}

void ToolContext::repaintZoomed(const QRect& zoomedBox) {
    // Two pixels to spare: the painter truncates each edge after adding its own offset.
    effects.repaint += zoomedBox.translated(-scroll).adjusted(-2, -2, 3, 3);
}

void ToolContext::repaintArea(const DRect& area) {
    const ZoomedEdges e = zoomedEdges(area, zoom());
    // The corners are sorted first because an area may have its left edge to the right of its
    // right edge, or its top below its bottom.
    repaintZoomed(QRect(QPoint(std::min(e.left, e.right), std::min(e.top, e.bottom)),
                        QPoint(std::max(e.left, e.right), std::max(e.top, e.bottom))));
}

void ToolContext::repaintLineArea(std::size_t index) {
    // The polygons lie end to end in one point list, so their spans are worked out from the counts
    // at each call. An index past the last span repaints nothing.
    const std::vector<LineAreaSpan> spans = lineAreaSpans(linePoints, linePointCounts);
    if (index < spans.size())
        repaintZoomed(scaledPolygon(linePoints, spans[index], zoom()).boundingRect());
}

QRegion rubberBandRegion(QPoint from, QPoint to) {
    // Growing the box by one pixel centres each three-pixel strip on the outline. From (10, 10) to
    // (50, 30) the box covers x 9 to 51, so the left strip is x 9 to 11 and the right one 49 to
    // 51. The interior is left out of the region.
    const QRect box = QRect(from, to).normalized().adjusted(-1, -1, 1, 1);
    QRegion region;
    region += QRect(box.left(), box.top(), box.width(), 3);
    region += QRect(box.left(), box.bottom() - 2, box.width(), 3);
    region += QRect(box.left(), box.top(), 3, box.height());
    region += QRect(box.right() - 2, box.top(), 3, box.height());
    return region;
}

std::optional<QPoint> dragStep(ToolContext& context, QPoint client) {
    SelectionState& state = context.state;
    if (!context.inClient(client)) {
        // Only the first message outside records the position; later ones must not overwrite it,
        // since the step on return is measured from there.
        if (state.inside) {
            state.leftAt = client;
            state.inside = false;
            state.lineAutoScroll = false;
            if (state.autoScrollTimer) {
                state.autoScrollTimer = false;
                context.effects.stopAutoScroll = true;
            }
        }
        return std::nullopt;
    }
    // Leaving at (860, 300) and returning at (840, 310) gives the step (-20, 10). While the
    // pointer stays inside, the step counts from the last position.
    const QPoint step = client - (state.inside ? state.lastPosition : state.leftAt);
    state.inside = true;
    return step;
}

namespace {

// Whether a rubber band shows for the tool (the line tool and the adjusting tools have none).
bool showsRubberBand(ViewTool tool) {
    return tool != ViewTool::LineArea && tool != ViewTool::AdjustRectangle &&
           tool != ViewTool::AdjustLine;
}

// The client pixels of the line from the last point of the polygon being drawn to the mouse.
QRegion rubberLineRegion(const ToolContext& context, QPoint mouse) {
    if (context.linePoints.empty())
        return {};
    const DPoint& last = context.linePoints.back();
    // Line points are in area units, which already include a vector drawing's margin, so only zoom
    // and scroll are applied here.
    const QPoint from(saturatingCast<int>(context.zoom() * last.x) - context.scroll.x(),
                      saturatingCast<int>(context.zoom() * last.y) - context.scroll.y());
    return QRect(from, mouse).normalized().adjusted(-2, -2, 3, 3);
}

} // namespace

ToolDispatcher::ToolDispatcher() {
    // The order of these calls is the order in which the handlers see each event; handlers added
    // later follow them.
    add(makeZoomToolHandler());
    add(makeRectangleAreaHandler());
    add(makeLineAreaHandler());
    add(makeAdjustRectangleHandler());
    add(makeAdjustLineHandler());
}

ToolDispatcher::~ToolDispatcher() = default;

void ToolDispatcher::add(std::unique_ptr<ToolHandler> handler) {
    m_handlers.push_back(std::move(handler));
}

void ToolDispatcher::leftDown(ToolContext& context, QPoint client) {
    SelectionState& state = context.state;
    // Set before the handlers run, so that they start with no handle or area selected and a first
    // move is measured from the press.
    state.pressPosition = client;
    state.lastPosition = client;
    state.handle = HandleCode::None;
    state.selectedIndex = -1;
    state.buttonDown = true;
    context.effects.captureMouse = true;
    for (auto& handler : m_handlers)
        if (handler->applies(context))
            handler->leftDown(context, client);
}

void ToolDispatcher::mouseMove(ToolContext& context, QPoint client) {
    SelectionState& state = context.state;
    if (state.tool == ViewTool::LineArea && state.polygonInProgress != 0) {
        // Both the old and the new line are repainted, the old one to erase it. This needs
        // lastPosition as the previous event left it.
        context.effects.repaint += rubberLineRegion(context, state.lastPosition);
        context.effects.repaint += rubberLineRegion(context, client);
    } else if (state.buttonDown && showsRubberBand(state.tool)) {
        context.effects.repaint += rubberBandRegion(state.pressPosition, state.lastPosition);
        context.effects.repaint += rubberBandRegion(state.pressPosition, client);
    }
    for (auto& handler : m_handlers)
        if (handler->applies(context))
            handler->mouseMove(context, client);
    // Must stay after the loop: set earlier, it would make dragStep return a zero step for a
    // pointer inside the client area.
    state.lastPosition = client;
}

void ToolDispatcher::leftUp(ToolContext& context, QPoint client) {
    SelectionState& state = context.state;
    // Resets what a release outside the client area leaves behind; otherwise the next drag would
    // measure its first step from the old leftAt.
    state.inside = true;
    state.lineAutoScroll = false;
    if (state.autoScrollTimer) {
        state.autoScrollTimer = false;
        context.effects.stopAutoScroll = true;
    }
    context.effects.releaseMouse = true;
    for (auto& handler : m_handlers)
        if (handler->applies(context))
            handler->leftUp(context, client);
    // Cleared only now, so the handlers above can still see which area was being dragged.
    state.selectedIndex = -1;
    // The band is erased at the last move's position, not at the release point. buttonDown is
    // still the press's value here, so a release without a press repaints no band.
    if (state.buttonDown && showsRubberBand(state.tool))
        context.effects.repaint += rubberBandRegion(state.pressPosition, state.lastPosition);
    state.buttonDown = false;
}

void ToolDispatcher::rightDown(ToolContext& context, QPoint client) {
    SelectionState& state = context.state;
    // No menu while a polygon is being drawn: the release ends the polygon.
    const bool drawingPolygon =
        state.tool == ViewTool::LineArea &&
        (context.kind == DocumentKind::Vector ? !state.polygonFinished
                                              : state.polygonInProgress != 0);
    for (auto& handler : m_handlers)
        if (handler->applies(context))
            handler->rightDown(context, client);
    if (drawingPolygon || state.buttonDown)
        return;
    state.tool = ViewTool::Arrow;
    state.contextMenuPoint = context.zoomed(client);
    context.effects.openContextMenu = true;
}

void ToolDispatcher::rightUp(ToolContext& context, QPoint client) {
    for (auto& handler : m_handlers)
        if (handler->applies(context))
            handler->rightUp(context, client);
}

void ToolDispatcher::timer(ToolContext& context) {
    for (auto& handler : m_handlers)
        if (handler->applies(context))
            handler->timer(context);
}

void ToolDispatcher::abandon(ToolContext& context, AbandonReason reason) {
    SelectionState& state = context.state;
    // The handlers go first because they need the drag state that is reset below, such as
    // restoreRectangle and workingPolygon, to put things back.
    for (auto& handler : m_handlers)
        if (handler->applies(context))
            handler->abandon(context, reason);
    if (state.autoScrollTimer) {
        state.autoScrollTimer = false;
        context.effects.stopAutoScroll = true;
    }
    if (state.buttonDown) {
        context.effects.releaseMouse = true;
        context.effects.repaintAll = true;
    }
    state.buttonDown = false;
    state.selectedIndex = -1;
    state.inside = true;
    state.lineAutoScroll = false;
    state.restoreRectangle = {};
    state.workingPolygon.clear();
}

void ToolDispatcher::chooseTool(ToolContext& context, ViewTool tool) {
    SelectionState& state = context.state;
    // Must precede the change of tool: a SingleToolHandler applies only while state.tool is its
    // own, so afterwards the old tool's handler would not be called.
    if (state.buttonDown || state.polygonInProgress != 0)
        abandon(context, AbandonReason::MouseLost);
    state.tool = tool;
    state.handle = HandleCode::None;
}

} // namespace brenvox
