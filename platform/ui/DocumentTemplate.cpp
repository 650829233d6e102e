// The document template.
#include "DocumentTemplate.h"

#include "MdiChildFrame.h"
#include "MdiMainFrame.h"
#include "ScrollView.h"

#include <QStringList>

namespace brenvox::platform {

// Builds a document window from three factories and hands it to the main frame only once its
// document has opened. The frame receives the document first and the view second, so both exist
// before anything is loaded. Either outcome is settled in openDocumentFile: the window is
// registered, updated and shown, or deleted again.
DocumentTemplate::DocumentTemplate(int resourceId, QString templateString, Factories factories)
    : m_resourceId(resourceId)
    , m_templateString(std::move(templateString))
    , m_factories(std::move(factories)) {}

QString DocumentTemplate::docString(DocString part) const {
    const QStringList parts = m_templateString.split(QLatin1Char('\n'));
    const int index = static_cast<int>(part);
    // A template string with fewer parts gives an empty string for the missing ones.
    return index < parts.size() ? parts[index] : QString();
}

MdiChildFrame* DocumentTemplate::openDocumentFile(MdiMainFrame& mainFrame,
                                                  const std::optional<std::string>& path) {
    std::unique_ptr<Document> created = m_factories.document();
    // Taken before the pointer is moved; it stays valid because the frame keeps the document
    // alive.
    Document& document = *created;
    MdiChildFrame* frame = m_factories.frame(std::move(created));
    frame->setView(m_factories.view(*frame, document));

    bool opened = false;
    if (path) {
        opened = platform::openDocumentFile(document, *path);
    } else {
        opened = document.OnNewDocument();
        // The counter rises only after success, so a failed attempt leaves no gap in the numbers.
        if (opened)
            document.SetTitle(docString(DocString::DocName) + QString::number(++m_untitledCount));
    }
    if (!opened) {
        frame->discardWithoutClosing();
        delete frame;
        return nullptr;
    }
    mainFrame.addChildFrame(frame, m_resourceId);
    frame->setWindowTitle(document.title());
    if (ScrollView* view = frame->view())
        view->onInitialUpdate();
    frame->show();
    frame->raise();
    mainFrame.mdiArea()->setActiveSubWindow(frame);
    return frame;
}

} // namespace brenvox::platform
