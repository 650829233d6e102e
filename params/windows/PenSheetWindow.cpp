// The pen settings sheet's pages.
#include "PenSheetWindow.h"

#include "SheetControls.h"

#include "platform/ColourDialogService.h"
#include "texts/TextTable.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace brenvox {

namespace {

// The colour sample beside the pen: a small list control whose background is the colour.
QListWidget* makeSample(QWidget* parent) {
    // Every page that makes a sample gives it the same id, so it has to be looked up within its
    // page. Being disabled, it takes neither focus nor selection and only shows its background.
    auto* sample = new QListWidget(parent);
    sample->setObjectName(QString::number(PltPage1::sampleId));
    sample->setFixedSize(48, 22);
    sample->setEnabled(false);
    return sample;
}

// Calls `finish` when the edit loses the focus.
class FocusOut : public QObject {
public:
    // The parent owns the filter. Passing the watched edit as parent makes both go together, so
    // `finish` is not called for a deleted edit.
    FocusOut(QObject* parent, std::function<void()> finish)
        : QObject(parent)
        , m_finish(std::move(finish)) {}
    // Returning false passes the event on, so the edit still does its own focus handling, such as
    // hiding the cursor. The filter sees the event before the edit does.
    bool eventFilter(QObject*, QEvent* event) override {
        // Focus also goes when a popup menu opens or another window becomes active, so `finish`
        // can run several times for one edit and must bear being repeated.
        if (event->type() == QEvent::FocusOut)
            m_finish();
        return false;
    }

private:
    std::function<void()> m_finish;
};

// Label, edit and notes in one row of a grid.
void addRow(QGridLayout* grid, int row, QWidget* label, QWidget* edit, QWidget* unit = nullptr,
            QWidget* limit = nullptr) {
    // The columns are fixed: label 0, edit 1, unit 2, limit 3. A missing unit leaves column 2
    // empty instead of moving the limit up, so the limits of all rows stay in line.
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    if (unit)
        grid->addWidget(unit, row, 2);
    if (limit)
        grid->addWidget(limit, row, 3);
}

// The layout comes back without an owner, and the caller must set it on a widget, which then takes
// it over. That widget has to be the `parent` given here, because the combo and the sample are
// already its children.
QHBoxLayout* penRow(QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->addWidget(makeCombo(parent, PltPenPage::penComboId, 200));
    row->addWidget(makeSample(parent));
    row->addStretch();
    return row;
}

} // namespace

// ---- Page 1 ----

CPltPage1::CPltPage1(PenSheet& sheet)
    : platform::PropertyPage(interfaceText(5, 0))
    , m_sheet(sheet) {}

void CPltPage1::createControls(QWidget& page) {
    using P = PltPage1;
    auto* layout = new QVBoxLayout(&page);
    auto* headings = new QHBoxLayout;
    // The same widths serve the heading labels and the list columns, which keeps each heading
    // above its column. They add up to 80 + 110 + 110 + 65 = 365, which fits in the list's minimum
    // width of 400.
    const int widths[4] = {80, 110, 110, 65};
    for (int i = 0; i < 4; ++i) {
        QLabel* heading = makeLabel(&page, P::headingIds[i]);
        heading->setFixedWidth(widths[i]);
        headings->addWidget(heading);
    }
    headings->addStretch();
    layout->addLayout(headings);
    auto* list = new QTreeWidget(&page);
    list->setObjectName(QString::number(P::listId));
    list->setColumnCount(4);
    list->setHeaderLabels({QString(), QString(), QString(), QString()});
    // The row of heading labels above takes the place of the built-in header.
    list->header()->setVisible(false);
    for (int i = 0; i < 4; ++i)
        list->setColumnWidth(i, widths[i]);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The logic knows one selected row, so the list must not offer more.
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setMinimumSize(400, 180);
    layout->addWidget(list);

    auto* row = new QHBoxLayout;
    row->addWidget(makeLabel(&page, P::penLabelId));
    row->addWidget(makeSample(&page));
    auto* colour = new QPushButton(&page);
    colour->setObjectName(QString::number(P::colourButtonId));
    row->addWidget(colour);
    row->addStretch();
    layout->addLayout(row);
    auto* grid = new QGridLayout;
    addRow(grid, 0, makeLabel(&page, P::nameLabelId), makeEdit(&page, P::nameEditId, 160));
    addRow(grid, 1, makeLabel(&page, P::orderLabelId), makeEdit(&page, P::orderEditId));
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    layout->addStretch();

    // This signal follows the keyboard as well as the mouse, and is also sent when code moves the
    // current item. When nothing is current, item is null and selectRow() gets -1, the same "no
    // row" that the colour button tests for with < 0.
    QObject::connect(list, &QTreeWidget::currentItemChanged, &page,
                     [this, list](QTreeWidgetItem* item) {
                         m_sheet.page1.selectRow(item ? list->indexOfTopLevelItem(item) : -1);
                         refresh();
                     });
    QObject::connect(colour, &QPushButton::clicked, &page, [this] {
        // Without a selected pen there is no colour to start the colour dialog with and no pen to
        // give the result to.
        if (m_sheet.page1.selectedRow() < 0)
            return;
        // The result is empty when no colour was chosen; the pen then keeps its colour and nothing
        // is shown again.
        if (const auto chosen = platform::askColour(m_sheet.page1.selectedColour())) {
            m_sheet.page1.chooseColour(*chosen);
            refresh();
        }
    });
    // Name and order go to the logic at each keystroke, so editName() and editOrder() see
    // unfinished and empty texts as well.
    QObject::connect(control<QLineEdit>(P::nameEditId), &QLineEdit::textEdited, &page,
                     [this](const QString& text) {
                         m_sheet.page1.editName(text);
                         refresh();
                     });
    QObject::connect(control<QLineEdit>(P::orderEditId), &QLineEdit::textEdited, &page,
                     [this](const QString& text) {
                         m_sheet.page1.editOrder(text);
                         refresh();
                     });
}

// All three pages are created from the same viewPens() list of the shared PenSheet.
void CPltPage1::onCreated() {
    m_sheet.page1.create(m_sheet.viewPens());
}

// Unlike pages 2 and 3, this page has no show() step before its state is displayed.
void CPltPage1::onSetActive() {
    refresh();
}

// leave() receives the list that create() was given, so page 1 can hand its pens back when it
// goes. True is returned in every case, and the page change is not held up.
bool CPltPage1::onKillActive() {
    m_sheet.page1.leave(m_sheet.viewPens());
    return true;
}

void CPltPage1::refresh() {
    if (widget())
        showPageView(*widget(), m_sheet.page1.view());
}

// ---- Page 2 ----

CPltPage2::CPltPage2(PenSheet& sheet)
    : platform::PropertyPage(interfaceText(6, 0))
    , m_sheet(sheet) {}

void CPltPage2::createControls(QWidget& page) {
    using P = PltPage2;
    auto* layout = new QVBoxLayout(&page);
    QGroupBox* pen = makeGroup(&page, P::penGroupId);
    pen->setLayout(penRow(pen));
    layout->addWidget(pen);

    auto* precision = new QGridLayout;
    addRow(precision, 0, makeLabel(&page, 1187), makeEdit(&page, P::precisionEditId),
           makeLabel(&page, 1188), makeNote(&page, P::precisionLimitId));
    precision->setColumnStretch(4, 1);
    layout->addLayout(precision);

    QGroupBox* method = makeGroup(&page, 1189);
    auto* methodLayout = new QGridLayout(method);
    // For Qt these three boxes are independent, so several can be checked at once; outline and
    // sweep together is a work mode of its own (penOutlineAndSweep). Any rule between them has to
    // come from the PltPage2 setters, and the refresh() after each click shows its result.
    methodLayout->addWidget(makeCheck(method, P::noOutputCheckId), 0, 0);
    methodLayout->addWidget(makeCheck(method, P::outlineCheckId), 1, 0);
    methodLayout->addWidget(makeCheck(method, P::sweepCheckId), 2, 0);
    methodLayout->addWidget(makeCombo(method, P::directionComboId), 2, 1);
    layout->addWidget(method);

    auto* middle = new QHBoxLayout;
    QGroupBox* dotting = makeGroup(&page, 1190);
    auto* dottingLayout = new QGridLayout(dotting);
    // The box spans the label and edit columns, so its text does not widen the label column alone.
    dottingLayout->addWidget(makeCheck(dotting, P::dottingCheckId), 0, 0, 1, 2);
    addRow(dottingLayout, 1, makeLabel(dotting, 1191), makeEdit(dotting, P::dotTimeEditId, 70));
    addRow(dottingLayout, 2, makeLabel(dotting, 1132), makeEdit(dotting, P::dotRangeEditId, 70));
    middle->addWidget(dotting);
    QGroupBox* speeds = makeGroup(&page, 1192);
    auto* speedLayout = new QGridLayout(speeds);
    addRow(speedLayout, 0, makeLabel(speeds, 1133), makeEdit(speeds, P::outlineSpeedEditId, 70),
           makeLabel(speeds, 1193), makeNote(speeds, P::outlineSpeedLimitId));
    addRow(speedLayout, 1, makeLabel(speeds, 1134), makeEdit(speeds, P::sweepSpeedEditId, 70),
           makeLabel(speeds, 1194), makeNote(speeds, P::sweepSpeedLimitId));
    middle->addWidget(speeds);
    layout->addLayout(middle);

    QGroupBox* halftone = makeGroup(&page, 1301);
    auto* halftoneLayout = new QGridLayout(halftone);
    halftoneLayout->addWidget(makeCheck(halftone, P::halftoneCheckId), 0, 0);
    halftoneLayout->addWidget(makeCombo(halftone, P::halftoneShapeComboId), 0, 1);
    addRow(halftoneLayout, 1, makeLabel(halftone, 1303), makeEdit(halftone, P::halftoneSizeEditId),
           nullptr, makeNote(halftone, P::halftoneSizeLimitId));
    addRow(halftoneLayout, 2, makeLabel(halftone, 1304),
           makeEdit(halftone, P::halftoneSpacingEditId), nullptr,
           makeNote(halftone, P::halftoneSpacingLimitId));
    layout->addWidget(halftone);
    layout->addStretch();

    // The handlers capture this reference by reference, which is sound after the function returns:
    // they refer to m_sheet.page2 itself and not to the local name. The PenSheet must therefore
    // outlive the page's controls.
    PltPage2& logic = m_sheet.page2;
    QObject::connect(control<QComboBox>(P::penComboId), &QComboBox::activated, &page,
                     [this, &logic](int index) {
                         logic.choosePen(index);
                         refresh();
                     });
    // Pairs each check box with the setter that receives its state. A further box needs a line
    // here as well as its control above.
    const std::pair<int, void (PltPage2::*)(bool)> checks[] = {
        {P::noOutputCheckId, &PltPage2::setNoOutput},
        {P::outlineCheckId, &PltPage2::setOutline},
        {P::sweepCheckId, &PltPage2::setSweep},
        {P::dottingCheckId, &PltPage2::setDotting},
        {P::halftoneCheckId, &PltPage2::setHalftone}};
    for (const auto& [id, set] : checks) {
        // `clicked` is sent for the operator's clicks only, so refresh() can set the boxes without
        // calling the setters again. The `set = set` copy is there because a plain capture of a
        // structured binding is not allowed before C++20.
        QObject::connect(control<QCheckBox>(id), &QCheckBox::clicked, &page,
                         [this, &logic, set = set](bool checked) {
                             (logic.*set)(checked);
                             refresh();
                         });
    }
    QObject::connect(control<QComboBox>(P::directionComboId), &QComboBox::activated, &page,
                     [this, &logic](int index) {
                         logic.chooseDirection(index);
                         refresh();
                     });
    QObject::connect(control<QComboBox>(P::halftoneShapeComboId), &QComboBox::activated, &page,
                     [this, &logic](int index) {
                         logic.chooseHalftoneShape(index);
                         refresh();
                     });
    // The seven edits share one handler, and editText() tells them apart by id. An edit that is
    // missing from this list would show what is typed, but the logic would never learn of it.
    for (const int id :
         {P::precisionEditId, P::dotTimeEditId, P::dotRangeEditId, P::outlineSpeedEditId,
          P::sweepSpeedEditId, P::halftoneSizeEditId, P::halftoneSpacingEditId}) {
        QObject::connect(control<QLineEdit>(id), &QLineEdit::textEdited, &page,
                         [this, &logic, id](const QString& text) {
                             logic.editText(id, text);
                             refresh();
                         });
    }
}

void CPltPage2::onCreated() {
    m_sheet.page2.create(m_sheet.viewPens());
}

// show() brings the logic up to date for the page before refresh() reads its view; the other order
// would display the state from before.
void CPltPage2::onSetActive() {
    m_sheet.page2.show();
    refresh();
}

bool CPltPage2::onKillActive() {
    // The page's pen list holds nothing this page changes; it goes back as the list it took.
    return true;
}

void CPltPage2::refresh() {
    if (widget())
        showPageView(*widget(), m_sheet.page2.view());
}

// ---- Page 3 ----

CPltPage3::CPltPage3(PenSheet& sheet)
    : platform::PropertyPage(interfaceText(7, 0))
    , m_sheet(sheet) {}

void CPltPage3::createControls(QWidget& page) {
    using P = PltPage3;
    auto* layout = new QVBoxLayout(&page);
    QGroupBox* pen = makeGroup(&page, P::penGroupId);
    pen->setLayout(penRow(pen));
    layout->addWidget(pen);
    auto* grid = new QGridLayout;
    addRow(grid, 0, makeLabel(&page, 1187), makeEdit(&page, P::compensationEditId),
           makeLabel(&page, P::compensationUnitId), makeNote(&page, P::compensationLimitId));
    // Spans the label and edit columns, above the two depth rows.
    grid->addWidget(makeCheck(&page, P::defaultDepthCheckId), 1, 0, 1, 2);
    addRow(grid, 2, makeLabel(&page, 1160), makeEdit(&page, P::minDepthEditId),
           makeLabel(&page, P::minDepthUnitId), makeNote(&page, P::minDepthLimitId));
    addRow(grid, 3, makeLabel(&page, 1161), makeEdit(&page, P::maxDepthEditId),
           makeLabel(&page, P::maxDepthUnitId), makeNote(&page, P::maxDepthLimitId));
    addRow(grid, 4, makeLabel(&page, 1162), makeEdit(&page, P::inclineEditId),
           makeLabel(&page, P::inclineUnitId), makeNote(&page, P::inclineLimitId));
    grid->setColumnStretch(4, 1);
    layout->addLayout(grid);
    layout->addStretch();

    PltPage3& logic = m_sheet.page3;
    QObject::connect(control<QComboBox>(P::penComboId), &QComboBox::activated, &page,
                     [this, &logic](int index) {
                         logic.choosePen(index);
                         refresh();
                     });
    QObject::connect(control<QCheckBox>(P::defaultDepthCheckId), &QCheckBox::clicked, &page,
                     [this, &logic](bool checked) {
                         logic.setDefaultDepth(checked);
                         refresh();
                     });
    // Compensation is in this list too: its keystrokes go to editText() like the others, and only
    // the finishing step below is extra.
    for (const int id :
         {P::compensationEditId, P::minDepthEditId, P::maxDepthEditId, P::inclineEditId}) {
        QObject::connect(control<QLineEdit>(id), &QLineEdit::textEdited, &page,
                         [this, &logic, id](const QString& text) {
                             logic.editText(id, text);
                             refresh();
                         });
    }
    // Finishing is kept apart from typing because a half-typed number is not yet the value meant.
    // Typing 0.15 passes "0", "0.", "0.1" and "0.15" to editText(), while finishCompensation()
    // runs when the focus leaves. The filter has the edit as its parent and is deleted with it.
    QLineEdit* compensation = control<QLineEdit>(P::compensationEditId);
    compensation->installEventFilter(new FocusOut(compensation, [this, &logic] {
        logic.finishCompensation();
        refresh();
    }));
}

void CPltPage3::onCreated() {
    m_sheet.page3.create(m_sheet.viewPens());
}

void CPltPage3::onSetActive() {
    m_sheet.page3.show();
    refresh();
}

bool CPltPage3::onKillActive() {
    // A compensation still being typed counts as finished when the page goes or OK is taken.
    m_sheet.page3.finishCompensation();
    // No refresh() is needed here: the page is on its way out, and onSetActive() shows it anew
    // when it returns.
    return true;
}

void CPltPage3::refresh() {
    if (widget())
        showPageView(*widget(), m_sheet.page3.view());
}

// ---- The sheet ----

CPltSheet::CPltSheet(PenSheet& sheet)
    : platform::PropertySheet(interfaceText(0, 0))
    , m_sheet(sheet)
    , m_page1(sheet)
    , m_page2(sheet)
    , m_page3(sheet) {
    // The pages are members passed by address, so they belong to this object and must not be
    // deleted elsewhere.
    addPage(&m_page1);
    addPage(&m_page2);
    addPage(&m_page3);
    setButtonTexts(sheetOkText(), sheetCancelText());
}

bool CPltSheet::run(QWidget* parent) {
    // When the sheet cannot open, neither open() nor cancel() is called, and the caller gets the
    // same false as after a cancel.
    if (!m_sheet.canOpen())
        return false;
    // Has to come before exec(), because the pages take their pens from the sheet while it runs.
    // From here on each path ends in either confirm() or cancel().
    m_sheet.open();
    if (exec(parent) == platform::DialogResult::Ok)
        return m_sheet.confirm();
    // Any result but OK arrives here, including a closed window.
    m_sheet.cancel();
    return false;
}

} // namespace brenvox
