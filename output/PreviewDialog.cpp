// The preview's logic.
#include "PreviewDialog.h"

#include "DialogNumbers.h"

#include "model/Ring.h"
#include "params/InterfaceSettings.h"
#include "params/ParameterFiles.h"
#include "texts/TextTable.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace brenvox {

namespace {

using D = PreviewDialog;

// How many copies along one direction can lie on the sheet: the count itself, but never more
// than fit into the sheet with that spacing (copies beyond are never drawn), and one when the
// spacing is 0 (all copies lie on each other).
int32_t copiesThatCanFit(int32_t count, int32_t spacingMm, int32_t sheetMm) {
    if (count <= 0)
        return 0;
    if (spacingMm <= 0)
        return 1;
    // A 1200 mm sheet with 100 mm spacing holds at most 1200 / 100 + 1 = 13 reference points,
    // counting both edges. The 64-bit sum cannot overflow, and the result never exceeds count, so
    // it fits the return type.
    return std::min<int64_t>(count, int64_t(sheetMm) / spacingMm + 1);
}

} // namespace

// The four array values are copied out because the user can edit them; the drawing, its box and
// its position stay in m_inputs. They are read from m_inputs since the parameter has already been
// moved from.
PreviewDialog::PreviewDialog(PreviewInputs inputs)
    : m_inputs(std::move(inputs)) {
    m_rows = m_inputs.rows;
    m_columns = m_inputs.columns;
    m_rowSpacing = m_inputs.rowSpacingMm;
    m_columnSpacing = m_inputs.columnSpacingMm;
}

// Must run before input(): until then the edits are empty, and input() reads all eight of them.
// Rows, columns and spacings come from the constructor, not from the settings.
void PreviewDialog::initDialog() {
    const InterfaceSettings settings = readInterfaceSettings(interfaceMsgPath()).settings;
    m_sheetWidth = settings.sheetWidth;
    m_sheetHeight = settings.sheetHeight;
    m_startX = settings.startX;
    m_startY = settings.startY;
    m_edits[sheetWidthId] = QString::number(m_sheetWidth);
    m_edits[sheetHeightId] = QString::number(m_sheetHeight);
    m_edits[startXId] = QString::number(m_startX);
    m_edits[startYId] = QString::number(m_startY);
    m_edits[rowsId] = QString::number(m_rows);
    m_edits[columnsId] = QString::number(m_columns);
    m_edits[rowSpacingId] = QString::number(m_rowSpacing);
    m_edits[columnSpacingId] = QString::number(m_columnSpacing);
}

QString PreviewDialog::title() const {
    return interfaceText(14, 22);
}

// An id without an entry here, such as the drawing area or the estimate label, gets an empty
// string.
QString PreviewDialog::controlText(int id) const {
    switch (id) {
    case sheetWidthLabelId:
        return interfaceText(21, 0);
    case sheetHeightLabelId:
        return interfaceText(21, 1);
    case startXLabelId:
        return interfaceText(21, 2);
    case startYLabelId:
        return interfaceText(21, 3);
    case rowsLabelId:
        return interfaceText(21, 4);
    case columnsLabelId:
        return interfaceText(21, 5);
    case rowSpacingLabelId:
        return interfaceText(21, 6);
    case columnSpacingLabelId:
        return interfaceText(21, 7);
    case inputId:
        return interfaceText(21, 8);
    case okId:
        return interfaceText(21, 9);
    case cancelId:
        return interfaceText(21, 10);
    default:
        return {};
    }
}

// Uses find because operator[] would insert an entry, which a const method cannot do.
QString PreviewDialog::editText(int id) const {
    const auto found = m_edits.find(id);
    return found == m_edits.end() ? QString() : found->second;
}

// Typed text has no effect on layout(), paint() or close() until this has run, either directly or
// through accept().
void PreviewDialog::input() {
    m_sheetWidth = dialogTextInteger(editText(sheetWidthId));
    m_sheetHeight = dialogTextInteger(editText(sheetHeightId));
    m_startX = dialogTextInteger(editText(startXId));
    m_startY = dialogTextInteger(editText(startYId));
    m_rows = dialogTextInteger(editText(rowsId));
    m_columns = dialogTextInteger(editText(columnsId));
    m_rowSpacing = dialogTextInteger(editText(rowSpacingId));
    m_columnSpacing = dialogTextInteger(editText(columnSpacingId));
}

// Nothing is cached: each call works from the current members, so a repaint after input() shows
// the new values. The steps build on each other: the sheet gives the scale, the scale gives the
// start point and copy box, and these decide which copies fit.
PreviewLayout PreviewDialog::layout(const QRect& area) const {
    PreviewLayout result;
    // A sheet without width or height has no proportions and no scale.
    if (m_sheetWidth <= 0 || m_sheetHeight <= 0 || area.width() <= 0 || area.height() <= 0)
        return result;
    result.hasSheet = true;
    // Fits the sheet to the area's width first and to its height if that is too tall. A 1200 x
    // 1000 sheet in a 600 x 400 area would be 500 high, so it becomes 480 x 400, centred with 60
    // pixels on either side.
    const double aspect = double(m_sheetWidth) / double(m_sheetHeight);
    double width = area.width();
    double height = width / aspect;
    if (height > area.height()) {
        height = area.height();
        width = height * aspect;
    }
    result.sheet = QRectF(area.left() + (area.width() - width) / 2.0,
                          area.top() + (area.height() - height) / 2.0, width, height);
    // One scale serves both axes because the proportions are kept; in the example it is 480 / 1200
    // = 0.4 pixels per millimetre.
    result.scale = width / double(m_sheetWidth);
    // Start x is measured from the sheet's right edge, start y from its top; a value off the
    // sheet puts its line at 0.
    result.startX = m_startX >= 0 && m_startX <= m_sheetWidth
                        ? result.sheet.right() - m_startX * result.scale
                        : 0.0;
    result.startY = m_startY >= 0 && m_startY <= m_sheetHeight
                        ? result.sheet.top() + m_startY * result.scale
                        : 0.0;

    // One copy around its reference point P.
    const DrawingBox& box = m_inputs.box;
    const DataCoordinatePosition p = validDataCoordinatePosition(m_inputs.position)
                                         ? m_inputs.position
                                         : defaultDataCoordinatePosition;
    // Positions are numbered as in placeOutput: columns from min x to max x, rows from min y to
    // max y.
    const int column = (p - 1) % 3;
    const int row = (p - 1) / 3;
    const double referenceX = column == 0   ? box.minX
                              : column == 1 ? (box.minX + box.maxX) / 2.0
                                            : box.maxX;
    const double referenceY = row == 0   ? box.minY
                              : row == 1 ? (box.minY + box.maxY) / 2.0
                                         : box.maxY;
    const double resolution = m_inputs.resolution > 0.0 ? m_inputs.resolution : 1016.0;
    // Drawing units to pixels: at 1016 units per inch there are 40 units per millimetre, so a
    // scale of 0.4 gives 0.01 pixels per unit.
    const double perUnit = result.scale * 25.4 / resolution;
    // The reference point is the origin here. A box from 0 to 4000 units with a middle column
    // reaches from -20 to 20 pixels at 0.01 pixels per unit. No axis is reversed, unlike in
    // placeOutput.
    result.copyBox =
        QRectF(QPointF((box.minX - referenceX) * perUnit, (box.minY - referenceY) * perUnit),
               QPointF((box.maxX - referenceX) * perUnit, (box.maxY - referenceY) * perUnit));

    // The array grows leftwards for the max x column and rightwards otherwise, downwards for the
    // min y row and upwards otherwise. A spacing of 50 mm at scale 0.4 is a step of 20 pixels.
    const double columnStep = (column == 2 ? -1.0 : 1.0) * m_columnSpacing * result.scale;
    const double rowStep = (row == 0 ? 1.0 : -1.0) * m_rowSpacing * result.scale;
    // Bounds the loops below by the sheet, so a huge count typed into an edit does not make them
    // run that often.
    const int32_t rows = copiesThatCanFit(m_rows, m_rowSpacing, m_sheetHeight);
    const int32_t columns = copiesThatCanFit(m_columns, m_columnSpacing, m_sheetWidth);
    // Half a pixel of tolerance: a copy that touches the edge lies on the sheet.
    const QRectF sheet = result.sheet.adjusted(-0.5, -0.5, 0.5, 0.5);
    for (int32_t i = 0; i < rows; ++i) {
        for (int32_t j = 0; j < columns; ++j) {
            const QPointF origin(result.startX + j * columnStep, result.startY + i * rowStep);
            if (sheet.contains(result.copyBox.translated(origin)))
                result.copies.push_back(origin);
        }
    }
    return result;
}

void PreviewDialog::paint(QImage& image, const QRect& area) const {
    QPainter painter(&image);
    // Filled before the test for a sheet, so a sheet without size leaves a blank area instead of
    // the last preview.
    painter.fillRect(area, Qt::white);
    const PreviewLayout laid = layout(area);
    if (!laid.hasSheet)
        return;
    painter.setPen(QPen(Qt::black, 1));
    // The sheet's outline inside its rectangle: the right and bottom pixels are its last ones.
    painter.drawRect(laid.sheet.adjusted(0, 0, -1, -1));
    QPen dotted(QColor(128, 128, 128), 1, Qt::DotLine);
    painter.setPen(dotted);
    painter.drawLine(QPointF(laid.startX, laid.sheet.top()),
                     QPointF(laid.startX, laid.sheet.bottom()));
    painter.drawLine(QPointF(laid.sheet.left(), laid.startY),
                     QPointF(laid.sheet.right(), laid.startY));

    // Must match the factor and fallback in layout(), or the drawing would not fill the copy boxes
    // that were tested against the sheet.
    const double resolution = m_inputs.resolution > 0.0 ? m_inputs.resolution : 1016.0;
    const double perUnit = laid.scale * 25.4 / resolution;
    // The copy box's corner is the drawing box's corner: drawing coordinates map through it.
    const QPointF boxCorner = laid.copyBox.topLeft();
    painter.setPen(QPen(Qt::black, 1));
    for (const QPointF& origin : laid.copies) {
        // The window position of the drawing box's min corner for this copy. At 0.01 pixels per
        // unit, a point 1000 units right of min x lands 10 pixels right of it.
        const QPointF corner = origin + boxCorner;
        auto map = [&](const PointRecord& point) {
            return QPointF(corner.x() + (point.x - m_inputs.box.minX) * perUnit,
                           corner.y() + (point.y - m_inputs.box.minY) * perUnit);
        };
        for (const KeptPicture& kept : m_inputs.pictures) {
            const Picture& picture = kept.picture;
            // Both values are divisors below, so a picture without a resolution is left out.
            if (picture.xPelsPerMeter <= 0 || picture.yPelsPerMeter <= 0)
                continue;
            // Its size in millimetres from its pixels per metre, then in pixels of the sheet.
            const double width =
                double(picture.width) / picture.xPelsPerMeter * 1000.0 * laid.scale;
            // A picture 2000 pixels high at 40000 pixels per metre is 50 mm, or 20 window pixels
            // at scale 0.4.
            const double height =
                double(picture.height) / picture.yPelsPerMeter * 1000.0 * laid.scale;
            const QPointF topLeft = map(PointRecord{kept.originX, kept.originY});
            // The far edges are rounded from the exact sums, not from a rounded size, so the
            // rounding errors do not add up.
            const PixelRect target{int32_t(std::lround(topLeft.x())),
                                   int32_t(std::lround(topLeft.y())),
                                   int32_t(std::lround(topLeft.x() + width)),
                                   int32_t(std::lround(topLeft.y() + height))};
            // Combining with AND lets white picture pixels keep what is already there, such as the
            // dotted lines or an overlapping copy.
            drawPicture(painter, picture, PixelRect{0, 0, picture.width, picture.height}, target,
                        kept.pixels, kept.palette, RasterOperation::SourceAnd);
        }
        // Drawn after the pictures, so the lines stay visible on top of them.
        for (const PenLayer& layer : ringOf(m_inputs.layers.head()))
            for (const Path& path : ringOf(layer.paths))
                for (const PathPoint& stretch : ringOf(path.points))
                    painter.drawLine(map(stretch.start), map(stretch.end));
    }
}

// Reads the settings afresh so that the fields not set here are written back as they were read.
// Text typed but not taken over by input() is not stored, and neither are the rows, columns and
// spacings.
void PreviewDialog::close() {
    const std::string path = interfaceMsgPath();
    InterfaceSettingsRead read = readInterfaceSettings(path, SettingsAccess::ReadWrite);
    if (!read.opened)
        return;
    read.settings.sheetWidth = m_sheetWidth;
    read.settings.sheetHeight = m_sheetHeight;
    read.settings.startX = m_startX;
    read.settings.startY = m_startY;
    rewriteInterfaceSettings(path, read.settings);
}

} // namespace brenvox
