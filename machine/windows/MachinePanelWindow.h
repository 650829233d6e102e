// The window of the machine operation panel (266) over its core state.
#pragma once

#include "machine/MachinePanel.h"
#include "platform/WindowMessages.h"
#include "platform/ui/DialogBase.h"

#include <QTimer>

namespace brenvox {

// Shows a MachinePanel: the position buttons and frame, the port, axis and point lists, the
// edits and switches, the buttons, each control named by its id. The core does the work; the
// window passes the operator's input on, runs the one-shot reading timer and shows the state
// messages of the driver library, which arrive as posted window messages.
//
// "关闭" (and Escape, which presses it) stores the settings; the close box stops the machine.
class MachinePanelWindow : public platform::DialogBase {
public:
    explicit MachinePanelWindow(MachinePanel& panel, QWidget* parent = nullptr);
    ~MachinePanelWindow() override;

    // The id the library's state messages (1126) are posted to.
    platform::WindowId stateWindow() const { return m_stateReceiver.id(); }

protected:
    void onInitDialog() override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showState();
    void showPointValues();
    void closeWithButton();

    MachinePanel& m_panel;
    platform::WindowMessageReceiver m_stateReceiver;
    QTimer m_pollTimer;
    bool m_closingByCloseBox = false;
    bool m_closed = false;
};

} // namespace brenvox
