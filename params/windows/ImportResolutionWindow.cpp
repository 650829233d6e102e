// The import resolution dialog's window.
#include "ImportResolutionWindow.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace brenvox {

namespace {
using D = ImportResolutionDialog;
}

// The dialog is held by reference and must outlive the window. Only the two fixed choices get
// their text here; the group box, the third radio and OK stay blank until showState() fills them.
ImportResolutionWindow::ImportResolutionWindow(ImportResolutionDialog& dialog, QWidget* parent)
    : platform::DialogBase(D::dialogId, parent)
    , m_dialog(dialog) {
    // The template has no caption text.
    setWindowTitle(QString(QChar(0x200B)));
    auto* group = new QGroupBox(this);
    group->setObjectName(QString::number(D::groupBoxId));
    auto* choice1000 = new QRadioButton(QStringLiteral("1000 dpi"), group);
    choice1000->setObjectName(QString::number(D::choice1000Id));
    auto* choice1016 = new QRadioButton(QStringLiteral("1016 dpi"), group);
    choice1016->setObjectName(QString::number(D::choice1016Id));
    auto* choiceOther = new QRadioButton(group);
    choiceOther->setObjectName(QString::number(D::choiceOtherId));
    auto* number = new QLineEdit(group);
    number->setObjectName(QString::number(D::numberEditId));
    number->setMaximumWidth(90);
    auto* ok = new QPushButton(this);
    ok->setObjectName(QString::number(D::okButtonId));
    ok->setDefault(true);

    // The button ids are the ResolutionChoice values, so the cast in the handler gives back
    // exactly the choice that was clicked.
    auto* buttons = new QButtonGroup(this);
    buttons->addButton(choice1000, int(ResolutionChoice::Dpi1000));
    buttons->addButton(choice1016, int(ResolutionChoice::Dpi1016));
    buttons->addButton(choiceOther, int(ResolutionChoice::Other));
    // Only the edit's enabled state is brought up to date; the number text stays as typed.
    QObject::connect(buttons, &QButtonGroup::idClicked, this, [this](int id) {
        m_dialog.choose(static_cast<ResolutionChoice>(id));
        enableControl(D::numberEditId, m_dialog.numberEditEnabled());
    });
    QObject::connect(number, &QLineEdit::textEdited, this,
                     [this](const QString& text) { m_dialog.setNumberText(text); });

    auto* otherRow = new QHBoxLayout;
    otherRow->addWidget(choiceOther);
    otherRow->addWidget(number);
    otherRow->addStretch();
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(choice1000);
    inner->addWidget(choice1016);
    inner->addLayout(otherRow);
    auto* outer = new QHBoxLayout(this);
    outer->addWidget(group, 1);
    outer->addWidget(ok, 0, Qt::AlignTop);
    connectStandardButtons();
}

// initDialog() sets the state that showState() then reads, so the order matters.
void ImportResolutionWindow::onInitDialog() {
    m_dialog.initDialog();
    showState();
}

void ImportResolutionWindow::showState() {
    for (const int id : {D::groupBoxId, D::choiceOtherId, D::okButtonId})
        setControlText(id, m_dialog.controlText(id));
    // Any choice that is neither 1000 nor 1016 dpi ends at the third radio.
    const int checked = m_dialog.choice() == ResolutionChoice::Dpi1000   ? D::choice1000Id
                        : m_dialog.choice() == ResolutionChoice::Dpi1016 ? D::choice1016Id
                                                                         : D::choiceOtherId;
    // setChecked() does not send idClicked, so the handler does not run, and the edit has to be
    // enabled or disabled explicitly below.
    if (auto* radio = control<QRadioButton>(checked))
        radio->setChecked(true);
    setControlText(D::numberEditId, m_dialog.numberText());
    enableControl(D::numberEditId, m_dialog.numberEditEnabled());
}

// The text is read from the edit once more, so accept() works with what is on screen even if no
// keystroke was reported. The answer is true whatever was typed.
bool ImportResolutionWindow::onOk() {
    if (auto* number = control<QLineEdit>(D::numberEditId))
        m_dialog.setNumberText(number->text());
    m_dialog.accept();
    return true;
}

} // namespace brenvox
