// The scrolling view base: scroll sizes in pixels, painting, mouse, timers, capture, cursors.
#pragma once

#include "CommandTarget.h"
#include "TimerSet.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QPoint>
#include <QSize>

namespace brenvox::platform {

class Document;

// A document's window inside its child frame. Scroll sizes are in pixels (the text mapping
// mode): the total size is what can be scrolled through, the page and line sizes are the
// steps of the scroll bars. The scroll position is (0, 0) to total − client in each axis.
// Painting is the derived view's: onDraw gets a painter on the client area. Mouse positions
// are client pixels.
class ScrollView : public QAbstractScrollArea, public CommandTarget {
public:
    explicit ScrollView(Document& document, QWidget* parent = nullptr);
    ~ScrollView() override;

    Document& document() const { return m_document; }

    void setScrollSizes(QSize total, QSize page, QSize line);
    QSize totalSize() const { return m_total; }
    QSize pageSize() const { return m_page; }
    QSize lineSize() const { return m_line; }
    QPoint scrollPosition() const;
    // Scrolls to the position, limited to the scrollable range.
    void scrollToPosition(QPoint position);
    QSize clientSize() const;

    // The framework's first update, once after the document was opened.
    virtual void onInitialUpdate() {}

    // Timers by id; onTimer receives them.
    void setTimer(int id, int intervalMs) { m_timers.setTimer(id, intervalMs); }
    void killTimer(int id) { m_timers.killTimer(id); }

    // Mouse capture: every mouse event goes to the view until it is released.
    void setCapture();
    void releaseCapture();
    bool hasCapture() const { return m_captured; }

    // Asks the view for its cursor again (what the set-cursor message does).
    void refreshCursor();

protected:
    virtual void onDraw(QPainter& painter) = 0;
    virtual void onTimer(int /*id*/) {}
    virtual void onLButtonDown(QPoint /*client*/, Qt::KeyboardModifiers /*modifiers*/) {}
    virtual void onLButtonUp(QPoint /*client*/, Qt::KeyboardModifiers /*modifiers*/) {}
    virtual void onRButtonDown(QPoint /*client*/) {}
    virtual void onRButtonUp(QPoint /*client*/) {}
    virtual void onMouseMove(QPoint /*client*/, Qt::MouseButtons /*buttons*/) {}
    // The cursor for a position inside the client area.
    virtual QCursor cursorAt(QPoint /*client*/) const { return QCursor(Qt::ArrowCursor); }
    // Scrolled by the scroll bars; the base repaints.
    virtual void onScrolled() { viewport()->update(); }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateRanges();

    Document& m_document;
    QSize m_total;
    QSize m_page;
    QSize m_line;
    bool m_captured = false;
    TimerSet m_timers;
};

} // namespace brenvox::platform
