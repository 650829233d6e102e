// The window of the DXF option dialog (276) over its core state.
#pragma once

#include "document/DxfOptionDialog.h"
#include "platform/ui/DialogBase.h"

namespace brenvox {

// Shows a DxfOptionDialog: the check boxes 1160 (annotations) and 1161 (text) and OK, each
// control named by its id, the caption and texts from the core.
class DxfOptionWindow : public platform::DialogBase {
public:
    explicit DxfOptionWindow(DxfOptionDialog& dialog, QWidget* parent = nullptr);

protected:
    void onInitDialog() override;
    bool onOk() override;

private:
    DxfOptionDialog& m_dialog;
};

} // namespace brenvox
