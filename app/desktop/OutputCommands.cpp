// The output commands of a document window.
#include "OutputCommands.h"

#include "CChildFrame.h"

#include "machine/EngraveOutputMachine.h"
#include "output/EngraveOutputDialog.h"
#include "output/windows/EngraveOutputWindow.h"
#include "view/CBrenvoxView.h"

#include <QAbstractScrollArea>

namespace brenvox {

void registerOutputCommands(CChildFrame& frame) {
    frame.onCommand(commandEngraveOutput, [&frame] {
        auto* view = dynamic_cast<CBrenvoxView*>(frame.view());
        if (!view)
            return;
        CBrenvoxDoc& document = frame.brenvoxDocument();
        EngraveOutputDialog dialog(document, view->drawing().params());
        EngraveOutputMachine machine(dialog);
        // The trajectory editor changes the view's drawing: the document is modified and the
        // view shows the change.
        EngraveOutputWindow window(
            dialog, machine, view->drawing().layers().head(),
            [&document, view] {
                document.SetModifiedFlag(true);
                view->viewport()->update();
            },
            &frame);
        window.runModal();
    });
    frame.onUpdateCommand(commandEngraveOutput, [&frame](platform::CommandState& state) {
        state.enabled = frame.brenvoxDocument().kind() != DocumentKind::Empty;
    });
}

} // namespace brenvox
