// The window of the import resolution dialog (242) over its core state.
#pragma once

#include "params/ImportResolutionDialog.h"
#include "platform/ui/DialogBase.h"

namespace brenvox {

// Shows an ImportResolutionDialog: its group box, three radio buttons, the number edit and OK,
// each control named by its id. The core does the work: opening, the choices, OK.
class ImportResolutionWindow : public platform::DialogBase {
public:
    explicit ImportResolutionWindow(ImportResolutionDialog& dialog, QWidget* parent = nullptr);

protected:
    void onInitDialog() override;
    bool onOk() override;

private:
    void showState();

    ImportResolutionDialog& m_dialog;
};

} // namespace brenvox
