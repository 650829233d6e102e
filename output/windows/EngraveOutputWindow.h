// The window of the engraving output dialog (144) over its logic and its machine side.
#pragma once

#include "machine/EngraveOutputMachine.h"
#include "output/EngraveOutputDialog.h"
#include "platform/WindowMessages.h"
#include "platform/ui/DialogBase.h"

#include <functional>
#include <memory>

namespace brenvox {

// Shows the dialog's state and passes the operator's input on. The worker of a processing run
// never reaches this window: it posts `processingDoneMessage` to the window's id, and this
// window, on the interface thread, lets the logic finish the run and shows the result.
class EngraveOutputWindow : public platform::DialogBase {
public:
    // A message of this window to itself: the worker has finished.
    static constexpr uint32_t processingDoneMessage = 0x8001;

    // `viewLayers` is the view's ring that the trajectory editor changes; `drawingChanged` is
    // called after each change (the document is modified, the view repaints).
    EngraveOutputWindow(EngraveOutputDialog& dialog, EngraveOutputMachine& machine,
                        PenLayer* viewLayers, std::function<void()> drawingChanged,
                        QWidget* parent = nullptr);

    platform::WindowId windowId() const { return m_receiver.id(); }

    // Leaving: asks first when an output still runs; then stops a run and closes.
    void reject() override;

protected:
    void onInitDialog() override;
    void onTimer(int id) override;

private:
    void showState();
    // The estimate label and the time left in the progress bar.
    void showEstimate();
    void onMessage(const platform::WindowMessage& message);
    void process();
    void startOutput();
    void preview();
    void editTrajectories();

    EngraveOutputDialog& m_dialog;
    EngraveOutputMachine& m_machine;
    PenLayer* m_viewLayers;
    std::function<void()> m_drawingChanged;
    platform::WindowMessageReceiver m_receiver;
};

} // namespace brenvox
