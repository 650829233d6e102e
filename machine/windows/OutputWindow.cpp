// The output dialog's and the outer frame dialog's windows.
#include "OutputWindow.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace brenvox {

namespace {

// The id becomes the object name, so a control must be named before it is looked up by id, as the
// constructor below does when it connects the action buttons.
template <class T>
T* named(T* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

using O = OutputDialog;
using F = FrameDialog;

} // namespace

OutputWindow::OutputWindow(OutputDialog& dialog, QWidget* parent)
    : platform::DialogBase(O::dialogId, parent)
    , m_dialog(dialog) {
    auto* layout = new QVBoxLayout(this);
    auto* anchor = named(new QCheckBox(this), O::anchorId);
    // clicked reports the operator's clicks only; setChecked() in onInitDialog() doesn't raise it.
    QObject::connect(anchor, &QCheckBox::clicked, this,
                     [this](bool ticked) { m_dialog.setAnchor(ticked); });
    layout->addWidget(anchor);
    auto* buttons = new QGridLayout;
    const int ids[] = {O::toMachineId, O::toFileId, O::fromFileId, O::frameId, O::exitId};
    // Two buttons to a row: i = 3 lands in row 1, column 1, and the fifth, exitId, alone in row 2,
    // column 0.
    for (int i = 0; i < 5; ++i)
        buttons->addWidget(named(new QPushButton(this), ids[i]), i / 2, i % 2);
    layout->addLayout(buttons);
    // Each action returns whether the dialog may close. exitId has no entry, so none of these
    // handlers serves it.
    const std::pair<int, std::function<bool()>> actions[] = {
        {O::toMachineId, [this] { return m_dialog.toMachine(); }},
        {O::toFileId, [this] { return m_dialog.toFile(); }},
        {O::fromFileId, [this] { return m_dialog.fromFile(); }},
        {O::frameId, [this] { return m_dialog.frame(); }},
    };
    // Each button closes the dialog once its action is done; the file buttons may keep it open.
    for (const auto& entry : actions) {
        // The table is local to the constructor, so the handler keeps its own copy of the action;
        // a reference to the entry would dangle by the time of a click.
        const std::function<bool()> action = entry.second;
        QObject::connect(control<QPushButton>(entry.first), &QPushButton::clicked, this,
                         [this, action] {
                             if (action())
                                 accept();
                         });
    }
    connectStandardButtons();
}

// The logic is initialised first, because the title, texts, enabled states and the tick are all
// read from it.
void OutputWindow::onInitDialog() {
    m_dialog.initDialog();
    setWindowTitle(m_dialog.title());
    for (const int id :
         {O::anchorId, O::toMachineId, O::toFileId, O::fromFileId, O::frameId, O::exitId}) {
        setControlText(id, m_dialog.controlText(id));
        enableControl(id, m_dialog.enabled(id));
    }
    auto* anchor = control<QCheckBox>(O::anchorId);
    const QSignalBlocker block(anchor);
    anchor->setChecked(m_dialog.anchorTicked());
}

// Passes a cancelled dialog on to the logic as its exit.
void OutputWindow::onCancel() {
    m_dialog.exit();
}

FrameWindow::FrameWindow(FrameDialog& dialog, QWidget* parent)
    : platform::DialogBase(F::dialogId, parent)
    , m_dialog(dialog) {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const std::pair<int, int> rows[] = {{F::minPowerLabelId, F::minPowerId},
                                        {F::maxPowerLabelId, F::maxPowerId},
                                        {F::speedLabelId, F::speedId}};
    int row = 0;
    for (const auto& [label, edit] : rows) {
        grid->addWidget(named(new QLabel(this), label), row, 0);
        auto* line = named(new QLineEdit(this), edit);
        // A plain copy of the structured binding for the handler to capture by value; it must
        // still be valid after the loop.
        const int id = edit;
        QObject::connect(line, &QLineEdit::textEdited, this,
                         [this, id](const QString& text) { m_dialog.setEditText(id, text); });
        // The row advances only here, after the label has been placed, so label and edit share it.
        grid->addWidget(line, row++, 1);
    }
    layout->addLayout(grid);
    // The group makes the two buttons exclusive. Its ids 1 and 0 are separate from the control ids
    // in the object names: 1 means cut and 0 move, which the handler turns into a bool.
    auto* modes = new QButtonGroup(this);
    auto* cut = named(new QRadioButton(this), F::cutId);
    auto* move = named(new QRadioButton(this), F::moveId);
    modes->addButton(cut, 1);
    modes->addButton(move, 0);
    QObject::connect(modes, &QButtonGroup::idClicked, this,
                     [this](int id) { m_dialog.setCut(id == 1); });
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(cut);
    modeRow->addWidget(move);
    layout->addLayout(modeRow);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(named(new QPushButton(this), F::okId));
    buttons->addWidget(named(new QPushButton(this), F::cancelId));
    layout->addLayout(buttons);
    connectStandardButtons();
}

// Edits are filled from editText() and everything else from controlText(). Setting them doesn't
// raise textEdited, so nothing is written back to the logic.
void FrameWindow::onInitDialog() {
    m_dialog.initDialog();
    setWindowTitle(m_dialog.title());
    for (const int id : {F::minPowerLabelId, F::maxPowerLabelId, F::speedLabelId, F::cutId,
                         F::moveId, F::okId, F::cancelId})
        setControlText(id, m_dialog.controlText(id));
    for (const int id : {F::minPowerId, F::maxPowerId, F::speedId})
        setControlText(id, m_dialog.editText(id));
    // Checking one button is enough, as the group clears the other; idClicked stays silent because
    // this is no click.
    control<QRadioButton>(m_dialog.cut() ? F::cutId : F::moveId)->setChecked(true);
}

// Nothing is collected from the controls here: edits and mode reached the logic as they were
// changed. The result is true in every case, so this handler refuses no input.
bool FrameWindow::onOk() {
    m_dialog.accept();
    return true;
}

// Ties each dialog id to a function that builds the matching window around the logic object it is
// given and runs it modally.
void registerMachineDialogWindows(platform::WidgetServices& services) {
    services.registerDialog(O::dialogId, [](platform::ModalDialog& dialog, QWidget* parent) {
        auto* output = dynamic_cast<OutputDialog*>(&dialog);
        // A dialog of another type under this id is answered with Cancel, and no window is shown.
        if (!output)
            return platform::DialogResult::Cancel;
        // The window lives only for this call; what the operator chose stays in the logic object,
        // which belongs to the caller.
        OutputWindow window(*output, parent);
        return window.runModal();
    });
    services.registerDialog(F::dialogId, [](platform::ModalDialog& dialog, QWidget* parent) {
        auto* frame = dynamic_cast<FrameDialog*>(&dialog);
        if (!frame)
            return platform::DialogResult::Cancel;
        FrameWindow window(*frame, parent);
        return window.runModal();
    });
}

} // namespace brenvox
