// The whole-picture settings sheet's pages.
#include "WholeSheetWindow.h"

#include "SheetControls.h"

#include "texts/TextTable.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace brenvox {

namespace {

using W = WholeSheet;

// Puts a window of three pages over one WholeSheet, which holds the settings. On the first two
// pages createControls() builds the widgets and connects the operator's input to the sheet's
// setters; the third only displays. Clicks on the radios and on the dotting check box are followed
// by refresh(), which shows a new page view from the sheet, while typed text and combo choices are
// only passed on. run() opens the sheet first, then shows the pages, and confirms only after OK.
void addRow(QGridLayout* grid, int row, QWidget* label, QWidget* edit, QWidget* unit = nullptr,
            QWidget* limit = nullptr) {
    // The columns are fixed, so a row without a unit still has its limit in column 3, in line with
    // the other rows.
    if (label)
        grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    if (unit)
        grid->addWidget(unit, row, 2);
    if (limit)
        grid->addWidget(limit, row, 3);
}

} // namespace

// ---- Page 1 ----

CWholePage1::CWholePage1(WholeSheet& sheet)
    : platform::PropertyPage(interfaceText(8, 0))
    , m_sheet(sheet) {}

void CWholePage1::createControls(QWidget& page) {
    auto* layout = new QVBoxLayout(&page);
    QGroupBox* mode = makeGroup(&page, 1186);
    auto* modeLayout = new QGridLayout(mode);
    auto* radios = new QButtonGroup(&page);
    // A radio's position here is its button id, which idClicked hands to chooseMode() as the mode:
    // the intaglio radio is 2. Reordering the array would change what a click selects.
    const int ids[4] = {W::outlineRadioId, W::originalRadioId, W::intaglioRadioId,
                        W::reliefRadioId};
    for (int i = 0; i < 4; ++i) {
        QRadioButton* radio = makeRadio(mode, ids[i]);
        radios->addButton(radio, i);
        modeLayout->addWidget(radio, i, 0);
    }
    // Rows 2 and 3 are those of the intaglio and relief radios in the loop above, so each combo
    // box sits beside its own radio.
    modeLayout->addWidget(makeCombo(mode, W::intaglioComboId), 2, 1);
    modeLayout->addWidget(makeCombo(mode, W::reliefComboId), 3, 1);
    modeLayout->addWidget(makeCheck(mode, W::reliefFrameCheckId), 4, 0, 1, 2);
    layout->addWidget(mode);

    auto* grid = new QGridLayout;
    grid->addWidget(makeCheck(&page, W::dottingCheckId), 0, 0, 1, 2);
    addRow(grid, 1, makeLabel(&page, 1162), makeEdit(&page, W::dotTimeEditId), nullptr,
           makeNote(&page, W::dotTimeLimitId));
    addRow(grid, 2, makeLabel(&page, 1190), makeEdit(&page, W::dotRangeEditId), nullptr,
           makeNote(&page, W::dotRangeLimitId));
    addRow(grid, 3, makeLabel(&page, 1195), makeEdit(&page, W::precisionEditId),
           makeLabel(&page, 1191), makeNote(&page, W::precisionLimitId));
    // Column 4 holds nothing and takes the spare width, which keeps the other columns together on
    // the left.
    grid->setColumnStretch(4, 1);
    layout->addLayout(grid);
    layout->addStretch();

    // idClicked comes from clicks and not from setChecked(), so the refresh() here does not lead
    // back into this handler.
    QObject::connect(radios, &QButtonGroup::idClicked, &page, [this](int mode) {
        m_sheet.chooseMode(mode);
        refresh();
    });
    // activated is sent for the operator's choice only, unlike currentIndexChanged, which also
    // follows changes made by code.
    QObject::connect(control<QComboBox>(W::intaglioComboId), &QComboBox::activated, &page,
                     [this](int index) { m_sheet.chooseIntaglioDirection(index); });
    QObject::connect(control<QComboBox>(W::reliefComboId), &QComboBox::activated, &page,
                     [this](int index) { m_sheet.chooseReliefDirection(index); });
    QObject::connect(control<QCheckBox>(W::dottingCheckId), &QCheckBox::clicked, &page,
                     [this](bool checked) {
                         m_sheet.setDotting(checked);
                         refresh();
                     });
    QObject::connect(control<QCheckBox>(W::reliefFrameCheckId), &QCheckBox::clicked, &page,
                     [this](bool checked) { m_sheet.setReliefFrame(checked); });
    // Each connection keeps its own copy of id, so that editText() can tell the edits apart. The
    // text reaches the sheet at each keystroke, before the entry is complete.
    for (const int id : {W::dotTimeEditId, W::dotRangeEditId, W::precisionEditId}) {
        QObject::connect(control<QLineEdit>(id), &QLineEdit::textEdited, &page,
                         [this, id](const QString& text) { m_sheet.editText(id, text); });
    }
}

void CWholePage1::onSetActive() {
    refresh();
}

void CWholePage1::refresh() {
    // Without a widget there is nothing to show, so the call does nothing.
    if (widget())
        showPageView(*widget(), m_sheet.page1View());
}

// ---- Page 2 ----

CWholePage2::CWholePage2(WholeSheet& sheet)
    : platform::PropertyPage(interfaceText(9, 0))
    , m_sheet(sheet) {}

void CWholePage2::createControls(QWidget& page) {
    auto* layout = new QVBoxLayout(&page);
    // Page 1 uses 1186 as well. showPageView() searches only inside the page it is given, so an id
    // has to be unique on its page, not across the sheet.
    QGroupBox* speed = makeGroup(&page, 1186);
    auto* speedLayout = new QGridLayout(speed);
    auto* speedRadios = new QButtonGroup(&page);
    QRadioButton* defaultSpeed = makeRadio(speed, W::defaultSpeedRadioId);
    QRadioButton* customSpeed = makeRadio(speed, W::customSpeedRadioId);
    // The handler below tests for id 1, so the custom choice must keep that number. The depth
    // radios follow the same rule.
    speedRadios->addButton(defaultSpeed, 0);
    speedRadios->addButton(customSpeed, 1);
    speedLayout->addWidget(defaultSpeed, 0, 0);
    speedLayout->addWidget(customSpeed, 1, 0);
    speedLayout->addWidget(makeEdit(speed, W::customSpeedEditId), 1, 1);
    speedLayout->addWidget(makeNote(speed, W::customSpeedLimitId), 1, 2);
    speedLayout->setColumnStretch(3, 1);
    layout->addWidget(speed);

    QGroupBox* depth = makeGroup(&page, 1189);
    auto* depthLayout = new QGridLayout(depth);
    // A button group of its own keeps the depth choice independent of the speed choice.
    auto* depthRadios = new QButtonGroup(&page);
    QRadioButton* defaultDepth = makeRadio(depth, W::defaultDepthRadioId);
    QRadioButton* topDepth = makeRadio(depth, W::topDepthRadioId);
    depthRadios->addButton(defaultDepth, 0);
    depthRadios->addButton(topDepth, 1);
    depthLayout->addWidget(defaultDepth, 0, 0);
    // The radio takes the place of the label, which puts its edit, unit and limit on the same
    // line.
    addRow(depthLayout, 1, topDepth, makeEdit(depth, W::topDepthEditId),
           makeLabel(depth, W::topDepthUnitId), makeNote(depth, W::topDepthLimitId));
    addRow(depthLayout, 2, makeLabel(depth, 1162), makeEdit(depth, W::depthEditId),
           makeLabel(depth, W::depthUnitId), makeNote(depth, W::depthLimitId));
    depthLayout->setColumnStretch(4, 1);
    layout->addWidget(depth);

    auto* grid = new QGridLayout;
    addRow(grid, 0, makeLabel(&page, 1190), makeEdit(&page, W::compensationEditId),
           makeLabel(&page, 1093), makeNote(&page, W::compensationLimitId));
    addRow(grid, 1, makeLabel(&page, 1191), makeEdit(&page, W::inclineEditId),
           makeLabel(&page, 1132), makeNote(&page, W::inclineLimitId));
    grid->setColumnStretch(4, 1);
    layout->addLayout(grid);
    layout->addStretch();

    QObject::connect(speedRadios, &QButtonGroup::idClicked, &page, [this](int id) {
        m_sheet.setCustomSpeed(id == 1);
        refresh();
    });
    QObject::connect(depthRadios, &QButtonGroup::idClicked, &page, [this](int id) {
        m_sheet.setTopDepth(id == 1);
        refresh();
    });
    for (const int id : {W::customSpeedEditId, W::topDepthEditId, W::depthEditId,
                         W::compensationEditId, W::inclineEditId}) {
        QObject::connect(control<QLineEdit>(id), &QLineEdit::textEdited, &page,
                         [this, id](const QString& text) { m_sheet.editText(id, text); });
    }
}

void CWholePage2::onSetActive() {
    // Settling comes before refresh(), so that the page shows the values as they are afterwards.
    m_sheet.settlePage2();
    refresh();
}

// Settles again on leaving, since the operator may have edited values after the page became
// active. The result is always true, whatever settlePage2() did.
bool CWholePage2::onKillActive() {
    m_sheet.settlePage2();
    return true;
}

void CWholePage2::refresh() {
    if (widget())
        showPageView(*widget(), m_sheet.page2View());
}

// ---- Page 3 ----

CWholePage3::CWholePage3(WholeSheet& sheet)
    : platform::PropertyPage(interfaceText(10, 0))
    , m_sheet(sheet) {}

void CWholePage3::createControls(QWidget& page) {
    auto* grid = new QGridLayout(&page);
    // Entry i is paired with W::infoLabelIds[i], so both arrays must keep the same order.
    const int edits[4] = {W::heightEditId, W::widthEditId, W::resolutionEditId, W::machineEditId};
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(makeLabel(&page, W::infoLabelIds[i]), i, 0);
        QLineEdit* edit = makeEdit(&page, edits[i], 220);
        // The operator can select and copy the text but not change it, so no signals are connected
        // on this page.
        edit->setReadOnly(true);
        grid->addWidget(edit, i, 1);
    }
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(2, 1);
}

void CWholePage3::onSetActive() {
    if (widget())
        showPageView(*widget(), m_sheet.page3View());
}

// ---- The sheet ----

CWholeSheet::CWholeSheet(WholeSheet& sheet)
    : platform::PropertySheet(interfaceText(1, 0))
    , m_sheet(sheet)
    , m_page1(sheet)
    , m_page2(sheet)
    , m_page3(sheet) {
    // The pages are members handed over by address, so nothing may delete them. They share the
    // reference to the one WholeSheet, which has to outlive this window.
    addPage(&m_page1);
    addPage(&m_page2);
    addPage(&m_page3);
    setButtonTexts(sheetOkText(), sheetCancelText());
}

bool CWholeSheet::run(QWidget* parent) {
    m_sheet.open();
    // After Cancel the && skips confirm(). False therefore means either a cancelled dialog or a
    // confirm() that returned false.
    return exec(parent) == platform::DialogResult::Ok && m_sheet.confirm();
}

} // namespace brenvox
