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
    // Enabled in every document: in an empty one the dialog cannot process, but it still sends
    // an output file written before ("由文件输出").
}

} // namespace brenvox
