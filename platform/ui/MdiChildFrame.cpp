// The child frame.
#include "MdiChildFrame.h"

#include "ScrollView.h"

#include "platform/MessageService.h"

#include <QCloseEvent>

namespace brenvox::platform {

// Ties a document and its view to one subwindow and puts the save question in front of closing.
// closeEvent may refuse the close; an accepted one leads through WA_DeleteOnClose to the
// destructor.
MdiChildFrame::MdiChildFrame(std::unique_ptr<Document> document, QWidget* parent)
    : QMdiSubWindow(parent)
    , m_document(std::move(document))
    , m_timers(this, [this](int id) { onTimer(id); }) {
    setAttribute(Qt::WA_DeleteOnClose);
}

MdiChildFrame::~MdiChildFrame() {
    // The view may answer for the document's drawing: it goes while the document exists.
    delete m_view;
    m_view = nullptr;
}

void MdiChildFrame::setView(ScrollView* view) {
    m_view = view;
    setWidget(view);
}

void MdiChildFrame::discardWithoutClosing() {
    // closeEvent reads this same flag: once it is set, a close neither asks about changes nor
    // calls OnCloseDocument.
    m_closeHookDone = true;
}

void MdiChildFrame::showEvent(QShowEvent* event) {
    QMdiSubWindow::showEvent(event);
    onShowWindow();
}

void MdiChildFrame::closeEvent(QCloseEvent* event) {
    if (!m_closeHookDone && m_document->IsModified()) {
        const SaveChangesAnswer answer = askSaveChanges(m_document->title());
        // A save that fails counts like Cancel, so the window stays open with its changes.
        if (answer == SaveChangesAnswer::Cancel ||
            (answer == SaveChangesAnswer::Save && !m_document->saveBeforeClosing())) {
            event->ignore();
            return;
        }
    }
    if (!m_closeHookDone) {
        // Set before the call, so a further close request cannot run the hook twice.
        m_closeHookDone = true;
        m_document->OnCloseDocument();
    }
    QMdiSubWindow::closeEvent(event);
}

} // namespace brenvox::platform
