// The engraving output dialog's window.
#include "EngraveOutputWindow.h"

#include "PreviewWindow.h"
#include "TrajectoryWindow.h"

#include "machine/OutputProgress.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace brenvox {

namespace {

using D = EngraveOutputDialog;

// Gives the widget its numeric control id, written in decimal as its object name, and returns the
// same pointer, so a control can be created, named and put into a layout in one expression.
template <class T>
T* named(T* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

// Runs parallel to editLabelIds: the constructor creates label i and edit i side by side, so an id
// inserted or moved here needs the same change there and in the loop's count of 6.
constexpr int editIds[] = {D::rowsId,          D::columnsId,   D::rowSpacingId,
                           D::columnSpacingId, D::feedCountId, D::feedLengthId};
constexpr int editLabelIds[] = {D::rowsLabelId,          D::columnsLabelId,   D::rowSpacingLabelId,
                                D::columnSpacingLabelId, D::feedCountLabelId, D::feedLengthLabelId};

} // namespace

// Builds and connects the controls but leaves them without captions or values; onInitDialog fills
// those in. The dialog and the machine are kept as references and must outlive the window. Input
// is taken from textEdited, clicked, activated and idClicked, which Qt emits for the operator's
// actions and not for changes made by code, so showState can write to the controls without its
// values coming back as input.
EngraveOutputWindow::EngraveOutputWindow(EngraveOutputDialog& dialog, EngraveOutputMachine& machine,
                                         PenLayer* viewLayers, std::function<void()> drawingChanged,
                                         QWidget* parent)
    : platform::DialogBase(D::dialogId, parent)
    , m_dialog(dialog)
    , m_machine(machine)
    , m_viewLayers(viewLayers)
    , m_drawingChanged(std::move(drawingChanged))
    , m_receiver([this](const platform::WindowMessage& message) { onMessage(message); }) {
    auto* layout = new QVBoxLayout(this);

    // The array and the feed.
    auto* edits = new QGridLayout;
    // Two label and edit pairs fit on a grid row. For i = 3, the column spacing, i / 2 gives row 1
    // and (i % 2) * 2 gives column 2 for the label, with the edit in column 3.
    for (int i = 0; i < 6; ++i) {
        auto* label = named(new QLabel(this), editLabelIds[i]);
        auto* edit = named(new QLineEdit(this), editIds[i]);
        edit->setMaximumWidth(110);
        edits->addWidget(label, i / 2, (i % 2) * 2);
        edits->addWidget(edit, i / 2, (i % 2) * 2 + 1);
        // The lambda runs long after the loop has ended, so it captures its own copy of the id and
        // not the loop's index.
        const int id = editIds[i];
        QObject::connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) {
            m_dialog.setEditText(id, text);
            // The feed length is read back from the logic after an edit of the row count or the
            // row spacing, so that its field shows the value the logic holds now.
            if (id == D::rowsId || id == D::rowSpacingId)
                setControlText(D::feedLengthId, m_dialog.editText(D::feedLengthId));
            showEstimate();
        });
    }
    layout->addLayout(edits);

    auto* options = new QHBoxLayout;
    auto* mirror = named(new QCheckBox(this), D::mirrorId);
    QObject::connect(mirror, &QCheckBox::clicked, this,
                     [this](bool on) { m_dialog.setMirror(on); });
    options->addWidget(mirror);
    auto* closureGroup = named(new QGroupBox(this), D::closureGroupId);
    auto* closure = named(new QLineEdit(closureGroup), D::closureId);
    QObject::connect(closure, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_dialog.setEditText(D::closureId, text);
        showEstimate();
    });
    (new QHBoxLayout(closureGroup))->addWidget(closure);
    options->addWidget(closureGroup);
    layout->addLayout(options);

    // The path order.
    auto* orderRow = new QHBoxLayout;
    // Radio buttons with the same parent exclude one another by default. The order buttons and the
    // range buttons are both children of this window, so each set needs its own group; otherwise
    // choosing a range would clear the chosen order.
    auto* orders = new QButtonGroup(this);
    const std::pair<int, PathOrder> orderButtons[] = {{D::originalPathId, PathOrder::Original},
                                                      {D::shortestPathId, PathOrder::Shortest},
                                                      {D::innerToOuterId, PathOrder::InnerToOuter}};
    for (const auto& [id, order] : orderButtons) {
        auto* radio = named(new QRadioButton(this), id);
        // The enum value serves as the button's id in the group, so idClicked delivers a number
        // that casts straight back to a PathOrder. The range buttons below work the same way.
        orders->addButton(radio, int(order));
        orderRow->addWidget(radio);
    }
    QObject::connect(orders, &QButtonGroup::idClicked, this, [this](int order) {
        m_dialog.setPathOrder(PathOrder(order));
        showEstimate();
    });
    layout->addLayout(orderRow);

    // What to output.
    auto* rangeRow = new QHBoxLayout;
    auto* ranges = new QButtonGroup(this);
    auto* all = named(new QRadioButton(this), D::allOutputId);
    auto* byGroup = named(new QRadioButton(this), D::groupOutputId);
    ranges->addButton(all, int(OutputRange::All));
    ranges->addButton(byGroup, int(OutputRange::ByGroup));
    // The range is followed by a full showState, not just a new estimate, because the enabled
    // flags and the list selection are read again there.
    QObject::connect(ranges, &QButtonGroup::idClicked, this, [this](int range) {
        m_dialog.chooseRange(OutputRange(range));
        showState();
    });
    auto* include = named(new QCheckBox(this), D::includeGroupsId);
    QObject::connect(include, &QCheckBox::clicked, this,
                     [this](bool on) { m_dialog.setIncludeGroups(on); });
    auto* list = named(new QComboBox(this), D::listId);
    list->setMinimumWidth(160);
    QObject::connect(list, &QComboBox::activated, this,
                     [this](int index) { m_dialog.setListSelection(index); });
    rangeRow->addWidget(all);
    rangeRow->addWidget(include);
    rangeRow->addWidget(byGroup);
    rangeRow->addWidget(list, 1);
    layout->addLayout(rangeRow);

    // Progress and port.
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(named(new QLabel(this), D::progressLabelId));
    auto* bar = named(new QProgressBar(this), D::progressId);
    // Progress is set as a number from 0 to 100, which makes the bar's value and its percentage
    // the same.
    bar->setRange(0, 100);
    progressRow->addWidget(bar, 1);
    progressRow->addWidget(named(new QLabel(this), D::portLabelId));
    auto* port = named(new QComboBox(this), D::portId);
    // The item's index is what setPortSelection receives and what showState sets again from
    // portSelection(), so the items must stay in the order of portText's argument.
    for (int i = 0; i < 8; ++i)
        port->addItem(D::portText(i));
    QObject::connect(port, &QComboBox::activated, this, [this](int index) {
        m_dialog.setPortSelection(index);
        showEstimate();
    });
    progressRow->addWidget(port);
    layout->addLayout(progressRow);
    auto* status = named(new QLabel(this), D::statusId);
    status->setMinimumWidth(200);
    layout->addWidget(status);
    // How long the job will take on the machine.
    layout->addWidget(named(new QLabel(this), EngraveOutputMachine::estimateId));

    auto* buttons = new QHBoxLayout;
    // The buttons appear from left to right in this order. The connections below look them up by
    // id, so they have to be created and named first.
    for (const int id : {D::processId, D::startOutputId, D::previewId, D::trajectoryId, D::exitId})
        buttons->addWidget(named(new QPushButton(this), id));
    layout->addLayout(buttons);
    QObject::connect(control<QPushButton>(D::processId), &QPushButton::clicked, this,
                     [this] { process(); });
    QObject::connect(control<QPushButton>(D::startOutputId), &QPushButton::clicked, this,
                     [this] { startOutput(); });
    QObject::connect(control<QPushButton>(D::previewId), &QPushButton::clicked, this,
                     [this] { preview(); });
    QObject::connect(control<QPushButton>(D::trajectoryId), &QPushButton::clicked, this,
                     [this] { editTrajectories(); });
    connectStandardButtons();
}

// The logic is initialised before anything is read from it, and the machine is opened before
// showState, which asks it for the estimate. The edit texts are written here because showState
// does not touch them.
void EngraveOutputWindow::onInitDialog() {
    m_dialog.initDialog();
    m_machine.open();
    setWindowTitle(m_dialog.title());
    for (const int id : editLabelIds)
        setControlText(id, m_dialog.controlText(id));
    for (const int id :
         {D::mirrorId, D::closureGroupId, D::originalPathId, D::shortestPathId, D::innerToOuterId,
          D::allOutputId, D::groupOutputId, D::includeGroupsId, D::progressLabelId, D::portLabelId,
          D::processId, D::startOutputId, D::previewId, D::trajectoryId, D::exitId})
        setControlText(id, m_dialog.controlText(id));
    // The rows follow m_dialog.list() one to one, since a row's index is passed to
    // setListSelection as it stands. Clearing first keeps a second filling from appending
    // duplicates. The proper selection is set later by showState.
    auto* list = control<QComboBox>(D::listId);
    list->clear();
    for (const OutputListEntry& entry : m_dialog.list())
        list->addItem(entry.text);
    for (const int id : editIds)
        setControlText(id, m_dialog.editText(id));
    setControlText(D::closureId, m_dialog.editText(D::closureId));
    showState();
}

// Copies the state of the logic and the machine to the controls, in that direction only. Call it
// after an action that can change enabled flags, selections, progress or status. Captions and edit
// texts are not part of it, so code that changes those values must write them separately.
void EngraveOutputWindow::showState() {
    for (const int id :
         {D::processId, D::startOutputId, D::previewId, D::trajectoryId, D::exitId, D::mirrorId,
          D::allOutputId, D::groupOutputId, D::includeGroupsId, D::listId})
        enableControl(id, m_dialog.enabled(id));
    {
        auto* mirror = control<QCheckBox>(D::mirrorId);
        // Holds back the check box's signals while the stored value is written; the inner braces
        // end the block right afterwards.
        const QSignalBlocker block(mirror);
        mirror->setChecked(m_dialog.mirror());
    }
    // Any order other than Original and Shortest selects the inner-to-outer button, so a new
    // PathOrder value would need its own case here.
    const int order = m_dialog.pathOrder() == PathOrder::Original   ? D::originalPathId
                      : m_dialog.pathOrder() == PathOrder::Shortest ? D::shortestPathId
                                                                    : D::innerToOuterId;
    // Checking one button is enough, because its exclusive group unchecks the others.
    control<QRadioButton>(order)->setChecked(true);
    control<QRadioButton>(m_dialog.range() == OutputRange::All ? D::allOutputId : D::groupOutputId)
        ->setChecked(true);
    control<QCheckBox>(D::includeGroupsId)->setChecked(m_dialog.includeGroups());
    {
        auto* list = control<QComboBox>(D::listId);
        const QSignalBlocker block(list);
        // An empty list gets index -1, which is a combo box without a selection; the stored
        // selection is used only when there are entries.
        list->setCurrentIndex(m_dialog.list().empty() ? -1 : m_dialog.listSelection());
        auto* port = control<QComboBox>(D::portId);
        const QSignalBlocker blockPort(port);
        port->setCurrentIndex(m_dialog.portSelection());
    }
    control<QProgressBar>(D::progressId)->setValue(m_dialog.progress());
    setControlText(D::statusId, m_dialog.status());
    showEstimate();
}

// Asks the machine for both texts anew each time. It is cheaper than showState and is enough after
// an edit that changes the job's length but no other control.
void EngraveOutputWindow::showEstimate() {
    setControlText(EngraveOutputMachine::estimateId, m_machine.estimateText());
    // While an output runs the bar also says how long it still needs.
    const QString left = m_machine.timeLeftText();
    // QProgressBar replaces %p with the percentage. At value 40 the bar reads "40%", and with a
    // time left of "T" it reads "40%  T".
    control<QProgressBar>(D::progressId)
        ->setFormat(left.isEmpty() ? QStringLiteral("%p%") : QStringLiteral("%p%  ") + left);
}

// Receives what m_receiver is sent. Both kinds of message update the logic or the machine first
// and refresh the controls afterwards; other message numbers are ignored.
void EngraveOutputWindow::onMessage(const platform::WindowMessage& message) {
    if (message.message == processingDoneMessage) {
        // The timer that process() started is stopped before the run is finished, so no further
        // tick is counted for it.
        killTimer(D::secondsTimer);
        m_dialog.finishProcessing();
        showState();
    } else if (message.message == outputProgressMessage) {
        m_machine.progress(message.first, message.second);
        showState();
    }
}

// Each tick refreshes just the status label, since a full showState is not needed while a run
// merely goes on.
void EngraveOutputWindow::onTimer(int id) {
    if (id != D::secondsTimer)
        return;
    m_dialog.tick();
    setControlText(D::statusId, m_dialog.status());
}

// Starts a processing run. If the logic refuses, neither the timer nor the controls change. The
// callback captures the window's id by value and never `this`, so the worker does not touch the
// window object. The message is handled on the interface thread after this method has returned, so
// even a very short run finds its timer already set when onMessage kills it.
void EngraveOutputWindow::process() {
    const platform::WindowId window = m_receiver.id();
    // The worker only posts; the window finishes the run when the message arrives.
    if (!m_dialog.startProcessing(
            [window] { platform::postWindowMessage(window, processingDoneMessage, 0, 0); }))
        return;
    setTimer(D::secondsTimer, D::secondsTimerMs);
    showState();
}

// Hands the machine this window's id, through which the progress messages reach onMessage. The
// controls are refreshed whether or not the output has started.
void EngraveOutputWindow::startOutput() {
    m_machine.startOutput(m_receiver.id());
    showState();
}

// Does nothing while a run is being processed. The preview works on its own PreviewDialog, made
// from previewInputs(), and its array comes back only on Ok; any other result leaves this dialog's
// values as they were.
void EngraveOutputWindow::preview() {
    if (m_dialog.processing())
        return;
    PreviewDialog preview(m_dialog.previewInputs());
    PreviewWindow window(
        preview, this,
        [this](int32_t rows, int32_t columns, int32_t rowSpacing, int32_t columnSpacing) {
            // The estimate is made from the four numbers passed in, so the preview can show the
            // time for an array that has not been accepted yet.
            return m_machine.estimateText(
                m_machine.estimateWithArray(rows, columns, rowSpacing, columnSpacing));
        });
    if (window.runModal() == platform::DialogResult::Ok) {
        m_dialog.takePreviewResult(preview.rows(), preview.columns(), preview.rowSpacingMm(),
                                   preview.columnSpacingMm());
        // The feed fields are read again together with the four array fields, so that they too
        // show what the logic holds after taking the result.
        for (const int id : editIds)
            setControlText(id, m_dialog.editText(id));
        showEstimate();
    }
}

// The state is shown whether or not the preparation succeeds, because it may have changed either
// way. The editor gets the view's layers and the change callback directly, so there is no result
// to take over when the window closes.
void EngraveOutputWindow::editTrajectories() {
    if (!m_dialog.prepareTrajectoryEditing()) {
        showState();
        return;
    }
    showState();
    TrajectoryEditor editor(m_viewLayers, m_drawingChanged);
    TrajectoryWindow window(editor, this);
    window.runModal();
}

// The question is asked only while an output runs, and any answer but Yes keeps the window open
// with nothing stopped.
void EngraveOutputWindow::reject() {
    if (m_machine.outputRunning() &&
        QMessageBox::question(this, QStringLiteral("Message"),
                              EngraveOutputMachine::stopQuestion()) != QMessageBox::Yes)
        return;
    // From here on leaving is final. The timer ends first so that it cannot tick during the
    // shutdown, the run is stopped before the logic and the machine are closed, and the base class
    // ends the dialog last.
    killTimer(D::secondsTimer);
    m_dialog.stopProcessing();
    m_dialog.close();
    m_machine.close();
    platform::DialogBase::reject();
}

} // namespace brenvox
