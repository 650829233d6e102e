// The drawing view window.
#include "CBrenvoxView.h"

#include "Blocks.h"
#include "ContextMenuPopup.h"
#include "ViewPrintDialogs.h"

#include "params/ImportResolutionDialog.h"
#include "platform/FileDialogService.h"
#include "platform/MessageService.h"
#include "texts/TextTable.h"

#include <algorithm>

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>

namespace brenvox {

namespace {

// Connects the window's mouse, key, timer and command events with the document and its drawing. A
// mouse or timer event builds a ToolContext over the shared state, the dispatcher runs the tool,
// and apply carries out the effects the tool recorded. Painting has two layers: a kept base image,
// repainted when its key changes, and an overlay drawn on a copy at each paint. An import waiting
// for its place holds the mouse capture, so the context menu, a tool change, deactivation and
// hiding give it up. The group sheet and the resolution question are replaceable functions shared
// by all views.
CBrenvoxView::GroupSheetRunner& groupSheetRunner() {
    static CBrenvoxView::GroupSheetRunner runner;
    return runner;
}

// Starts out as the real dialog and can be replaced through the setter. An empty function is
// allowed: importPlot then asks nothing and keeps its default resolution.
CBrenvoxView::ResolutionAsker& importResolutionAsker() {
    static CBrenvoxView::ResolutionAsker asker = askImportResolution;
    return asker;
}

} // namespace

void CBrenvoxView::setImportResolutionAsker(ResolutionAsker asker) {
    importResolutionAsker() = std::move(asker);
}

// No runner is set at the start, and the group settings command stays disabled until one is.
void CBrenvoxView::setGroupSheetRunner(GroupSheetRunner runner) {
    groupSheetRunner() = std::move(runner);
}

CBrenvoxView::CBrenvoxView(CBrenvoxDoc& document, const platform::ResourceSet* resources,
                           QWidget* parent)
    : platform::ScrollView(document, parent)
    , m_document(document)
    , m_resources(resources) {
    setObjectName(QStringLiteral("CBrenvoxView"));
    // Escape reaches the view, which takes the focus at a press.
    setFocusPolicy(Qt::StrongFocus);
    registerToolCommands();
    registerPenCommands();
    // Resources may be null; the marks then keep their default state, and cursorAt falls back to
    // the arrow.
    if (m_resources)
        for (int i = 0; i < rotationMarkCount; ++i)
            m_rotationMarks[std::size_t(i)] = m_resources->bitmap(firstRotationMark + i);
    m_dispatcher.add(makePenMoveHandler());
    m_dispatcher.add(makeImportHandler());
    m_dispatcher.add(makeRotationHandler());
    onCommand(commandRestorePicture, [this] { restorePicture(); });
    onCommand(commandRemoveBlock, [this] { removeBlock(); });
    // The sheet runs between beginGroupSettings and endGroupSettings. The filter is a span over
    // the drawing's own list, which the end step clears, so the runner must not keep it.
    onCommand(commandGroupSettings, [this] {
        if (!groupSheetRunner() || m_geometry.kind != DocumentKind::Bitmap)
            return;
        const std::span<const int32_t> filter = beginGroupSettings();
        endGroupSettings(groupSheetRunner()(*this, filter));
    });
    onUpdateCommand(commandGroupSettings, [this](platform::CommandState& state) {
        state.enabled = m_geometry.kind == DocumentKind::Bitmap && bool(groupSheetRunner());
    });
    // One page with what the view shows, fitted to the page.
    onCommand(commandPrint, [this] { printViewWithDialog(paintedImage(), this); });
    onCommand(commandPrintPreview, [this] { previewView(paintedImage(), this); });
}

CBrenvoxView::~CBrenvoxView() = default;

void CBrenvoxView::registerToolCommands() {
    for (const ViewTool choice :
         {ViewTool::Arrow, ViewTool::ZoomIn, ViewTool::ZoomOut, ViewTool::RectangleArea,
          ViewTool::AdjustRectangle, ViewTool::LineArea, ViewTool::AdjustLine}) {
        // The numeric value of the tool doubles as its command id, so changing the enum values
        // changes the commands.
        const int id = static_cast<int>(choice);
        onCommand(id, [this, choice] { setTool(choice); });
        onUpdateCommand(id, [this, choice](platform::CommandState& state) {
            state.checked = m_selection.tool == choice;
            // The two adjust tools need an area of their kind to work on; for the other tools the
            // enabled state is left as it came.
            if (choice == ViewTool::AdjustRectangle)
                state.enabled = !m_document.rectangles().empty();
            else if (choice == ViewTool::AdjustLine)
                state.enabled = !m_document.linePointCounts().empty();
        });
    }
}

// Builds a fresh context for one event, with no effects recorded yet. The scroll position and
// client size are those of this moment, and the pen drawing is kept in a member that the next call
// replaces, so a context must not be used after another one has been built.
ToolContext CBrenvoxView::toolContext() {
    m_toolPenDrawing.emplace(penDrawing());
    return ToolContext{m_geometry.kind,
                       m_geometry,
                       m_selection,
                       m_document.rectangles(),
                       m_document.linePoints(),
                       m_document.linePointCounts(),
                       m_drawing.groups(),
                       scrollPosition(),
                       clientSize(),
                       {},
                       &m_penEditor,
                       &*m_toolPenDrawing,
                       &m_import,
                       &m_rotation};
}

PenDrawing CBrenvoxView::penDrawing() {
    return PenDrawing{m_drawing.layers(), m_drawing.penList(), m_drawing.params(),
                      m_document.params(), m_document.resolution()};
}

void CBrenvoxView::registerPenCommands() {
    const auto vectorOnly = [this](platform::CommandState& state) {
        state.enabled = m_geometry.kind == DocumentKind::Vector;
    };
    onCommand(commandAddPen, [this] { addPen(); });
    onUpdateCommand(commandAddPen, vectorOnly);
    onCommand(commandDeletePlot, [this] { deletePlot(); });
    onUpdateCommand(commandDeletePlot, vectorOnly);
    onCommand(commandUndoPlot, [this] { undoPlot(); });
    onUpdateCommand(commandUndoPlot, vectorOnly);
    onCommand(commandImport, [this] { importPlot(); });
    onUpdateCommand(commandImport, [this](platform::CommandState& state) {
        state.enabled = m_geometry.kind != DocumentKind::Empty;
    });
}

void CBrenvoxView::importPlot() {
    if (m_geometry.kind == DocumentKind::Empty)
        return;
    // The drag is given up while the selection still names the tool that began it; the tool is
    // changed after that.
    abandonDrag(AbandonReason::MouseLost);
    m_rotation.shown = false;
    // Set directly, not through setTool, which would drop the rectangle of an earlier import and
    // turn the rectangle areas of a vector document into line areas.
    m_selection.tool = ViewTool::Arrow;
    m_selection.handle = HandleCode::None;
    platform::OpenFileDialog dialog;
    dialog.filter = QStringLiteral("PLT (*.plt)|*.plt||");
    dialog.hideReadOnly = true;
    // Cancelling the dialog leaves the arrow chosen and the rotation marks hidden, but no
    // placement waiting.
    const std::optional<platform::FileDialogChoice> choice = platform::askOpenFile(dialog);
    if (!choice)
        return;
    // Plot units become document units: a file of 1016 per inch placed into a document of
    // 254 per inch is scaled by a quarter.
    double plotResolution = 1016.0;
    // No answer, or one that is not positive, keeps the default, so the division below never meets
    // a zero.
    if (importResolutionAsker())
        if (const std::optional<int> chosen = importResolutionAsker()(); chosen && *chosen > 0)
            plotResolution = *chosen;
    const double documentResolution = m_document.resolution();
    // A chosen 508 in a document of 254 gives 0.5. A document without a positive resolution takes
    // the plot unscaled.
    m_import.scale = documentResolution > 0 ? documentResolution / plotResolution : 1.0;
    m_import.path = choice->path;
    m_import.pending = true;
    // The capture keeps the mouse with this view until the placement is done or cancelImport
    // releases it.
    setCapture();
    refreshCursor();
}

// While importedLayer is set, the last rectangle of the document belongs to the imported layer.
// The flag is cleared whether or not that rectangle is removed, so a second call does nothing and
// cannot take away a rectangle of the user.
void CBrenvoxView::endImportTie(bool removeRectangle) {
    if (!m_import.importedLayer)
        return;
    m_import.importedLayer = false;
    if (!removeRectangle || m_document.rectangles().empty())
        return;
    m_document.rectangles().pop_back();
    m_document.SetModifiedFlag();
    viewport()->update();
}

// May be called at any time: without a waiting placement it returns at once and leaves a capture
// held by a running drag alone.
void CBrenvoxView::cancelImport() {
    if (!m_import.pending)
        return;
    m_import.pending = false;
    releaseCapture();
    refreshCursor();
}

void CBrenvoxView::addPen() {
    if (m_geometry.kind != DocumentKind::Vector)
        return;
    // The polygons are built at the current zoom and tested against the point where the context
    // menu was opened, not against the present mouse position.
    const std::vector<SelectionPolygon> polygons =
        selectionPolygons(m_document.rectangles(), m_document.linePoints(), m_geometry.zoom,
                          m_selection.contextMenuPoint);
    if (polygons.empty()) {
        platform::showMessage(interfaceText(3, 7)); // "请选择区域!"
        return;
    }
    PenDrawing drawing = penDrawing();
    for (const SelectionPolygon& selection : polygons) {
        // Each selection is judged on its own: one that misses the point brings its message, and
        // the loop goes on with the next.
        if (!selection.hit) {
            platform::showMessage(interfaceText(3, 6)); // "鼠标必须点中已选择的区域!"
            continue;
        }
        switch (m_penEditor.extractPaths(drawing, selection.polygon, m_geometry.zoom)) {
        case Extraction::Taken:
            // The imported layer is no longer the last one: its rectangle stays a selection.
            endImportTie(false);
            m_document.SetModifiedFlag();
            invalidateDrawing();
            platform::showMessage(interfaceText(3, 4)); // "增加笔号成功."
            break;
        case Extraction::NothingInside:
            platform::showMessage(interfaceText(3, 5)); // "所选区域里未包含PLT中完整的区域!"
            break;
        case Extraction::PenLimit:
            break;
        }
    }
}

void CBrenvoxView::deletePlot() {
    if (m_geometry.kind != DocumentKind::Vector)
        return;
    const std::vector<SelectionPolygon> polygons =
        selectionPolygons(m_document.rectangles(), m_document.linePoints(), m_geometry.zoom,
                          m_selection.contextMenuPoint);
    PenDrawing drawing = penDrawing();
    for (const SelectionPolygon& selection : polygons) {
        if (!selection.hit)
            continue;
        // A selection that holds every path of the head layer is refused before anything is
        // extracted, so this command cannot empty that layer.
        if (PenEditor::allPathsInside(drawing.layers.head(), selection.polygon, m_geometry.zoom)) {
            platform::showMessage(interfaceText(3, 3)); // "非法操作!"
            continue;
        }
        // Deleting works in two steps: the enclosed paths are extracted as for a new pen, and the
        // extracted layer is then dropped. If nothing was taken there is no layer to drop, and the
        // selection is passed over without a message.
        if (m_penEditor.extractPaths(drawing, selection.polygon, m_geometry.zoom) !=
            Extraction::Taken)
            continue;
        m_penEditor.dropExtractedLayer(drawing);
        endImportTie(false);
        m_document.SetModifiedFlag();
        invalidateDrawing();
    }
}

void CBrenvoxView::undoPlot() {
    // With nothing to undo the command returns before it clears the areas, so the user's
    // selections survive.
    if (m_geometry.kind != DocumentKind::Vector || m_penEditor.undoCount() == 0)
        return;
    m_selection.polygonBackup.clear();
    m_document.linePoints().clear();
    m_document.linePointCounts().clear();
    m_document.rectangles().clear();
    m_import.importedLayer = false; // its rectangle went with the others
    m_rotation.shown = false;
    PenDrawing drawing = penDrawing();
    m_penEditor.undo(drawing);
    m_document.SetModifiedFlag();
    invalidateDrawing();
}

// Carries out what a tool recorded, in a fixed order. Stopping the auto-scroll comes before
// starting it, so a request for both leaves the timer running. Zooming comes last because it reads
// the scroll position that an earlier effect may have set.
void CBrenvoxView::apply(const ToolEffects& effects) {
    if (effects.modified)
        m_document.SetModifiedFlag();
    if (effects.drawingChanged)
        ++m_generation;
    if (effects.captureMouse)
        setCapture();
    if (effects.releaseMouse)
        releaseCapture();
    if (effects.stopAutoScroll)
        killTimer(autoScrollTimer);
    if (effects.startAutoScroll)
        setTimer(autoScrollTimer, autoScrollIntervalMs);
    // The sizes must grow before the scroll below, or its target could lie outside the old range.
    if (effects.extentGrew) {
        const ScrollSizes sizes = scrollSizes(m_geometry, ScrollMargin::None);
        setScrollSizes(sizes.total, sizes.page, sizes.line);
    }
    if (effects.scrollTo)
        scrollToPosition(*effects.scrollTo);
    // A full repaint already covers any single region, so the region is used just when no full one
    // was asked for.
    if (effects.repaintAll)
        viewport()->update();
    else if (!effects.repaint.isEmpty())
        viewport()->update(effects.repaint);
    if (effects.zoomInAt)
        zoomInAt(*effects.zoomInAt);
    if (effects.zoomOutAt)
        zoomOutAt(*effects.zoomOutAt);
}

void CBrenvoxView::setTool(ViewTool tool) {
    cancelImport();
    // The arrow ends the tie of the imported layer to its rectangle; the layer stays.
    if (tool == ViewTool::Arrow)
        endImportTie(true);
    // Built after the import tie has ended, so that the tool change sees the rectangles as they
    // are now.
    ToolContext context = toolContext();
    m_dispatcher.chooseTool(context, tool);
    apply(context.effects);
    m_rotation.shown = false;
    if (m_geometry.kind == DocumentKind::Vector) {
        if (tool == ViewTool::Arrow) {
            // A rectangle area becomes the four-point line area that the arrow rotates.
            const bool hadRectangle = !m_document.rectangles().empty();
            // The conversion also gets the polygon backup. Whether there was a rectangle is noted
            // beforehand, so that choosing the arrow again without one does not mark the document
            // modified.
            areaToLineArea(m_document.rectangles(), m_document.linePoints(),
                           m_document.linePointCounts(), m_selection.polygonBackup);
            if (hadRectangle)
                m_document.SetModifiedFlag();
        } else {
            m_rotation.rectangle = {};
        }
        viewport()->update();
    }
    refreshCursor();
}

void CBrenvoxView::abandonDrag(AbandonReason reason) {
    // A polygon in progress counts as a drag even with the button up, since it is built over
    // several clicks.
    if (!m_selection.buttonDown && m_selection.polygonInProgress == 0)
        return;
    ToolContext context = toolContext();
    m_dispatcher.abandon(context, reason);
    apply(context.effects);
    refreshCursor();
}

void CBrenvoxView::onInitialUpdate() {
    const ScrollSizes sizes = m_drawing.firstUpdate(m_document, m_geometry);
    setScrollSizes(sizes.total, sizes.page, sizes.line);
    invalidateDrawing();
}

void CBrenvoxView::zoomInAt(QPoint client) {
    zoomIn(m_geometry, m_document.rectangles(), m_document.linePoints());
    const ScrollSizes sizes = scrollSizes(m_geometry, ScrollMargin::Standard);
    setScrollSizes(sizes.total, sizes.page, sizes.line);
    // The scroll target is computed after the new sizes are set, and just when zoomScrolls finds
    // that the view scrolls at this size.
    if (zoomScrolls(clientSize(), sizes.total))
        scrollToPosition(zoomInScrollTarget(m_geometry.kind, client, scrollPosition()));
    viewport()->update();
}

void CBrenvoxView::zoomOutAt(QPoint client) {
    // Read before the sizes change, so the target follows from what the user saw at the click,
    // whatever the smaller sizes do to the scroll position.
    const QPoint before = scrollPosition();
    zoomOut(m_geometry, m_document.rectangles(), m_document.linePoints());
    const ScrollSizes sizes = scrollSizes(m_geometry, ScrollMargin::Standard);
    setScrollSizes(sizes.total, sizes.page, sizes.line);
    if (zoomScrolls(clientSize(), sizes.total))
        scrollToPosition(zoomOutScrollTarget(m_geometry.kind, client, before));
    viewport()->update();
}

void CBrenvoxView::restorePicture() {
    // The namespace is needed: without it the name would find this member function, which takes no
    // argument.
    brenvox::restorePicture(m_geometry);
    const ScrollSizes sizes = scrollSizes(m_geometry, ScrollMargin::Restore);
    setScrollSizes(sizes.total, sizes.page, sizes.line);
    viewport()->update();
}

void CBrenvoxView::removeBlock() {
    // Read before the removal, because the returned numbers use the old numbering. With 3
    // rectangles and blocks 3 and 5 removed, 3 matches and the tie ends. Without rectangles it is
    // 0, which is no block number.
    const auto lastRectangle = static_cast<int32_t>(m_document.rectangles().size());
    EngraveParamTable* documentParams = m_document.params();
    const std::vector<int32_t> removed = removeBlocksAt(
        {m_document.rectangles(), m_document.linePoints(), m_document.linePointCounts()},
        m_drawing.groups(), m_drawing.params(), documentParams, m_geometry.zoom,
        m_selection.contextMenuPoint);
    if (removed.empty())
        return;
    // Blocks are numbered rectangles first: the imported layer's rectangle is the last of them.
    if (std::find(removed.begin(), removed.end(), lastRectangle) != removed.end())
        endImportTie(false);
    m_document.SetModifiedFlag();
    viewport()->update();
}

std::vector<int32_t> CBrenvoxView::blocksAtContextMenuPoint() const {
    const CBrenvoxDoc& document = m_document;
    return blocksAt(document.rectangles(), document.linePoints(), document.linePointCounts(),
                    m_geometry.zoom, m_selection.contextMenuPoint);
}

std::span<const int32_t> CBrenvoxView::beginGroupSettings() {
    // The imported layer's rectangle is no block: it goes before the blocks are offered.
    endImportTie(true);
    std::vector<int32_t>& filter = m_drawing.blockFilter();
    filter = blocksAtContextMenuPoint();
    // Cleared after the filter has been built from it, since the lookup above still needs the
    // clicked point.
    m_selection.contextMenuPoint = QPoint(0, 0);
    return filter;
}

void CBrenvoxView::endGroupSettings(bool confirmed) {
    // Emptied on cancel as well, so the block filter does not outlast the sheet.
    m_drawing.blockFilter().clear();
    if (confirmed)
        m_document.SetModifiedFlag();
    viewport()->update();
}

void CBrenvoxView::invalidateDrawing() {
    // The counter is part of the base key. An update alone would show the kept image again,
    // without the change to the layers.
    ++m_generation;
    viewport()->update();
}

CBrenvoxView::BaseKey CBrenvoxView::baseKey() const {
    // What the layers are painted with besides the geometry: the ring, each pen's colour and
    // whether its closed paths fill (a confirmed pen sheet changes those without telling).
    std::size_t drawing = std::hash<const void*>{}(m_drawing.workingLayers());
    const EngraveParamTable* params = m_document.params();
    for (const PenListEntry& entry : m_drawing.workingPenList()) {
        uint64_t mode = 0;
        // A pen outside the table, or a document without one, counts as mode 0 and is not looked
        // up.
        if (params && entry.pen >= 0 && entry.pen < engraveParamCount)
            mode = (*params)[static_cast<std::size_t>(entry.pen)].workMode;
        // The colour is shifted up by eight bits to leave room for the mode: colour 3 with mode 5
        // gives 773. Multiplying at each step makes the order of the pens count as well.
        drawing = drawing * 1099511628211u ^ (uint64_t(entry.colour) << 8 | mode);
    }
    return {m_geometry.zoom,          scrollPosition(), clientSize(),
            m_geometry.pictureBounds, m_generation,     drawing};
}

const QImage& CBrenvoxView::base() const {
    const BaseKey key = baseKey();
    // Any difference in zoom, scroll, size, bounds, generation or drawing repaints the base. The
    // image is painted with the client size and scroll held in the key, so the two cannot
    // disagree.
    if (!m_baseKey || *m_baseKey != key) {
        m_base = paintViewBase(m_geometry, m_drawing.scene(m_document), key.client, key.scroll);
        m_baseKey = key;
    }
    return m_base;
}

QImage CBrenvoxView::paintedImage() const {
    QImage image = base();
    if (image.isNull()) {
        // With no base image a window of some size gets a plain background, and an empty window
        // gets a null image.
        if (!clientSize().isEmpty()) {
            image = QImage(clientSize(), QImage::Format_RGB32);
            image.fill(ViewWindowColour);
        }
        return image;
    }
    // Only the areas and the rubber band are painted anew; the copy of the kept image is
    // made here, when the painter detaches it.
    ViewScene scene = m_drawing.scene(m_document);
    scene.preview = m_penEditor.preview();
    if (m_rotation.shown) {
        // The scene points at the view's own rotation data, which is sound because the scene does
        // not outlive this call.
        scene.rotationCentre = &m_rotation.centre;
        // While a corner turns the preview, the corner marks stay away.
        if (!m_rotation.cornerGrabbed)
            scene.rotationRectangle = &m_rotation.rectangle;
        scene.rotationMarks = m_rotationMarks;
    }
    paintViewOverlay(image, m_geometry, scene, m_selection, scrollPosition());
    return image;
}

void CBrenvoxView::onDraw(QPainter& painter) {
    // Drawn at the origin because the scroll position has already gone into the image.
    painter.drawImage(0, 0, paintedImage());
}

void CBrenvoxView::onTimer(int id) {
    if (id != autoScrollTimer)
        return;
    // Ticks are passed on for the two adjust tools alone; a tick that arrives after a change to
    // another tool is ignored.
    if (m_selection.tool != ViewTool::AdjustLine && m_selection.tool != ViewTool::AdjustRectangle)
        return;
    ToolContext context = toolContext();
    m_dispatcher.timer(context);
    apply(context.effects);
}

void CBrenvoxView::onLButtonDown(QPoint client, Qt::KeyboardModifiers) {
    setFocus(Qt::MouseFocusReason);
    ToolContext context = toolContext();
    m_dispatcher.leftDown(context, client);
    apply(context.effects);
}

void CBrenvoxView::onMouseMove(QPoint client, Qt::MouseButtons buttons) {
    // A release the view never saw (the mouse went to another window) ends the drag.
    if (m_selection.buttonDown && !(buttons & Qt::LeftButton)) {
        // The drag ends without a release step, and this move is not passed on to the tool.
        abandonDrag(AbandonReason::MouseLost);
        return;
    }
    ToolContext context = toolContext();
    m_dispatcher.mouseMove(context, client);
    apply(context.effects);
}

void CBrenvoxView::onLButtonUp(QPoint client, Qt::KeyboardModifiers) {
    // Noted before the tool runs, since the release may end the placement, and the placement
    // cursor then has to go.
    const bool placing = m_import.pending;
    ToolContext context = toolContext();
    m_dispatcher.leftUp(context, client);
    apply(context.effects);
    if (placing)
        refreshCursor();
}

void CBrenvoxView::onRButtonDown(QPoint client) {
    ToolContext context = toolContext();
    m_dispatcher.rightDown(context, client);
    apply(context.effects);
    // The effects are applied first and the menu opens last, so its commands meet a view with no
    // waiting placement and no rotation marks.
    if (context.effects.openContextMenu) {
        // The menu takes the mouse: a placement waiting for it is given up.
        cancelImport();
        if (m_rotation.shown) {
            m_rotation.shown = false;
            viewport()->update();
        }
        refreshCursor();
        openContextMenu(client);
    }
}

void CBrenvoxView::onRButtonUp(QPoint client) {
    ToolContext context = toolContext();
    m_dispatcher.rightUp(context, client);
    apply(context.effects);
}

void CBrenvoxView::openContextMenu(QPoint client) {
    popupContextMenu(*this, m_resources, viewCommandFacts(m_document), client);
}

void CBrenvoxView::keyPressEvent(QKeyEvent* event) {
    // A waiting placement comes before a drag, so one Escape ends just one of them. With neither,
    // the key goes on to the scroll view.
    if (event->key() == Qt::Key_Escape && m_import.pending) {
        cancelImport();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape &&
        (m_selection.buttonDown || m_selection.polygonInProgress != 0)) {
        abandonDrag(AbandonReason::Escape);
        event->accept();
        return;
    }
    platform::ScrollView::keyPressEvent(event);
}

bool CBrenvoxView::event(QEvent* event) {
    // Another window came to the front (a message box, another program): the mouse is gone.
    if (event->type() == QEvent::WindowDeactivate) {
        // Asks for the button alone, so a polygon being built between clicks survives a change of
        // window, though Escape would drop it.
        if (m_selection.buttonDown)
            abandonDrag(AbandonReason::MouseLost);
        // A placement waiting with the mouse captured would keep every other window from it.
        cancelImport();
    }
    return platform::ScrollView::event(event);
}

void CBrenvoxView::hideEvent(QHideEvent* event) {
    // A hidden view must not keep the mouse, so both the placement and a pressed drag are given up
    // before the base class handles the event.
    cancelImport();
    if (m_selection.buttonDown)
        abandonDrag(AbandonReason::MouseLost);
    platform::ScrollView::hideEvent(event);
}

// Picks the cursor by rank: a waiting placement, then the rotation marks of a vector document,
// then the handle of an adjust tool, then the tool itself. Zero means the plain arrow.
int CBrenvoxView::cursorResourceNumber() const {
    if (m_import.pending)
        return cursorImportPlacement;
    if (m_selection.tool == ViewTool::Arrow && m_geometry.kind == DocumentKind::Vector) {
        // A grabbed mark is tested before the hover position, so the cursor stays the same when
        // the mouse leaves the mark during a drag.
        if (m_rotation.centreGrabbed)
            return cursorRotationCentre;
        if (m_rotation.cornerGrabbed)
            return cursorRotationCorner;
        // The marks are tested in zoomed pixels, so the scroll position is added to the client
        // position.
        const QPoint at = m_hover + scrollPosition();
        if (m_rotation.shown && inCentreMark(m_rotation, m_geometry.zoom, at))
            return cursorRotationCentre;
        if (m_rotation.shown && inCornerMark(m_rotation, m_geometry.zoom, at))
            return cursorRotationCorner;
    }
    const bool adjusting =
        m_selection.tool == ViewTool::AdjustLine || m_selection.tool == ViewTool::AdjustRectangle;
    if (adjusting) {
        // Opposite corners and opposite sides share a cursor because they stretch along the same
        // line. The handle comes from the last hover test or from the press.
        switch (m_selection.handle) {
        case HandleCode::None:
            return m_selection.tool == ViewTool::AdjustLine ? cursorAdjustLine
                                                            : cursorAdjustRectangle;
        case HandleCode::TopLeft:
        case HandleCode::BottomRight:
            return cursorDiagonalDownSize;
        case HandleCode::TopMiddle:
        case HandleCode::BottomMiddle:
            return cursorVerticalSize;
        case HandleCode::TopRight:
        case HandleCode::BottomLeft:
            return cursorDiagonalUpSize;
        case HandleCode::LeftMiddle:
        case HandleCode::RightMiddle:
            return cursorHorizontalSize;
        case HandleCode::Move:
            return cursorMove;
        }
    }
    switch (m_selection.tool) {
    case ViewTool::ZoomOut:
        return cursorZoomOut;
    case ViewTool::ZoomIn:
        return cursorZoomIn;
    case ViewTool::LineArea:
        return cursorLineArea;
    case ViewTool::RectangleArea:
        return cursorRectangleArea;
    case ViewTool::Arrow:
    case ViewTool::AdjustLine:
    case ViewTool::AdjustRectangle:
        break;
    }
    return 0;
}

QCursor CBrenvoxView::cursorAt(QPoint client) const {
    // Stored first, because the choice of cursor below reads it to find a rotation mark under the
    // mouse.
    m_hover = client;
    const int number = cursorResourceNumber();
    if (number == 0 || !m_resources)
        return QCursor(Qt::ArrowCursor);
    return m_resources->cursor(number);
}

} // namespace brenvox
