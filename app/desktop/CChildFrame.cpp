// The child frame.
#include "CChildFrame.h"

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
}

void CChildFrame::onShowWindow() {
    setTimer(maximiseTimer, 1);
}

void CChildFrame::onTimer(int id) {
    if (id != maximiseTimer)
        return;
    killTimer(maximiseTimer);
    showMaximized();
}

} // namespace brenvox
