// The child frame of one document window inside the main frame.
#pragma once

#include "CommandTarget.h"
#include "TimerSet.h"

#include "platform/Document.h"

#include <QMdiSubWindow>

#include <memory>

namespace brenvox::platform {

class ScrollView;

// Holds a document's window. Ownership: the frame owns its document and its view (the view is
// its widget); the view goes first, since it may answer for the document's drawing. Closing the
// frame of an opened document calls the document's OnCloseDocument while the view still exists,
// then the frame is deleted. A modified document is asked about first (save, discard or stay
// open); a close that stays open is ignored.
class MdiChildFrame : public QMdiSubWindow, public CommandTarget {
public:
    explicit MdiChildFrame(std::unique_ptr<Document> document, QWidget* parent = nullptr);
    ~MdiChildFrame() override;

    Document& document() const { return *m_document; }
    ScrollView* view() const { return m_view; }
    // Makes `view` the frame's widget; the frame owns it from now on.
    void setView(ScrollView* view);

    // The document's command target in the routing, if it has one.
    virtual CommandTarget* documentCommands() { return nullptr; }

    // A frame whose opening failed goes without the close hook.
    void discardWithoutClosing();

    void setTimer(int id, int intervalMs) { m_timers.setTimer(id, intervalMs); }
    void killTimer(int id) { m_timers.killTimer(id); }

protected:
    // Called after the framework showed the window.
    virtual void onShowWindow() {}
    virtual void onTimer(int /*id*/) {}

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<Document> m_document;
    ScrollView* m_view = nullptr;
    bool m_closeHookDone = false;
    TimerSet m_timers;
};

} // namespace brenvox::platform
