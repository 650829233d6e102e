// The machine operation command.
#include "MachineCommands.h"

#include "machine/MachinePanel.h"
#include "machine/windows/MachinePanelWindow.h"

namespace brenvox {

// Joins the machine panel to its window and the document. The services get a factory that builds
// the window for the panel's dialog id, and the frame's command runs a panel modally, then stores
// its position in the document.
void registerMachineWindows(platform::WidgetServices& services) {
    services.registerDialog(MachinePanel::dialogId,
                            [](platform::ModalDialog& dialog, QWidget* parent) {
                                auto* panel = dynamic_cast<MachinePanel*>(&dialog);
                                // A dialog of another class has no window here and ends as
                                // cancelled.
                                if (!panel)
                                    return platform::DialogResult::Cancel;
                                MachinePanelWindow window(*panel, parent);
                                return window.runModal();
                            });
}

void addMachineCommands(CChildFrame& frame, platform::ApplicationBase& application) {
    frame.onCommand(ViewCommand::MachineOperation, [&frame, &application] {
        MachinePanel panel([&application](int port) {
            application.writeProfileInt(QStringLiteral("Com"), QStringLiteral("value"), port);
        });
        platform::execDialog(panel);
        // With a value of 0x1203 and position 5 the document gets 0x1205. The position is not
        // masked, so it must lie within 0 to 255.
        CBrenvoxDoc& document = frame.brenvoxDocument();
        // Only the first byte is the position; the other bytes of the value travel unchanged.
        document.setDataCoordinatePosition((document.dataCoordinatePosition() & ~0xFF) |
                                           panel.position());
    });
}

} // namespace brenvox
