// The preview (275) without its window: the array of copies laid out on the machine's sheet.
#pragma once

#include "EngraveOutputDialog.h"

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

namespace brenvox {

// Where the sheet, the start point and the copies lie in the drawing area, in window pixels.
struct PreviewLayout {
    bool hasSheet = false; // false for a sheet of no width or height: nothing is laid out
    QRectF sheet;
    double scale = 0.0;  // pixels per millimetre
    double startX = 0.0; // the vertical dotted line
    double startY = 0.0; // the horizontal dotted line
    // The reference point of every copy that lies wholly inside the sheet, row by row.
    std::vector<QPointF> copies;
    // The box of one copy around its reference point, in pixels.
    QRectF copyBox;
};

// The state of the preview. `inputs` come from the engraving output dialog; the sheet and the
// start point from InterfaceMsg, where closing the preview stores them again.
class PreviewDialog {
public:
    static constexpr int dialogId = 275;

    static constexpr int sheetWidthId = 1264;
    static constexpr int sheetHeightId = 1265;
    static constexpr int startXId = 1268;
    static constexpr int startYId = 1269;
    static constexpr int rowsId = 1262;
    static constexpr int columnsId = 1263;
    static constexpr int rowSpacingId = 1260;
    static constexpr int columnSpacingId = 1261;
    static constexpr int inputId = 1272;
    static constexpr int okId = 1;
    static constexpr int cancelId = 2;
    static constexpr int areaId = 1205;
    // The labels of the eight edits, in the order of the edits above.
    static constexpr int sheetWidthLabelId = 1266;
    static constexpr int sheetHeightLabelId = 1267;
    static constexpr int startXLabelId = 1270;
    static constexpr int startYLabelId = 1271;
    static constexpr int rowsLabelId = 1273;
    static constexpr int columnsLabelId = 1274;
    static constexpr int rowSpacingLabelId = 1275;
    static constexpr int columnSpacingLabelId = 1276;
    // A label of our own under the buttons: how long the array would take on the machine (the
    // window shows what the engraving output dialog's machine side estimates).
    static constexpr int estimateId = 1401;

    explicit PreviewDialog(PreviewInputs inputs);

    // Reads the sheet and start point from InterfaceMsg and shows every value in its edit.
    void initDialog();

    QString title() const;
    QString controlText(int id) const;
    QString editText(int id) const;
    void setEditText(int id, const QString& text) { m_edits[id] = text; }

    // "输入": the eight edits read as integers become the values laid out.
    void input();

    int32_t sheetWidthMm() const { return m_sheetWidth; }
    int32_t sheetHeightMm() const { return m_sheetHeight; }
    int32_t rows() const { return m_rows; }
    int32_t columns() const { return m_columns; }
    int32_t rowSpacingMm() const { return m_rowSpacing; }
    int32_t columnSpacingMm() const { return m_columnSpacing; }

    // The layout in the drawing area `area` (window pixels).
    PreviewLayout layout(const QRect& area) const;
    // Paints the area: the sheet, the dotted start lines, every copy that fits.
    void paint(QImage& image, const QRect& area) const;

    // "确定": the values of the edits (as "输入" reads them) are what the engraving output dialog
    // takes: rows, columns, row spacing, column spacing.
    void accept() { input(); }
    // Closing, by any button: the sheet and the start point into InterfaceMsg.
    void close();

private:
    PreviewInputs m_inputs;
    std::map<int, QString> m_edits;
    int32_t m_sheetWidth = 1200;
    int32_t m_sheetHeight = 1000;
    int32_t m_startX = 0;
    int32_t m_startY = 0;
    int32_t m_rows = 1;
    int32_t m_columns = 1;
    int32_t m_rowSpacing = 0;
    int32_t m_columnSpacing = 0;
};

} // namespace brenvox
