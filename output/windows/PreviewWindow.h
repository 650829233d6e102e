// The window of the preview (275) over its logic.
#pragma once

#include "output/PreviewDialog.h"
#include "platform/ui/DialogBase.h"

namespace brenvox {

class PaintArea;

class PreviewWindow : public platform::DialogBase {
public:
    explicit PreviewWindow(PreviewDialog& dialog, QWidget* parent = nullptr);

    // The drawing area as the logic lays it out.
    QRect drawingArea() const;

protected:
    void onInitDialog() override;
    bool onOk() override;
    void onCancel() override;

private:
    PreviewDialog& m_dialog;
    PaintArea* m_area = nullptr;
};

} // namespace brenvox
