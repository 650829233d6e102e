// The machine operation panel's window.
#include "MachinePanelWindow.h"

#include "machine/OutputProgress.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace brenvox {

namespace {

using P = MachinePanel;

// The frame inside "数据坐标系": a sunken rectangle with the black square of the position.
class PositionFrame : public QFrame {
public:
    // The panel is held by reference, so it must outlive this widget.
    PositionFrame(const MachinePanel& panel, QWidget* parent)
        : QFrame(parent)
        , m_panel(panel) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setMinimumSize(72, 56);
    }

protected:
    // The base class draws the border first and the square goes on top. The position is read from
    // the panel at each paint, so a change shows once update() is called; nothing is cached here.
    void paintEvent(QPaintEvent* event) override {
        QFrame::paintEvent(event);
        QPainter painter(this);
        painter.fillRect(positionMark(contentsRect(), m_panel.position()), Qt::black);
    }

private:
    const MachinePanel& m_panel;
};

// The object name is the id in decimal digits. showState() turns it back into a number to ask the
// panel for the control's text, so a control left unnamed gets no text there.
template <class T>
T* named(T* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

} // namespace

// Builds the controls without texts, list items or values; onInitDialog() fills them in from the
// panel. The handlers are connected from here on, so later filling has to avoid sending the
// panel's own values back to it.
MachinePanelWindow::MachinePanelWindow(MachinePanel& panel, QWidget* parent)
    : platform::DialogBase(P::dialogId, parent)
    , m_panel(panel)
    , m_stateReceiver([this](const platform::WindowMessage& message) {
        if (message.message != machineStateMessage)
            return;
        // The panel takes in the message first, because the label's text is then read back from
        // it.
        m_panel.applyStateMessage(message.first);
        setControlText(P::stateLabelId, m_panel.controlText(P::stateLabelId));
    }) {
    // One shot per step: each expiry asks the panel for the next delay, and the reading ends when
    // it returns none.
    m_pollTimer.setSingleShot(true);
    QObject::connect(&m_pollTimer, &QTimer::timeout, this, [this] {
        if (const std::optional<int> next = m_panel.pollTimerExpired())
            m_pollTimer.start(*next);
        // Runs on the last expiry too, when no new delay came back, so the final values and the
        // lists' enabled state are shown.
        showPointValues();
    });

    // Data-coordinate position.
    auto* positionGroup = named(new QGroupBox(this), P::positionGroupId);
    auto* positionGrid = new QGridLayout;
    for (int position = 1; position <= 9; ++position) {
        // The nine button ids must be consecutive: position 5 gets firstPositionButtonId + 4.
        auto* button =
            named(new QPushButton(positionGroup), P::firstPositionButtonId + position - 1);
        QObject::connect(button, &QPushButton::clicked, this, [this, position] {
            m_panel.choosePosition(position);
            // The frame reads the position only while painting, so it needs a repaint after each
            // choice.
            if (QWidget* frame = control(P::positionFrameId))
                frame->update();
        });
        // Positions run row by row from the top left: position 6 gives 5 / 3 = 1 and 5 % 3 = 2,
        // the middle row's right cell.
        positionGrid->addWidget(button, (position - 1) / 3, (position - 1) % 3);
    }
    auto* frame = named(new PositionFrame(m_panel, positionGroup), P::positionFrameId);
    auto* positionLayout = new QHBoxLayout(positionGroup);
    positionLayout->addLayout(positionGrid);
    positionLayout->addWidget(frame);

    // Port.
    auto* portGroup = named(new QGroupBox(this), P::portGroupId);
    auto* portList = named(new QComboBox(portGroup), P::portListId);
    (new QHBoxLayout(portGroup))->addWidget(portList);
    // currentIndexChanged also fires when code changes the index, which is why onInitDialog() and
    // showState() block the list's signals while they fill or select.
    QObject::connect(portList, &QComboBox::currentIndexChanged, this,
                     [this](int index) { m_panel.setPortSelection(index); });

    // Axis move.
    auto* moveGroup = named(new QGroupBox(this), P::moveGroupId);
    auto* axisList = named(new QComboBox(moveGroup), P::axisListId);
    QObject::connect(axisList, &QComboBox::currentIndexChanged, this,
                     [this](int index) { m_panel.setAxisSelection(index); });
    auto* distance = named(new QLineEdit(moveGroup), P::distanceEditId);
    // textEdited reports typing only, not setText(), so this edit needs no signal blocker when the
    // window fills it.
    QObject::connect(distance, &QLineEdit::textEdited, this,
                     [this](const QString& text) { m_panel.setDistanceText(text); });
    auto* power = named(new QLineEdit(moveGroup), P::powerEditId);
    QObject::connect(power, &QLineEdit::textEdited, this,
                     [this](const QString& text) { m_panel.setPowerText(text); });
    auto* speed = named(new QLineEdit(moveGroup), P::speedEditId);
    QObject::connect(speed, &QLineEdit::textEdited, this,
                     [this](const QString& text) { m_panel.setSpeedText(text); });
    auto* laser = named(new QCheckBox(moveGroup), P::laserCheckId);
    // toggled fires on setChecked() as well as on a click; showState() therefore blocks it while
    // setting the box.
    QObject::connect(laser, &QCheckBox::toggled, this, [this](bool on) { m_panel.setLaserOn(on); });
    auto* move = named(new QPushButton(moveGroup), P::moveButtonId);
    QObject::connect(move, &QPushButton::clicked, this, [this] {
        m_panel.moveAxis();
        // The power may have been limited.
        setControlText(P::powerEditId, m_panel.powerText());
    });
    auto* state = named(new QLabel(moveGroup), P::stateLabelId);
    state->setMinimumWidth(90);
    auto* moveGrid = new QGridLayout(moveGroup);
    moveGrid->addWidget(named(new QLabel(moveGroup), P::axisLabelId), 0, 0);
    moveGrid->addWidget(axisList, 0, 1);
    moveGrid->addWidget(named(new QLabel(moveGroup), P::distanceLabelId), 1, 0);
    moveGrid->addWidget(distance, 1, 1);
    moveGrid->addWidget(named(new QLabel(moveGroup), P::powerLabelId), 2, 0);
    moveGrid->addWidget(power, 2, 1);
    moveGrid->addWidget(named(new QLabel(moveGroup), P::speedLabelId), 3, 0);
    moveGrid->addWidget(speed, 3, 1);
    moveGrid->addWidget(laser, 4, 0);
    moveGrid->addWidget(move, 4, 1);
    moveGrid->addWidget(state, 5, 0, 1, 2);

    auto* storeAnchor = named(new QPushButton(this), P::storeAnchorButtonId);
    QObject::connect(storeAnchor, &QPushButton::clicked, this, [this] { m_panel.storeAnchor(); });

    // New home point.
    auto* homeGroup = named(new QGroupBox(this), P::homeGroupId);
    auto* homeSource = named(new QComboBox(homeGroup), P::homeSourceListId);
    QObject::connect(homeSource, &QComboBox::currentIndexChanged, this,
                     [this](int index) { m_panel.setHomeSourceSelection(index); });
    auto* setHome = named(new QPushButton(homeGroup), P::setHomeButtonId);
    QObject::connect(setHome, &QPushButton::clicked, this, [this] { m_panel.setHome(); });
    auto* homeLayout = new QHBoxLayout(homeGroup);
    homeLayout->addWidget(homeSource, 1);
    homeLayout->addWidget(setHome);

    // Reading the stored points.
    auto* readGroup = named(new QGroupBox(this), P::readGroupId);
    auto* read = named(new QPushButton(readGroup), P::readButtonId);
    QObject::connect(read, &QPushButton::clicked, this, [this] {
        // Ends a reading still under way before a new one is asked for. If the panel then returns
        // no first delay, the timer stays stopped and no expiry of the earlier reading follows.
        m_pollTimer.stop();
        if (const std::optional<int> first = m_panel.readStoredPoints())
            m_pollTimer.start(*first);
    });
    // Builds the home and the anchor group alike, a list beside a sunken value label. The ids are
    // captured by value in the handler below, since it runs long after this call has returned.
    auto pointGroup = [this, readGroup](int groupId, int listId, int valueId) {
        auto* group = named(new QGroupBox(readGroup), groupId);
        auto* list = named(new QComboBox(group), listId);
        QObject::connect(list, &QComboBox::currentIndexChanged, this, [this, listId](int index) {
            if (listId == P::homeAxisListId)
                m_panel.setHomeAxisSelection(index);
            else
                m_panel.setAnchorAxisSelection(index);
            // The values shown depend on the chosen axis, so they are read again after the panel
            // has the new index.
            showPointValues();
        });
        auto* value = named(new QLabel(group), valueId);
        value->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        value->setMinimumWidth(90);
        auto* layout = new QHBoxLayout(group);
        layout->addWidget(list);
        layout->addWidget(value, 1);
        return group;
    };
    auto* readLayout = new QVBoxLayout(readGroup);
    readLayout->addWidget(read, 0, Qt::AlignLeft);
    readLayout->addWidget(pointGroup(P::homeValueGroupId, P::homeAxisListId, P::homeValueId));
    readLayout->addWidget(pointGroup(P::anchorValueGroupId, P::anchorAxisListId, P::anchorValueId));

    // Mirroring.
    auto* mirrorGroup = named(new QGroupBox(this), P::mirrorGroupId);
    auto* mirrorX = named(new QCheckBox(mirrorGroup), P::mirrorXCheckId);
    auto* mirrorY = named(new QCheckBox(mirrorGroup), P::mirrorYCheckId);
    QObject::connect(mirrorX, &QCheckBox::toggled, this,
                     [this](bool on) { m_panel.setMirrorX(on); });
    QObject::connect(mirrorY, &QCheckBox::toggled, this,
                     [this](bool on) { m_panel.setMirrorY(on); });
    auto* mirrorLayout = new QHBoxLayout(mirrorGroup);
    mirrorLayout->addWidget(mirrorX);
    mirrorLayout->addWidget(mirrorY);

    auto* close = named(new QPushButton(this), P::closeButtonId);
    QObject::connect(close, &QPushButton::clicked, this, [this] { closeWithButton(); });

    auto* left = new QVBoxLayout;
    left->addWidget(positionGroup);
    left->addWidget(portGroup);
    left->addWidget(mirrorGroup);
    left->addWidget(storeAnchor);
    left->addWidget(homeGroup);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(moveGroup);
    right->addWidget(readGroup);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(columns);
    outer->addWidget(close, 0, Qt::AlignRight);

    // The panel has no default button: Enter in an edit presses nothing.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);
}

// Takes the receiver's id back from the panel while the receiver still exists; members are
// destroyed only after this body, and the panel may live longer than the window.
MachinePanelWindow::~MachinePanelWindow() {
    m_panel.setStateWindow(0);
}

// Clears the closing flags, so that a window shown again can be closed again, and gives the panel
// the receiver's id before initDialog() runs. The lists are filled before showState(), which
// selects by index and needs the items in place.
void MachinePanelWindow::onInitDialog() {
    m_closed = false;
    m_closingByCloseBox = false;
    m_panel.setStateWindow(m_stateReceiver.id());
    m_panel.initDialog();
    setWindowTitle(m_panel.title());
    for (const int id : {P::portListId, P::axisListId, P::homeSourceListId, P::homeAxisListId,
                         P::anchorAxisListId}) {
        if (auto* list = control<QComboBox>(id)) {
            // Clearing and refilling moves the current index to -1 and then to 0. Unblocked, the
            // handlers would write those over the panel's selections before showState() has read
            // them.
            const QSignalBlocker blocker(list);
            list->clear();
            list->addItems(m_panel.listItems(id));
        }
    }
    showState();
}

// Copies the panel's whole state into the controls: first the fixed texts by id, then selections,
// edits and check boxes through their own getters, and last the point values and the position
// frame.
void MachinePanelWindow::showState() {
    for (QWidget* widget : findChildren<QWidget*>()) {
        bool isId = false;
        // findChildren() also returns inner widgets that Qt creates itself; a name that isn't a
        // number marks a widget without an id, and it is skipped.
        const int id = widget->objectName().toInt(&isId);
        // Edits and lists hold values rather than captions; they are set further down.
        if (!isId || qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget))
            continue;
        const QString text = m_panel.controlText(id);
        // An empty text leaves a control as it is. The state label is the exception: an empty
        // state must wipe an older one.
        if (!text.isEmpty() || id == P::stateLabelId)
            setControlText(id, text);
    }
    const auto select = [this](int id, int index) {
        if (auto* list = control<QComboBox>(id)) {
            const QSignalBlocker blocker(list);
            list->setCurrentIndex(index);
        }
    };
    select(P::portListId, m_panel.portSelection());
    select(P::axisListId, m_panel.axisSelection());
    select(P::homeSourceListId, m_panel.homeSourceSelection());
    select(P::homeAxisListId, m_panel.homeAxisSelection());
    select(P::anchorAxisListId, m_panel.anchorAxisSelection());
    setControlText(P::distanceEditId, m_panel.distanceText());
    setControlText(P::powerEditId, m_panel.powerText());
    setControlText(P::speedEditId, m_panel.speedText());
    const auto check = [this](int id, bool on) {
        if (auto* box = control<QCheckBox>(id)) {
            const QSignalBlocker blocker(box);
            box->setChecked(on);
        }
    };
    check(P::laserCheckId, m_panel.laserOn());
    check(P::mirrorXCheckId, m_panel.mirrorX());
    check(P::mirrorYCheckId, m_panel.mirrorY());
    showPointValues();
    if (QWidget* frame = control(P::positionFrameId))
        frame->update();
}

// Called after each timer expiry, after an axis change and from showState(), so lists and values
// follow the panel during a reading.
void MachinePanelWindow::showPointValues() {
    enableControl(P::homeAxisListId, m_panel.pointListsEnabled());
    enableControl(P::anchorAxisListId, m_panel.pointListsEnabled());
    setControlText(P::homeValueId, m_panel.homeValueText());
    setControlText(P::anchorValueId, m_panel.anchorValueText());
}

void MachinePanelWindow::closeWithButton() {
    // The flag lets only one closing through, so the panel isn't told twice.
    if (m_closed)
        return;
    m_closed = true;
    // Stopped before the panel closes, so no expiry asks it for another step afterwards.
    m_pollTimer.stop();
    m_panel.closeWithButton();
    // The base version is named on purpose: this class's reject() would lead back here, find
    // m_closed set and return with the dialog still open.
    QDialog::reject();
}

// The flag is up only while the base class handles the event, so a reject() made during it is
// taken for the close box, and a later Escape is not.
void MachinePanelWindow::closeEvent(QCloseEvent* event) {
    m_closingByCloseBox = true;
    platform::DialogBase::closeEvent(event);
    m_closingByCloseBox = false;
}

// Both ways of closing meet here and m_closingByCloseBox tells them apart. Each ends in
// QDialog::reject(), so the dialog's result is the same and only the call to the panel differs.
void MachinePanelWindow::reject() {
    // Escape presses "关闭"; only the close box stops the machine.
    if (!m_closingByCloseBox) {
        closeWithButton();
        return;
    }
    // A close event that comes after the panel has been closed must not reach it a second time.
    if (m_closed)
        return;
    m_closed = true;
    m_pollTimer.stop();
    m_panel.closeWithCloseBox();
    QDialog::reject();
}

} // namespace brenvox
