// The window of the preview (275) over its logic.
#pragma once

#include "output/PreviewDialog.h"
#include "platform/ui/DialogBase.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace brenvox {

class PaintArea;

class PreviewWindow : public platform::DialogBase {
public:
    // The estimate's text for an array of rows and columns with their spacings in mm.
    using EstimateText = std::function<QString(int32_t rows, int32_t columns, int32_t rowSpacingMm,
                                               int32_t columnSpacingMm)>;

    // `estimate`, when given, fills the estimate label (1401) as the preview opens and at each
    // "输入".
    explicit PreviewWindow(PreviewDialog& dialog, QWidget* parent = nullptr,
                           EstimateText estimate = {});

    // The drawing area as the logic lays it out.
    QRect drawingArea() const;

protected:
    void onInitDialog() override;
    bool onOk() override;
    void onCancel() override;

private:
    void showEstimate();

    PreviewDialog& m_dialog;
    EstimateText m_estimate;
    PaintArea* m_area = nullptr;
};

} // namespace brenvox
