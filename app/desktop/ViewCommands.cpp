// The enabling of the view commands.
#include "ViewCommands.h"

#include "platform/ui/ApplicationBase.h"
#include "platform/ui/MdiMainFrame.h"
#include "platform/ui/ScrollView.h"
#include "view/ContextMenu.h"

#include <QMdiArea>

namespace brenvox {

namespace {

// Whether a target of the frame's routing has a handler for the command.
bool routingHandles(CChildFrame& frame, int id) {
    std::vector<platform::CommandTarget*> chain;
    chain.push_back(frame.view());
    chain.push_back(frame.documentCommands());
    chain.push_back(&frame);
    for (QWidget* widget = frame.parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto* main = dynamic_cast<platform::MdiMainFrame*>(widget)) {
            chain.push_back(main);
            chain.push_back(&main->application());
            break;
        }
    }
    for (platform::CommandTarget* target : chain)
        if (target && target->hasHandler(id))
            return true;
    return false;
}

} // namespace

void addViewCommands(CChildFrame& frame) {
    for (const int id :
         {ViewCommand::AddPen, ViewCommand::Delete, ViewCommand::Undo, ViewCommand::GroupSettings,
          ViewCommand::AdjustLine, ViewCommand::AdjustRectangle, ViewCommand::ImportSettings,
          ViewCommand::Import}) {
        // A command whose own set-up already decides its enabling on the frame keeps it.
        if (frame.hasUpdateHandler(id))
            continue;
        frame.onUpdateCommand(id, [&frame, id](platform::CommandState& state) {
            const std::optional<bool> allowed =
                viewCommandEnabled(id, viewCommandFacts(frame.brenvoxDocument()));
            state.enabled = allowed.value_or(true) && routingHandles(frame, id);
        });
    }
    frame.onCommand(ViewCommand::MachineSettings, [] {});
}

} // namespace brenvox
