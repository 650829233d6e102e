// The windows of the output dialog (149) and the outer frame dialog (280) over their logic.
#pragma once

#include "machine/OutputDialog.h"
#include "platform/ui/DialogBase.h"
#include "platform/ui/WidgetServices.h"

namespace brenvox {

class OutputWindow : public platform::DialogBase {
public:
    explicit OutputWindow(OutputDialog& dialog, QWidget* parent = nullptr);

protected:
    void onInitDialog() override;
    void onCancel() override;

private:
    OutputDialog& m_dialog;
};

class FrameWindow : public platform::DialogBase {
public:
    explicit FrameWindow(FrameDialog& dialog, QWidget* parent = nullptr);

protected:
    void onInitDialog() override;
    bool onOk() override;

private:
    FrameDialog& m_dialog;
};

// Makes the desktop's services answer the output and frame dialogs with these windows.
void registerMachineDialogWindows(platform::WidgetServices& services);

} // namespace brenvox
