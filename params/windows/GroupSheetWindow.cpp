// The group settings sheet's pages.
#include "GroupSheetWindow.h"

#include "SheetControls.h"

#include "texts/TextTable.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace brenvox {

namespace {

using G = GroupSheet;

// The picture shrunk to the thumbnail, with the outlines of the offered blocks: blue, and the
// selected block green.
class Thumbnail : public QWidget {
public:
    // The widget keeps references to the sheet and the picture, not copies, so both must outlive
    // it. CGroupPage1 passes its own m_picture for this reason; a temporary image here would
    // dangle at the first paint.
    Thumbnail(QWidget* parent, const GroupSheet& sheet, const QImage& picture)
        : QWidget(parent)
        , m_sheet(sheet)
        , m_picture(picture) {
        // The object name is the control id in decimal, as with the other controls.
        // CGroupPage1::refresh() asks for the widget by this id when it wants a repaint.
        setObjectName(QString::number(G::thumbnailId));
        // The widget's size is taken once, here, while paintEvent() asks the sheet again each
        // time. The two fit together only as long as thumbnailSize() gives the same answer for the
        // life of the page.
        const auto [w, h] = m_sheet.thumbnailSize();
        // One pixel more each way than the picture, so that an outline running along the far edge
        // is still visible. With w = 200 the picture covers columns 0 to 199, and a 1-pixel line
        // at x = 200 needs column 200.
        setFixedSize(w + 1, h + 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const auto [w, h] = m_sheet.thumbnailSize();
        // drawImage() stretches the picture to exactly w by h, so the aspect ratio has to be right
        // in thumbnailSize() already. Without a picture the background stays and the outlines are
        // still drawn.
        if (!m_picture.isNull())
            painter.drawImage(QRect(0, 0, w, h), m_picture);
        // The outlines are fetched at each paint and not kept, so update() is enough after a
        // change of blocks or selection. Fetching them before the loop gives both passes the same
        // list.
        const std::vector<ThumbnailOutline> outlines = m_sheet.thumbnailOutlines();
        // Two passes over the list: unselected outlines first, the selected ones on top. Where two
        // neighbouring blocks share an edge, a single pass in list order could draw a later
        // block's blue over the green.
        for (const bool selected : {false, true}) {
            painter.setPen(QPen(selected ? QColor(0, 255, 0) : QColor(0, 0, 255), 1));
            for (const ThumbnailOutline& outline : outlines) {
                // Each pass takes only the outlines of its own colour. An outline without points
                // is left out of both.
                if (outline.selected != selected || outline.points.empty())
                    continue;
                QPolygon polygon;
                for (const auto& p : outline.points)
                    polygon << QPoint(p[0], p[1]);
                // drawPolygon() joins the last point to the first by itself, so the points need
                // not repeat the start. The painter has no brush set, so the inside is not filled
                // and the picture stays visible.
                painter.drawPolygon(polygon);
            }
        }
    }

private:
    const GroupSheet& m_sheet;
    const QImage& m_picture;
};

} // namespace

// ---- Page 1 ----

CGroupPage1::CGroupPage1(GroupSheet& sheet, QImage picture)
    : platform::PropertyPage(interfaceText(11, 0))
    , m_sheet(sheet)
    , m_picture(std::move(picture)) {}

// Only lays out the controls and connects them; their current values come later, from refresh().
// The connections look the controls up by id, so they have to follow the creation of the controls.
// The page widget is the context of each connection, which ends the connection when the widget is
// destroyed.
void CGroupPage1::createControls(QWidget& page) {
    auto* layout = new QHBoxLayout(&page);
    auto* thumbnailColumn = new QVBoxLayout;
    thumbnailColumn->addWidget(new Thumbnail(&page, m_sheet, m_picture));
    thumbnailColumn->addStretch();
    layout->addLayout(thumbnailColumn);

    auto* right = new QVBoxLayout;
    QGroupBox* groups = makeGroup(&page, 1186);
    auto* groupsLayout = new QGridLayout(groups);
    groupsLayout->addWidget(makeLabel(groups, 1187), 0, 0);
    groupsLayout->addWidget(makeCombo(groups, G::blockComboId, 90), 0, 1);
    groupsLayout->addWidget(makeLabel(groups, 1188), 1, 0);
    groupsLayout->addWidget(makeCombo(groups, G::groupComboId, 90), 1, 1);
    right->addWidget(groups);
    QGroupBox* range = makeGroup(&page, 1189);
    auto* rangeLayout = new QGridLayout(range);
    rangeLayout->addWidget(makeLabel(range, 1160), 0, 0);
    QLineEdit* leftTop = makeEdit(range, G::leftTopEditId, 110);
    // Both range edits are for display only. They have no textEdited connection, so if they became
    // editable, what is typed would not reach the sheet.
    leftTop->setReadOnly(true);
    rangeLayout->addWidget(leftTop, 0, 1);
    rangeLayout->addWidget(makeLabel(range, 1162), 0, 2);
    rangeLayout->addWidget(makeLabel(range, 1161), 1, 0);
    QLineEdit* rightBottom = makeEdit(range, G::rightBottomEditId, 110);
    rightBottom->setReadOnly(true);
    rangeLayout->addWidget(rightBottom, 1, 1);
    rangeLayout->addWidget(makeLabel(range, 1190), 1, 2);
    right->addWidget(range);
    right->addStretch();
    layout->addLayout(right);

    // `activated` comes only from the operator's choice, not from code that sets the current
    // index, so filling the combo in refresh() does not lead back here. It also comes when the
    // same entry is picked again, so chooseBlock() can be called with the block already chosen.
    QObject::connect(control<QComboBox>(G::blockComboId), &QComboBox::activated, &page,
                     [this](int index) {
                         m_sheet.chooseBlock(index);
                         refresh();
                     });
    // The sheet takes the choice first, then the whole page is shown again from it. The handler
    // therefore needs no knowledge of which other controls or outlines the choice affects; the
    // other handlers in these pages keep the same order.
    QObject::connect(control<QComboBox>(G::groupComboId), &QComboBox::activated, &page,
                     [this](int index) {
                         m_sheet.chooseGroup(index);
                         refresh();
                     });
}

// Only prepares the sheet's state for the page. The controls are not filled from here but by the
// refresh() in onSetActive().
void CGroupPage1::onCreated() {
    m_sheet.createPage1();
}

// showPage1() has to come before refresh(), because page1View() and the thumbnail both read the
// sheet's state as it is at that moment.
void CGroupPage1::onSetActive() {
    m_sheet.showPage1();
    refresh();
}

// Gives the sheet its chance to take over page 1's state when the page is left. The answer is true
// in every case, so leavePage1() cannot keep the operator on the page.
bool CGroupPage1::onKillActive() {
    m_sheet.leavePage1();
    return true;
}

void CGroupPage1::refresh() {
    // Without a widget there are no controls to fill, and the sheet's state is simply shown at a
    // later call.
    if (!widget())
        return;
    showPageView(*widget(), m_sheet.page1View());
    // The thumbnail paints straight from the sheet and not from the page view, so it needs its own
    // repaint request. update() only schedules the paint, and several requests in a row are merged
    // into one.
    if (QWidget* thumbnail = control(G::thumbnailId))
        thumbnail->update();
}

// ---- Page 2 ----

CGroupPage2::CGroupPage2(GroupSheet& sheet)
    : platform::PropertyPage(interfaceText(12, 0))
    , m_sheet(sheet) {}

// Page 3 uses pageGroupComboId again for its own combo, and label ids such as 1187 return on all
// three pages. Ids are thus unique only within a page, and a control has to be looked up through
// the page it belongs to.
void CGroupPage2::createControls(QWidget& page) {
    auto* layout = new QVBoxLayout(&page);
    QGroupBox* group = makeGroup(&page, 1186);
    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->addWidget(makeCombo(group, G::pageGroupComboId, 120));
    groupLayout->addStretch();
    layout->addWidget(group);
    auto* precision = new QGridLayout;
    precision->addWidget(makeLabel(&page, 1187), 0, 0);
    precision->addWidget(makeEdit(&page, G::precisionEditId), 0, 1);
    precision->addWidget(makeLabel(&page, 1188), 0, 2);
    precision->addWidget(makeNote(&page, G::precisionLimitId), 0, 3);
    // The empty column 4 takes all spare width, which keeps label, edit and notes together at the
    // left when the sheet is wide.
    precision->setColumnStretch(4, 1);
    layout->addLayout(precision);
    QGroupBox* mode = makeGroup(&page, 1189);
    auto* modeLayout = new QGridLayout(mode);
    // The button ids are the control ids themselves, so idClicked hands choosePage2Mode() for
    // example G::reliefRadioId and not a position from 0 to 3. Page 3's button groups use 0 and 1
    // instead.
    auto* radios = new QButtonGroup(&page);
    // The order here is the row order in the grid. The direction combos are placed at fixed rows,
    // intaglio at 2 and relief at 3, so reordering this array would put them beside the wrong
    // radios.
    const int ids[4] = {G::outlineRadioId, G::originalRadioId, G::intaglioRadioId,
                        G::reliefRadioId};
    for (int i = 0; i < 4; ++i) {
        QRadioButton* radio = makeRadio(mode, ids[i]);
        radios->addButton(radio, ids[i]);
        modeLayout->addWidget(radio, i, 0);
    }
    modeLayout->addWidget(makeLabel(mode, 1195), 2, 1);
    modeLayout->addWidget(makeCombo(mode, G::intaglioComboId), 2, 2);
    modeLayout->addWidget(makeLabel(mode, 1191), 3, 1);
    modeLayout->addWidget(makeCombo(mode, G::reliefComboId), 3, 2);
    modeLayout->setColumnStretch(3, 1);
    layout->addWidget(mode);
    layout->addStretch();

    QObject::connect(control<QComboBox>(G::pageGroupComboId), &QComboBox::activated, &page,
                     [this](int index) {
                         m_sheet.choosePage2Group(index);
                         refresh();
                     });
    // idClicked comes from clicks only. When refresh() checks a radio to match the sheet, this
    // handler does not run again.
    QObject::connect(radios, &QButtonGroup::idClicked, &page, [this](int id) {
        m_sheet.choosePage2Mode(id);
        refresh();
    });
    // Both direction combos share one handler, and the id tells the sheet which of them was used.
    // It is captured by value because the loop variable is gone by the time the signal comes.
    for (const int id : {G::intaglioComboId, G::reliefComboId}) {
        QObject::connect(control<QComboBox>(id), &QComboBox::activated, &page,
                         [this, id](int index) {
                             m_sheet.choosePage2Direction(id, index);
                             refresh();
                         });
    }
    // Runs at each keystroke, so the sheet must accept half-typed text: typing 12 first passes
    // "1", and clearing the edit passes an empty string. textEdited, unlike textChanged, is not
    // sent when code sets the text.
    QObject::connect(control<QLineEdit>(G::precisionEditId), &QLineEdit::textEdited, &page,
                     [this](const QString& text) {
                         m_sheet.editPage2Precision(text);
                         refresh();
                     });
}

// This page and page 3 have no onKillActive(), unlike page 1: their handlers pass each edit to the
// sheet at once, so there is nothing to collect on leaving.
void CGroupPage2::onSetActive() {
    m_sheet.showPage2();
    refresh();
}

void CGroupPage2::refresh() {
    if (widget())
        showPageView(*widget(), m_sheet.page2View());
}

// ---- Page 3 ----

CGroupPage3::CGroupPage3(GroupSheet& sheet)
    : platform::PropertyPage(interfaceText(13, 0))
    , m_sheet(sheet) {}

void CGroupPage3::createControls(QWidget& page) {
    auto* layout = new QVBoxLayout(&page);
    QGroupBox* group = makeGroup(&page, 1186);
    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->addWidget(makeCombo(group, G::pageGroupComboId, 120));
    groupLayout->addStretch();
    layout->addWidget(group);
    auto* incline = new QGridLayout;
    incline->addWidget(makeLabel(&page, 1187), 0, 0);
    incline->addWidget(makeEdit(&page, G::inclineEditId), 0, 1);
    incline->addWidget(makeLabel(&page, 1188), 0, 2);
    incline->addWidget(makeNote(&page, G::inclineLimitId), 0, 3);
    incline->setColumnStretch(4, 1);
    layout->addLayout(incline);

    QGroupBox* speed = makeGroup(&page, 1189);
    auto* speedLayout = new QGridLayout(speed);
    // The ids 0 and 1 given to the speed and depth radios are what the handlers below turn into a
    // bool: id == 1 means custom speed, or top depth. Swapping the numbers would invert both
    // choices.
    auto* speedRadios = new QButtonGroup(&page);
    QRadioButton* defaultSpeed = makeRadio(speed, G::defaultSpeedRadioId);
    QRadioButton* customSpeed = makeRadio(speed, G::customSpeedRadioId);
    speedRadios->addButton(defaultSpeed, 0);
    speedRadios->addButton(customSpeed, 1);
    speedLayout->addWidget(defaultSpeed, 0, 0);
    speedLayout->addWidget(makeLabel(speed, 1160), 0, 1);
    speedLayout->addWidget(customSpeed, 1, 0);
    speedLayout->addWidget(makeLabel(speed, 1161), 1, 1);
    speedLayout->addWidget(makeEdit(speed, G::customSpeedEditId), 1, 2);
    speedLayout->addWidget(makeNote(speed, G::customSpeedLimitId), 1, 3);
    speedLayout->setColumnStretch(4, 1);
    layout->addWidget(speed);

    QGroupBox* depth = makeGroup(&page, 1162);
    auto* depthLayout = new QGridLayout(depth);
    auto* depthRadios = new QButtonGroup(&page);
    QRadioButton* defaultDepth = makeRadio(depth, G::defaultDepthRadioId);
    QRadioButton* topDepth = makeRadio(depth, G::topDepthRadioId);
    depthRadios->addButton(defaultDepth, 0);
    depthRadios->addButton(topDepth, 1);
    depthLayout->addWidget(defaultDepth, 0, 0);
    depthLayout->addWidget(makeLabel(depth, 1190), 0, 1);
    depthLayout->addWidget(topDepth, 1, 0);
    depthLayout->addWidget(makeLabel(depth, 1195), 1, 1);
    depthLayout->addWidget(makeEdit(depth, G::topDepthEditId), 1, 2);
    depthLayout->addWidget(makeLabel(depth, G::topDepthUnitId), 1, 3);
    depthLayout->addWidget(makeNote(depth, G::topDepthLimitId), 1, 4);
    depthLayout->addWidget(makeLabel(depth, 1191), 2, 1);
    depthLayout->addWidget(makeEdit(depth, G::depthEditId), 2, 2);
    depthLayout->addWidget(makeLabel(depth, G::depthUnitId), 2, 3);
    depthLayout->addWidget(makeNote(depth, G::depthLimitId), 2, 4);
    depthLayout->setColumnStretch(5, 1);
    layout->addWidget(depth);
    layout->addStretch();

    QObject::connect(control<QComboBox>(G::pageGroupComboId), &QComboBox::activated, &page,
                     [this](int index) {
                         m_sheet.choosePage3Group(index);
                         refresh();
                     });
    // A click on the radio that is already checked is reported too, so setCustomSpeed() and
    // setTopDepth() may receive the value they already hold.
    QObject::connect(speedRadios, &QButtonGroup::idClicked, &page, [this](int id) {
        m_sheet.setCustomSpeed(id == 1);
        refresh();
    });
    QObject::connect(depthRadios, &QButtonGroup::idClicked, &page, [this](int id) {
        m_sheet.setTopDepth(id == 1);
        refresh();
    });
    // One handler serves the four edits, with the control id telling editPage3Text() which text it
    // got. A new edit on this page has to be added to this list, or its typing never reaches the
    // sheet.
    for (const int id :
         {G::inclineEditId, G::customSpeedEditId, G::topDepthEditId, G::depthEditId}) {
        QObject::connect(control<QLineEdit>(id), &QLineEdit::textEdited, &page,
                         [this, id](const QString& text) {
                             m_sheet.editPage3Text(id, text);
                             refresh();
                         });
    }
}

void CGroupPage3::onSetActive() {
    m_sheet.showPage3();
    refresh();
}

void CGroupPage3::refresh() {
    if (widget())
        showPageView(*widget(), m_sheet.page3View());
}

// ---- The sheet ----

CGroupSheet::CGroupSheet(GroupSheet& sheet, QImage picture)
    : platform::PropertySheet(interfaceText(2, 0))
    , m_sheet(sheet)
    , m_page1(sheet, std::move(picture))
    , m_page2(sheet)
    , m_page3(sheet) {
    // The pages are members handed over by address, so this object owns them and nothing else may
    // delete them. All three work on the same GroupSheet, which is how a change on one page can
    // show on another.
    addPage(&m_page1);
    addPage(&m_page2);
    addPage(&m_page3);
    setButtonTexts(sheetOkText(), sheetCancelText());
}

// The pages have been changing the GroupSheet all along, so each way out has to end in confirm()
// or cancel(). False means either that the sheet was given up or that OK changed nothing; the
// caller cannot tell the two apart.
bool CGroupSheet::run(QWidget* parent) {
    if (exec(parent) == platform::DialogResult::Ok)
        return m_sheet.confirm();
    // Reached for every result other than OK, so closing the window counts as cancelling.
    m_sheet.cancel();
    return false;
}

} // namespace brenvox
