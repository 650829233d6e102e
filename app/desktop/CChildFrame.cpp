// The child frame.
#include "CChildFrame.h"

#include "OutputCommands.h"
#include "SheetCommands.h"

#include <QMdiArea>

namespace brenvox {

CChildFrame::CChildFrame(std::unique_ptr<platform::Document> document, QWidget* parent)
    : platform::MdiChildFrame(std::move(document), parent) {
    for (const int id : {commandFileSave, commandFileSaveAs}) {
        m_documentCommands.onCommand(id, [this] { brenvoxDocument().OnFileSave(); });
        m_documentCommands.onUpdateCommand(id, [this](platform::CommandState& state) {
            state.enabled = brenvoxDocument().OnUpdateFileSave();
        });
    }
    onCommand(commandClose, [this] { close(); });
    registerOutputCommands(*this);
    registerSheetCommands(*this);
}

void CChildFrame::onShowWindow() {
    // Once, after the first show: the area shows its windows again whenever the activation or
    // the maximised window changes, and maximising and activating this one at each of those
    // would take the activation back from every other window, forever.
    if (m_maximiseStarted)
        return;
    m_maximiseStarted = true;
    setTimer(maximiseTimer, 1);
}

void CChildFrame::onTimer(int id) {
    if (id != maximiseTimer)
        return;
    killTimer(maximiseTimer);
    showMaximized();
    // A dialog of the opening or a window activation in between may have made another window
    // active; the new one is the one the operator works on.
    if (QMdiArea* area = mdiArea())
        area->setActiveSubWindow(this);
    raise();
}

} // namespace brenvox
