// The DXF option dialog's window.
#include "DxfOptionWindow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace brenvox {

namespace {
using D = DxfOptionDialog;
}

// Puts two check boxes and an OK button over a dialog object that is held by reference and so must
// outlive the window; onInitDialog fills the controls from it, and each toggle writes straight
// back.
DxfOptionWindow::DxfOptionWindow(DxfOptionDialog& dialog, QWidget* parent)
    : platform::DialogBase(D::dialogId, parent)
    , m_dialog(dialog) {
    auto* annotations = new QCheckBox(this);
    annotations->setObjectName(QString::number(D::annotationsCheckId));
    auto* text = new QCheckBox(this);
    text->setObjectName(QString::number(D::textCheckId));
    auto* ok = new QPushButton(this);
    ok->setObjectName(QString::number(D::okButtonId));
    ok->setDefault(true);
    QObject::connect(annotations, &QCheckBox::toggled, this,
                     [this](bool checked) { m_dialog.setAnnotations(checked); });
    QObject::connect(text, &QCheckBox::toggled, this,
                     [this](bool checked) { m_dialog.setText(checked); });

    // Created without a parent because addLayout below hands it to the window's own layout.
    auto* boxes = new QVBoxLayout;
    boxes->addWidget(annotations);
    boxes->addWidget(text);
    auto* row = new QHBoxLayout(this);
    // Stretch 1 against the button's 0 gives spare width to the boxes.
    row->addLayout(boxes, 1);
    row->addSpacing(16);
    row->addWidget(ok, 0, Qt::AlignVCenter);
    setMinimumWidth(280);
    connectStandardButtons();
}

void DxfOptionWindow::onInitDialog() {
    m_dialog.initDialog();
    setWindowTitle(m_dialog.caption());
    for (const int id : {D::annotationsCheckId, D::textCheckId, D::okButtonId})
        setControlText(id, m_dialog.controlText(id));
    // When setChecked changes a box, toggled fires and passes the dialog the value just read from
    // it.
    if (auto* box = control<QCheckBox>(D::annotationsCheckId))
        box->setChecked(m_dialog.annotations());
    if (auto* box = control<QCheckBox>(D::textCheckId))
        box->setChecked(m_dialog.text());
}

bool DxfOptionWindow::onOk() {
    // Nothing is collected from the boxes here, since each toggle has already passed on its state.
    m_dialog.accept();
    return true;
}

} // namespace brenvox
