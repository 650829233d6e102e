// The drawing view window.
#include "CBrenvoxView.h"

#include "ViewPrintDialogs.h"

#include <QPainter>

namespace brenvox {

CBrenvoxView::CBrenvoxView(CBrenvoxDoc& document, const platform::ResourceSet* resources,
                           QWidget* parent)
    : platform::ScrollView(document, parent)
    , m_document(document)
    , m_resources(resources) {
    setObjectName(QStringLiteral("CBrenvoxView"));
    onCommand(commandArrow, [this] { setTool(ViewTool::Arrow); });
    onCommand(commandZoomIn, [this] { setTool(ViewTool::ZoomIn); });
    onCommand(commandZoomOut, [this] { setTool(ViewTool::ZoomOut); });
    for (const ViewTool choice : {ViewTool::Arrow, ViewTool::ZoomIn, ViewTool::ZoomOut}) {
        onUpdateCommand(static_cast<int>(choice), [this, choice](platform::CommandState& state) {
            state.checked = m_interaction.tool == choice;
        });
    }
    onCommand(commandRestorePicture, [this] { restorePicture(); });
    // One page with what the view shows, fitted to the page.
    onCommand(commandPrint, [this] { printViewWithDialog(paintedImage(), this); });
    onCommand(commandPrintPreview, [this] { previewView(paintedImage(), this); });
}

CBrenvoxView::~CBrenvoxView() = default;

void CBrenvoxView::setTool(ViewTool tool) {
    m_interaction.tool = tool;
    m_interaction.polygonInProgress = 0;
    refreshCursor();
}

void CBrenvoxView::onInitialUpdate() {
    const ScrollSizes sizes = m_drawing.firstUpdate(m_document, m_geometry);
    setScrollSizes(sizes.total, sizes.page, sizes.line);
    viewport()->update();
}

void CBrenvoxView::zoomInAt(QPoint client) {
    zoomIn(m_geometry, m_document.rectangles(), m_document.linePoints());
    const ScrollSizes sizes = scrollSizes(m_geometry, ScrollMargin::Standard);
    setScrollSizes(sizes.total, sizes.page, sizes.line);
    if (zoomScrolls(clientSize(), sizes.total))
        scrollToPosition(zoomInScrollTarget(m_geometry.kind, client, scrollPosition()));
    viewport()->update();
}

void CBrenvoxView::zoomOutAt(QPoint client) {
    const QPoint before = scrollPosition();
    zoomOut(m_geometry, m_document.rectangles(), m_document.linePoints());
    const ScrollSizes sizes = scrollSizes(m_geometry, ScrollMargin::Standard);
    setScrollSizes(sizes.total, sizes.page, sizes.line);
    if (zoomScrolls(clientSize(), sizes.total))
        scrollToPosition(zoomOutScrollTarget(m_geometry.kind, client, before));
    viewport()->update();
}

void CBrenvoxView::restorePicture() {
    brenvox::restorePicture(m_geometry);
    const ScrollSizes sizes = scrollSizes(m_geometry, ScrollMargin::Restore);
    setScrollSizes(sizes.total, sizes.page, sizes.line);
    viewport()->update();
}

QImage CBrenvoxView::paintedImage() const {
    QImage image = paintView(m_geometry, m_drawing.scene(m_document), m_interaction, clientSize(),
                             scrollPosition());
    if (image.isNull() && !clientSize().isEmpty()) {
        image = QImage(clientSize(), QImage::Format_RGB32);
        image.fill(ViewWindowColour);
    }
    return image;
}

void CBrenvoxView::onDraw(QPainter& painter) {
    painter.drawImage(0, 0, paintedImage());
}

void CBrenvoxView::onLButtonDown(QPoint client, Qt::KeyboardModifiers) {
    m_interaction.buttonDown = true;
    m_interaction.pressPosition = client;
    m_interaction.lastPosition = client;
    setCapture();
}

void CBrenvoxView::onMouseMove(QPoint client, Qt::MouseButtons) {
    m_interaction.lastPosition = client;
    if (m_interaction.buttonDown)
        viewport()->update();
}

void CBrenvoxView::onLButtonUp(QPoint client, Qt::KeyboardModifiers) {
    if (!m_interaction.buttonDown)
        return;
    m_interaction.buttonDown = false;
    m_interaction.lastPosition = client;
    releaseCapture();
    if (m_interaction.tool == ViewTool::ZoomIn)
        zoomInAt(client);
    else if (m_interaction.tool == ViewTool::ZoomOut)
        zoomOutAt(client);
    viewport()->update();
}

int CBrenvoxView::cursorResourceNumber() const {
    switch (m_interaction.tool) {
    case ViewTool::Arrow:
        return 0;
    case ViewTool::ZoomOut:
        return cursorZoomOut;
    case ViewTool::ZoomIn:
        return cursorZoomIn;
    case ViewTool::LineArea:
        return cursorLineArea;
    case ViewTool::RectangleArea:
        return cursorRectangleArea;
    case ViewTool::AdjustLine:
        return cursorAdjustLine;
    case ViewTool::AdjustRectangle:
        return cursorAdjustRectangle;
    }
    return 0;
}

QCursor CBrenvoxView::cursorAt(QPoint) const {
    const int number = cursorResourceNumber();
    if (number == 0 || !m_resources)
        return QCursor(Qt::ArrowCursor);
    return m_resources->cursor(number);
}

} // namespace brenvox
