// The trajectory editor's window.
#include "TrajectoryWindow.h"

#include "PaintArea.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace brenvox {

namespace {

using E = TrajectoryEditor;

// Writes the control id as the object name and returns the widget, so that creating and placing it
// fit in one expression.
template <class T>
T* named(T* widget, int id) {
    widget->setObjectName(QString::number(id));
    return widget;
}

} // namespace

// Builds the two lists, the edits and the two pictures around an editor that must outlive the
// window. Until onTimer sets the real title, the title is a zero-width space, a character that
// shows nothing.
TrajectoryWindow::TrajectoryWindow(TrajectoryEditor& editor, QWidget* parent)
    : platform::DialogBase(E::dialogId, parent)
    , m_editor(editor) {
    // The title comes 100 ms after opening.
    setWindowTitle(QString(QChar(0x200B)));
    auto* layout = new QHBoxLayout(this);
    auto* side = new QVBoxLayout;
    side->addWidget(named(new QLabel(this), E::layerLabelId));
    auto* layers = named(new QListWidget(this), E::layerListId);
    layers->setMaximumWidth(150);
    side->addWidget(layers);
    side->addWidget(named(new QLabel(this), E::pathLabelId));
    auto* paths = named(new QListWidget(this), E::pathListId);
    paths->setMaximumWidth(150);
    side->addWidget(paths);
    side->addWidget(named(new QPushButton(this), E::reverseId));
    auto* orderGroup = named(new QGroupBox(this), E::orderGroupId);
    auto* orderRow = new QHBoxLayout(orderGroup);
    auto* order = named(new QLineEdit(orderGroup), E::orderId);
    orderRow->addWidget(order);
    orderRow->addWidget(named(new QPushButton(orderGroup), E::orderButtonId));
    side->addWidget(orderGroup);
    auto* stepGroup = named(new QGroupBox(this), E::stepGroupId);
    auto* stepRow = new QHBoxLayout(stepGroup);
    auto* step = named(new QLineEdit(stepGroup), E::stepId);
    stepRow->addWidget(step);
    stepRow->addWidget(named(new QPushButton(stepGroup), E::startPointId));
    side->addWidget(stepGroup);
    side->addWidget(named(new QPushButton(this), E::okId));
    layout->addLayout(side);

    auto* overviewBox = named(new QGroupBox(this), E::overviewAreaId);
    // The editor returns a finished picture that replaces the prepared image, so it is asked for
    // exactly that image's size. The other area works the same way.
    m_overview = new PaintArea(
        [this](QImage& image) { image = m_editor.paintOverview(image.size()); }, overviewBox);
    m_overview->setMinimumSize(360, 360);
    (new QVBoxLayout(overviewBox))->addWidget(m_overview);
    auto* currentBox = named(new QGroupBox(this), E::currentAreaId);
    m_current = new PaintArea(
        [this](QImage& image) { image = m_editor.paintCurrent(image.size()); }, currentBox);
    m_current->setMinimumSize(300, 360);
    (new QVBoxLayout(currentBox))->addWidget(m_current);
    layout->addWidget(overviewBox, 1);
    layout->addWidget(currentBox, 1);

    // currentRowChanged also fires when code changes the row, which is why the methods below block
    // the lists' signals while they fill or select. Row -1 means that no row is current, and there
    // is nothing to choose. A new layer has other paths, so the path list is rebuilt.
    QObject::connect(layers, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        m_editor.chooseLayer(row);
        showPaths();
    });
    QObject::connect(paths, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0)
            return;
        m_editor.choosePath(row);
        showCurrent();
    });
    // The text is just stored here; the order button applies it.
    QObject::connect(order, &QLineEdit::textEdited, this,
                     [this](const QString& text) { m_editor.setOrderText(text); });
    QObject::connect(step, &QLineEdit::textEdited, this,
                     [this](const QString& text) { m_editor.setStepText(text); });
    QObject::connect(control<QPushButton>(E::reverseId), &QPushButton::clicked, this, [this] {
        m_editor.reverse();
        showCurrent();
    });
    // Changing the order can move the path, so showCurrent selects the row the editor reports
    // afterwards.
    QObject::connect(control<QPushButton>(E::orderButtonId), &QPushButton::clicked, this, [this] {
        m_editor.applyOrder();
        showCurrent();
    });
    QObject::connect(control<QPushButton>(E::startPointId), &QPushButton::clicked, this, [this] {
        m_editor.applyStartStep();
        // The step is read back, so that the field shows the editor's value after it has been
        // applied.
        setControlText(E::stepId, m_editor.stepText());
        showCurrent();
    });
    connectStandardButtons();
}

// Initialises the editor first, then fills the controls from it. The title timer is started last.
void TrajectoryWindow::onInitDialog() {
    m_editor.initDialog();
    for (const int id : {E::layerLabelId, E::pathLabelId, E::reverseId, E::orderGroupId,
                         E::orderButtonId, E::stepGroupId, E::startPointId, E::okId})
        setControlText(id, m_editor.controlText(id));
    auto* layers = control<QListWidget>(E::layerListId);
    {
        // Without the block, clearing the list and setting its row could call chooseLayer and
        // rebuild the path list in the middle of the filling. The single showPaths below does that
        // work once.
        const QSignalBlocker block(layers);
        layers->clear();
        // The items show pen numbers, while chooseLayer and layerIndex() work with rows: pens 2
        // and 5 would be rows 0 and 1.
        for (const int32_t pen : m_editor.layerPens())
            layers->addItem(QString::number(pen));
        layers->setCurrentRow(m_editor.layerIndex());
    }
    setControlText(E::stepId, m_editor.stepText());
    showPaths();
    setTimer(E::titleTimer, E::titleTimerMs);
}

void TrajectoryWindow::onTimer(int id) {
    if (id != E::titleTimer)
        return;
    // The timer would repeat, so it is stopped at its first tick and the title is set once.
    killTimer(E::titleTimer);
    setWindowTitle(m_editor.title());
}

// Rebuilds the path list for the chosen layer with its signals blocked, so that clearing it does
// not reach choosePath. The selection is left to showCurrent, which must follow because the new
// rows have none yet.
void TrajectoryWindow::showPaths() {
    auto* paths = control<QListWidget>(E::pathListId);
    {
        const QSignalBlocker block(paths);
        paths->clear();
        for (const QString& number : m_editor.pathNumbers())
            paths->addItem(number);
    }
    showCurrent();
}

// Brings the selection, the order field and both pictures in line with the editor's current path.
// It does not refill the list, so call showPaths instead when the set of paths has changed.
void TrajectoryWindow::showCurrent() {
    auto* paths = control<QListWidget>(E::pathListId);
    {
        // Selecting the row would otherwise call choosePath, which in turn calls this method
        // again.
        const QSignalBlocker block(paths);
        paths->setCurrentRow(m_editor.pathIndex());
    }
    setControlText(E::orderId, m_editor.orderText());
    m_overview->update();
    m_current->update();
}

} // namespace brenvox
