// The scrolling view base.
#include "ScrollView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace brenvox::platform {

ScrollView::ScrollView(Document& document, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_document(document)
    , m_timers(this, [this](int id) { onTimer(id); }) {
    // Without tracking, moves would arrive only while a button is down, and the cursor could not
    // follow the pointer.
    viewport()->setMouseTracking(true);
    // Qt no longer clears the viewport before painting, so onDraw has to cover all of the exposed
    // area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFrameShape(QFrame::NoFrame);
}

ScrollView::~ScrollView() {
    if (m_captured)
        viewport()->releaseMouse();
}

void ScrollView::setScrollSizes(QSize total, QSize page, QSize line) {
    m_total = total;
    m_page = page;
    m_line = line;
    updateRanges();
}

QPoint ScrollView::scrollPosition() const {
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

// The scroll bars clamp to the ranges of updateRanges: content 1000 wide in a 300 wide viewport
// stops at 700. Each bar that changes reports on its own, so a diagonal move can call onScrolled
// twice.
void ScrollView::scrollToPosition(QPoint position) {
    horizontalScrollBar()->setValue(position.x());
    verticalScrollBar()->setValue(position.y());
}

QSize ScrollView::clientSize() const {
    return viewport()->size();
}

void ScrollView::setCapture() {
    viewport()->grabMouse();
    m_captured = true;
}

// The flag makes a second release harmless, and keeps the destructor from releasing a grab already
// given up.
void ScrollView::releaseCapture() {
    if (m_captured)
        viewport()->releaseMouse();
    m_captured = false;
}

// Reads the pointer's present position, so the cursor can be brought up to date without a mouse
// event.
void ScrollView::refreshCursor() {
    const QPoint client = viewport()->mapFromGlobal(QCursor::pos());
    if (viewport()->rect().contains(client))
        viewport()->setCursor(cursorAt(client));
    else
        viewport()->setCursor(Qt::ArrowCursor);
}

void ScrollView::updateRanges() {
    const QSize client = viewport()->size();
    QScrollBar* horizontal = horizontalScrollBar();
    QScrollBar* vertical = verticalScrollBar();
    // Content smaller than the viewport gives 0 instead of a negative maximum: 200 in 300 cannot
    // scroll.
    horizontal->setRange(0, std::max(0, m_total.width() - client.width()));
    vertical->setRange(0, std::max(0, m_total.height() - client.height()));
    horizontal->setPageStep(std::max(1, m_page.width()));
    vertical->setPageStep(std::max(1, m_page.height()));
    horizontal->setSingleStep(std::max(1, m_line.width()));
    vertical->setSingleStep(std::max(1, m_line.height()));
}

void ScrollView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    // The painter is not shifted by the scroll position; onDraw works in viewport coordinates.
    onDraw(painter);
}

void ScrollView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The ranges depend on the viewport's size. When it grows, setRange also pulls a position
    // beyond the new maximum back.
    updateRanges();
}

void ScrollView::mousePressEvent(QMouseEvent* event) {
    const QPoint client = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        onLButtonDown(client, event->modifiers());
    else if (event->button() == Qt::RightButton)
        onRButtonDown(client);
    // Asked after the handler, so the cursor reflects whatever state the press changed.
    viewport()->setCursor(cursorAt(client));
}

void ScrollView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint client = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        onLButtonUp(client, event->modifiers());
    else if (event->button() == Qt::RightButton)
        onRButtonUp(client);
    viewport()->setCursor(cursorAt(client));
}

void ScrollView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint client = event->position().toPoint();
    onMouseMove(client, event->buttons());
    // While the mouse is captured, moves also arrive from outside the viewport; those show the
    // arrow.
    viewport()->setCursor(viewport()->rect().contains(client) ? cursorAt(client)
                                                              : QCursor(Qt::ArrowCursor));
}

// Qt's own version, which repaints the viewport, is not called, so the repaint is left to
// onScrolled.
void ScrollView::scrollContentsBy(int, int) {
    onScrolled();
}

} // namespace brenvox::platform
