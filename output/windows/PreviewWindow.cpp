// The preview's window.
#include "PreviewWindow.h"

#include "PaintArea.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace brenvox {

namespace {

using D = PreviewDialog;

// Entry i belongs to entry i of labelIds, and both are placed on grid row i. A new field needs an
// entry in each array and a higher loop count in the constructor.
constexpr int editIds[] = {D::sheetWidthId, D::sheetHeightId, D::startXId,     D::startYId,
                           D::rowsId,       D::columnsId,     D::rowSpacingId, D::columnSpacingId};
constexpr int labelIds[] = {D::sheetWidthLabelId, D::sheetHeightLabelId,  D::startXLabelId,
                            D::startYLabelId,     D::rowsLabelId,         D::columnsLabelId,
                            D::rowSpacingLabelId, D::columnSpacingLabelId};

} // namespace

// Builds the controls around a logic object that must outlive the window. The estimate function
// may be empty, in which case its label stays unfilled.
PreviewWindow::PreviewWindow(PreviewDialog& dialog, QWidget* parent, EstimateText estimate)
    : platform::DialogBase(D::dialogId, parent)
    , m_dialog(dialog)
    , m_estimate(std::move(estimate)) {
    auto* layout = new QHBoxLayout(this);
    m_area = new PaintArea([this](QImage& image) { m_dialog.paint(image, image.rect()); }, this);
    m_area->setObjectName(QString::number(D::areaId));
    m_area->setMinimumSize(480, 400);
    layout->addWidget(m_area, 1);
    auto* side = new QVBoxLayout;
    auto* grid = new QGridLayout;
    for (int i = 0; i < 8; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::number(labelIds[i]));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::number(editIds[i]));
        edit->setFixedWidth(80);
        const int id = editIds[i];
        // Typing only stores the text in the logic; the picture and the estimate follow when the
        // input button is pressed.
        QObject::connect(edit, &QLineEdit::textEdited, this,
                         [this, id](const QString& text) { m_dialog.setEditText(id, text); });
        grid->addWidget(label, i, 0);
        grid->addWidget(edit, i, 1);
    }
    side->addLayout(grid);
    for (const int id : {D::inputId, D::okId, D::cancelId}) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::number(id));
        side->addWidget(button);
    }
    auto* estimateLabel = new QLabel(this);
    estimateLabel->setObjectName(QString::number(D::estimateId));
    estimateLabel->setWordWrap(true);
    side->addWidget(estimateLabel);
    side->addStretch();
    layout->addLayout(side);
    QObject::connect(control<QPushButton>(D::inputId), &QPushButton::clicked, this, [this] {
        m_dialog.input();
        // update() merely schedules a repaint, and the paint callback then reads the state that
        // input() has left.
        m_area->update();
        showEstimate();
    });
    connectStandardButtons();
}

// The same rectangle the paint callback passes to the logic, as PaintArea makes its image in the
// area's size.
QRect PreviewWindow::drawingArea() const {
    return QRect(QPoint(0, 0), m_area->size());
}

// The logic must be initialised first, because the captions, the edit texts and the numbers behind
// the estimate are read from it.
void PreviewWindow::onInitDialog() {
    m_dialog.initDialog();
    setWindowTitle(m_dialog.title());
    for (const int id : labelIds)
        setControlText(id, m_dialog.controlText(id));
    for (const int id : {D::inputId, D::okId, D::cancelId})
        setControlText(id, m_dialog.controlText(id));
    for (const int id : editIds)
        setControlText(id, m_dialog.editText(id));
    showEstimate();
}

// Uses the logic's current numbers and not the text in the edits.
void PreviewWindow::showEstimate() {
    if (m_estimate)
        setControlText(D::estimateId,
                       m_estimate(m_dialog.rows(), m_dialog.columns(), m_dialog.rowSpacingMm(),
                                  m_dialog.columnSpacingMm()));
}

// Accepts the values before closing the logic. The caller reads rows(), columns() and the spacings
// after the modal run, so they must still be valid after close().
bool PreviewWindow::onOk() {
    m_dialog.accept();
    m_dialog.close();
    return true;
}

// Closes the logic without accept(); the caller then sees a result other than Ok and takes nothing
// over.
void PreviewWindow::onCancel() {
    m_dialog.close();
}

} // namespace brenvox
