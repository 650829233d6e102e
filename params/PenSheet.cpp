// The pen settings sheet's pages and its commit and revert.
#include "PenSheet.h"

#include "texts/CodePage.h"
#include "texts/TextTable.h"

#include <algorithm>
#include <cstring>

namespace brenvox {

namespace {

// Keeps the state and rules of a three-page pen settings sheet, apart from its windows. Page 1
// edits its own copy of the pen list and hands it back through leave(); pages 2 and 3 write into
// the working table, in the record of the chosen entry's pen number. Each page's view() builds a
// fresh description of its controls from that state. PenSheet::confirm() copies working records
// into the document and cancel() copies them the other way. Both need open() first, since it saves
// the pen list they compare with or restore.
QString nameOf(const PenListEntry& entry) {
    return fromGbk(QByteArray::fromStdString(entry.name));
}

// Red sits in the low byte and blue in the third: 0x0000FF gives RGB(255,0,0) and 0xFF0000 gives
// RGB(0,0,255).
QString rgbText(uint32_t colour) {
    return QStringLiteral("RGB(%1,%2,%3)")
        .arg(colour & 0xFF)
        .arg((colour >> 8) & 0xFF)
        .arg((colour >> 16) & 0xFF);
}

// Mode 12 is outline and sweep together, so it passes both this test and isSweep; 6 is outline
// alone and 9 is sweep alone.
bool isOutline(uint8_t workMode) {
    return workMode == 6 || workMode == 12;
}

bool isSweep(uint8_t workMode) {
    return workMode == 9 || workMode == 12;
}

QStringList directionTexts() {
    QStringList items;
    for (int entry = 0; entry < 4; ++entry)
        items << interfaceText(4, entry);
    return items;
}

// The fields the sheet commits and reverts; the halftone ones only for Whole settings.
void copyPenFields(const EngraveParamRecord& from, EngraveParamRecord& to, PenSheetUse use) {
    to.useCount = from.useCount;
    to.sweepIncline = from.sweepIncline;
    to.sweepDirection = from.sweepDirection;
    to.scanPrecision = from.scanPrecision;
    to.outlineSpeed = from.outlineSpeed;
    to.sweepSpeed = from.sweepSpeed;
    to.workMode = from.workMode;
    to.maxDepth = from.maxDepth;
    to.minDepth = from.minDepth;
    to.compensation = from.compensation;
    to.dotting = from.dotting;
    to.dotTime = from.dotTime;
    to.dotRange = from.dotRange;
    // For ImportSettings the target's four halftone fields stay as they were, on commit and on
    // revert alike.
    if (use == PenSheetUse::WholeSettings) {
        to.halftone = from.halftone;
        to.halftoneSpacing = from.halftoneSpacing;
        to.halftoneShape = from.halftoneShape;
        to.halftoneSize = from.halftoneSize;
    }
}

// Compares bytes, not values, so a float that goes from 0.0 to -0.0 counts as a change.
bool sameRecord(const EngraveParamRecord& a, const EngraveParamRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Passing both end iterators makes lists of different length unequal instead of reading past the
// shorter one. The order of entries matters too.
bool samePens(const std::vector<PenListEntry>& a, const std::vector<PenListEntry>& b) {
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(), [](const PenListEntry& x, const PenListEntry& y) {
            return x.colour == y.colour && x.pen == y.pen && x.order == y.order && x.name == y.name;
        });
}

// The upper bound matters as well as the lower one, because converting a double beyond the float
// range is undefined. So -5 becomes 0 and 1e300 becomes the largest float.
float notNegative(double value) {
    return float(std::clamp(value, 0.0, double(std::numeric_limits<float>::max())));
}

// A number stored as typed into a float field, saturated to the float range.
float asFloat(double value) {
    const double limit = double(std::numeric_limits<float>::max());
    return float(std::clamp(value, -limit, limit));
}

} // namespace

QString penComboText(const PenListEntry& entry) {
    return QString::number(entry.pen) + interfaceText(5, 5) + QLatin1Char('(') + nameOf(entry) +
           QLatin1Char(')');
}

// ---- Page 1 ----

void PltPage1::create(const std::vector<PenListEntry>& viewPens) {
    m_pens = viewPens;
    selectRow(m_pens.empty() ? -1 : 0);
}

void PltPage1::selectRow(int row) {
    // A row out of range becomes -1, so the other methods may index m_pens after testing nothing
    // more than m_row >= 0.
    m_row = row >= 0 && row < int(m_pens.size()) ? row : -1;
    if (m_row < 0) {
        m_nameText.clear();
        m_orderText.clear();
        return;
    }
    m_nameText = nameOf(m_pens[std::size_t(m_row)]);
    m_orderText = QString::number(m_pens[std::size_t(m_row)].order);
}

uint32_t PltPage1::selectedColour() const {
    return m_row >= 0 ? m_pens[std::size_t(m_row)].colour : 0;
}

void PltPage1::chooseColour(uint32_t colour) {
    // The top byte is dropped so that three colour bytes are stored. samePens compares the whole
    // number, so a stray top byte would count as a changed colour.
    if (m_row >= 0)
        m_pens[std::size_t(m_row)].colour = colour & 0xFFFFFF;
}

void PltPage1::editName(const QString& text) {
    if (m_row < 0)
        return;
    // Cut before encoding, so the shown text and the stored bytes agree. The limit counts bytes,
    // not characters: five two-byte Chinese characters already fill the 10.
    m_nameText = cutToCodePageBytes(text, penNameMaxBytes);
    m_pens[std::size_t(m_row)].name = toGbk(m_nameText).toStdString();
}

void PltPage1::editOrder(const QString& text) {
    // The edit keeps what was typed even when the number is refused below. With 5 pens, typing 1
    // and then 2 stores 1, then refuses 12; the edit shows 12 until the row is selected again.
    m_orderText = text;
    if (m_row < 0)
        return;
    const int order = leadingInteger(text);
    if (order <= int(m_pens.size()))
        m_pens[std::size_t(m_row)].order = order;
}

void PltPage1::leave(std::vector<PenListEntry>& viewPens) const {
    viewPens = m_pens;
}

SheetPageView PltPage1::view() const {
    SheetPageView view;
    // The headings take texts 1 to 4; text 4 serves again as the label of the order edit.
    for (int i = 0; i < 4; ++i)
        view[headingIds[i]].text = interfaceText(5, 1 + i);
    view[colourButtonId].text = interfaceText(5, 6);
    view[nameLabelId].text = interfaceText(5, 7);
    view[orderLabelId].text = interfaceText(5, 4);
    std::vector<SheetListRow>& rows = view.lists[listId];
    for (const PenListEntry& entry : m_pens) {
        rows.push_back({QStringLiteral(" %1 ").arg(entry.pen), nameOf(entry), rgbText(entry.colour),
                        QStringLiteral(" %1 ").arg(entry.order)});
    }
    view[listId].current = m_row;
    if (m_row >= 0) {
        const PenListEntry& entry = m_pens[std::size_t(m_row)];
        view[penLabelId].text =
            QStringLiteral("%1").arg(entry.pen, 2) + interfaceText(5, 5) + QStringLiteral("->");
        view.sampleColour = entry.colour;
    } else {
        view[penLabelId].text.clear();
    }
    view[nameEditId].text = m_nameText;
    view[orderEditId].text = m_orderText;
    return view;
}

// ---- Pages 2 and 3 ----

void PltPenPage::show() {
    m_penIndex = m_pens.empty() ? -1 : 0;
    // True says that the page has just come up, where choosePen passes false. PltPage2 ignores the
    // difference; PltPage3 uses it for pens without output.
    load(true);
}

void PltPenPage::choosePen(int index) {
    // An index outside the list, such as -1 for no choice, leaves the present pen chosen.
    if (index < 0 || index >= int(m_pens.size()))
        return;
    m_penIndex = index;
    load(false);
}

// The combo index is a position in the list, not a record number: with pens 4 and 7 listed, index
// 1 leads to record 7. The pointer goes straight into the shared working table, so a write through
// it is seen by the other page as well. The setters do nothing when it is null.
EngraveParamRecord* PltPenPage::record() const {
    if (m_penIndex < 0)
        return nullptr;
    const int pen = m_pens[std::size_t(m_penIndex)].pen;
    if (pen < 0 || pen >= engraveParamCount)
        return nullptr;
    return &m_working[std::size_t(pen)];
}

// The segment selects the page's own texts, 6 for page 2 and 7 for page 3. With no pen chosen the
// combo's current entry is -1 and the sample colour is not set.
void PltPenPage::addPenCombo(SheetPageView& view, int segment) const {
    view[penGroupId].text = interfaceText(segment, 1);
    QStringList items;
    for (const PenListEntry& entry : m_pens)
        items << penComboText(entry);
    SheetControl& combo = view[penComboId];
    combo.items = items;
    combo.current = m_penIndex;
    if (m_penIndex >= 0)
        view.sampleColour = m_pens[std::size_t(m_penIndex)].colour;
}

// ---- Page 2 ----

void PltPage2::load(bool) {
    // Cleared before the record is looked up, so that without one view() finds no texts and shows
    // empty edits.
    m_texts.clear();
    const EngraveParamRecord* r = record();
    if (!r) {
        m_noOutput = m_outline = m_sweep = false;
        return;
    }
    m_noOutput = r->workMode == 0;
    m_outline = isOutline(r->workMode);
    m_sweep = isSweep(r->workMode);
    m_texts[precisionEditId] = QString::number(r->scanPrecision);
    m_texts[dotTimeEditId] = fixed3(r->dotTime);
    m_texts[dotRangeEditId] = fixed3(r->dotRange);
    m_texts[outlineSpeedEditId] = fixed3(r->outlineSpeed);
    m_texts[sweepSpeedEditId] = fixed3(r->sweepSpeed);
    m_texts[halftoneSizeEditId] = fixed3(r->halftoneSize);
    m_texts[halftoneSpacingEditId] = fixed3(r->halftoneSpacing);
}

// Ticking sets the mode to 0 but leaves m_outline and m_sweep alone, so unticking can rebuild the
// mode: 12 goes to 0 and back to 12. For a record loaded with mode 0 both flags are false, so
// unticking leaves the mode at 0 and merely enables the other boxes.
void PltPage2::setNoOutput(bool checked) {
    EngraveParamRecord* r = record();
    if (!r)
        return;
    m_noOutput = checked;
    if (checked)
        r->workMode = 0;
    else if (m_outline && m_sweep)
        r->workMode = 12;
    else if (m_outline)
        r->workMode = 6;
    else if (m_sweep)
        r->workMode = 9;
}

// Combines the new tick with the sweep flag: with sweep ticked, ticking gives 12 and unticking 9.
// Unticking the last method stores 0 without setting m_noOutput, so the boxes stay enabled until
// the next load(), which reads mode 0 as no output.
void PltPage2::setOutline(bool checked) {
    EngraveParamRecord* r = record();
    if (!r)
        return;
    m_outline = checked;
    if (checked)
        r->workMode = m_sweep ? 12 : 6;
    else
        r->workMode = m_sweep ? 9 : 0;
}

// The counterpart of setOutline: from outline alone (6), ticking gives 12 and unticking returns to
// 6.
void PltPage2::setSweep(bool checked) {
    EngraveParamRecord* r = record();
    if (!r)
        return;
    m_sweep = checked;
    if (checked)
        r->workMode = m_outline ? 12 : 9;
    else
        r->workMode = m_outline ? 6 : 0;
}

void PltPage2::setDotting(bool checked) {
    if (EngraveParamRecord* r = record())
        r->dotting = checked ? 1 : 0;
}

void PltPage2::setHalftone(bool checked) {
    if (EngraveParamRecord* r = record())
        r->halftone = checked ? 1 : 0;
}

// The bounds match the four entries of directionTexts(). They are tested before the narrowing,
// since -1 would otherwise be stored as 255.
void PltPage2::chooseDirection(int index) {
    if (EngraveParamRecord* r = record(); r && index >= 0 && index <= 3)
        r->sweepDirection = uint8_t(index);
}

void PltPage2::chooseHalftoneShape(int index) {
    if (EngraveParamRecord* r = record(); r && index >= 0 && index <= 2)
        r->halftoneShape = index;
}

void PltPage2::editText(int controlId, const QString& text) {
    EngraveParamRecord* r = record();
    if (!r)
        return;
    // Keeps the text as typed while the record gets the limited value, so the operator's typing is
    // not rewritten. A precision of 2500 stays in the edit, 2000 is stored, and the next load()
    // shows 2000.
    m_texts[controlId] = text;
    const double number = leadingNumber(text);
    switch (controlId) {
    case precisionEditId:
        // Clamped as an int before narrowing, because a number such as 40000 does not fit int16_t.
        r->scanPrecision = int16_t(std::clamp(leadingInteger(text), 0, 2000));
        break;
    case outlineSpeedEditId:
        r->outlineSpeed = notNegative(number);
        break;
    case sweepSpeedEditId:
        r->sweepSpeed = notNegative(number);
        break;
    case dotTimeEditId:
        r->dotTime = asFloat(number);
        break;
    case dotRangeEditId:
        r->dotRange = asFloat(number);
        break;
    case halftoneSizeEditId:
        r->halftoneSize = clampNumber(number, 0.0, 50.0);
        break;
    case halftoneSpacingEditId:
        r->halftoneSpacing = clampNumber(number, 0.0, 50.0);
        break;
    default:
        // The text was entered before the id was checked, so an id that is not an edit of this
        // page is taken out again.
        m_texts.erase(controlId);
        break;
    }
}

SheetPageView PltPage2::view() const {
    SheetPageView view;
    addPenCombo(view, 6);
    // Pairs of control id and text number. Five of the ids are the page's check boxes (1126, 1160,
    // 1161, 1162 and 1302), whose tick and enabled state are filled in further down on the same
    // controls.
    static constexpr std::pair<int, int> labels[] = {
        {1187, 2},  {1188, 3},  {1189, 4},  {1160, 5},  {1161, 6},  {1162, 7},  {1190, 8},
        {1126, 9},  {1191, 10}, {1132, 11}, {1192, 12}, {1133, 13}, {1134, 14}, {1193, 15},
        {1194, 15}, {1301, 16}, {1302, 17}, {1303, 18}, {1304, 19}};
    for (const auto& [id, entry] : labels)
        view[id].text = interfaceText(6, entry);
    view[precisionLimitId].text = QStringLiteral("0–2000");
    view[outlineSpeedLimitId].text = QStringLiteral("≥ 0");
    view[sweepSpeedLimitId].text = QStringLiteral("≥ 0");
    view[halftoneSizeLimitId].text = QStringLiteral("0–50");
    view[halftoneSpacingLimitId].text = QStringLiteral("0–50");
    view[directionComboId].items = directionTexts();
    view[halftoneShapeComboId].items =
        QStringList{interfaceText(6, 20), interfaceText(6, 21), interfaceText(6, 22)};
    for (const int id : {precisionEditId, dotTimeEditId, dotRangeEditId, outlineSpeedEditId,
                         sweepSpeedEditId, halftoneSizeEditId, halftoneSpacingEditId}) {
        const auto it = m_texts.find(id);
        view[id].text = it == m_texts.end() ? QString() : it->second;
    }

    const EngraveParamRecord* r = record();
    const bool any = r != nullptr;
    const bool dotting = any && r->dotting != 0;
    const bool halftone = any && r->halftone != 0;
    // Enabling narrows step by step: any needs a record, active also needs no output unticked, and
    // outline and sweep each need their own tick as well. Ticking no output over mode 12 therefore
    // leaves both method boxes ticked but disabled.
    const bool active = any && !m_noOutput;
    const bool outline = active && m_outline;
    const bool sweep = active && m_sweep;
    // Records opened by Import settings keep their halftone fields whatever is typed here.
    const bool halftoneUsed = sweep && m_use == PenSheetUse::WholeSettings;
    view[noOutputCheckId].checked = m_noOutput;
    view[noOutputCheckId].enabled = any;
    view[outlineCheckId].checked = m_outline;
    view[outlineCheckId].enabled = active;
    view[sweepCheckId].checked = m_sweep;
    view[sweepCheckId].enabled = active;
    view[precisionEditId].enabled = active;
    view[outlineSpeedEditId].enabled = outline;
    view[dottingCheckId].checked = dotting;
    view[dottingCheckId].enabled = outline;
    view[dotTimeEditId].enabled = dotting;
    view[dotRangeEditId].enabled = dotting;
    // Without a record r is null, so any is tested first and the combo shows no choice.
    view[directionComboId].current = any ? int(r->sweepDirection) : -1;
    view[directionComboId].enabled = sweep;
    view[sweepSpeedEditId].enabled = sweep;
    view[halftoneCheckId].checked = halftone;
    view[halftoneCheckId].enabled = halftoneUsed;
    view[halftoneShapeComboId].current = any ? int(r->halftoneShape) : -1;
    view[halftoneShapeComboId].enabled = halftoneUsed && halftone;
    view[halftoneSizeEditId].enabled = halftoneUsed && halftone;
    view[halftoneSpacingEditId].enabled = halftoneUsed && halftone;
    return view;
}

// ---- Page 3 ----

void PltPage3::load(bool pageShown) {
    m_texts.clear();
    const EngraveParamRecord* r = record();
    if (!r)
        return;
    // Default depth has no field of its own; it is read from both depths being 0. One depth above
    // 0 is enough to untick it.
    m_defaultDepth = r->maxDepth == 0 && r->minDepth == 0;
    m_texts[compensationEditId] = fixed3(r->compensation);
    // Depths are stored in hundredths, so 1250 is shown as 12.50.
    m_texts[minDepthEditId] = m_defaultDepth ? QStringLiteral("0.00") : fixed2(r->minDepth / 100.0);
    m_texts[maxDepthEditId] = m_defaultDepth ? QStringLiteral("0.00") : fixed2(r->maxDepth / 100.0);
    // For a pen that does not sweep the edit shows 0, while the record keeps its incline for when
    // sweep is ticked again.
    m_texts[inclineEditId] = isSweep(r->workMode) ? fixed3(r->sweepIncline) : QStringLiteral("0");
    // A pen without output shows zeros when the page comes up; they are shown, never stored.
    if (r->workMode == 0 && pageShown) {
        m_texts[minDepthEditId] = QStringLiteral("0.00");
        m_texts[maxDepthEditId] = QStringLiteral("0.00");
    }
}

void PltPage3::setDefaultDepth(bool checked) {
    EngraveParamRecord* r = record();
    if (!r)
        return;
    // The flag has to be kept apart from the record: after unticking, both depths are still 0, and
    // the flag alone keeps the edits enabled. A load() before a depth is typed ticks the box
    // again.
    m_defaultDepth = checked;
    // Either way the depths start again from 0: checked they stay there, unchecked the
    // operator types new ones.
    r->maxDepth = 0;
    r->minDepth = 0;
    m_texts[minDepthEditId] = QStringLiteral("0.00");
    m_texts[maxDepthEditId] = QStringLiteral("0.00");
}

void PltPage3::editText(int controlId, const QString& text) {
    EngraveParamRecord* r = record();
    if (!r)
        return;
    m_texts[controlId] = text;
    switch (controlId) {
    case minDepthEditId:
        r->minDepth = depthHundredths(text);
        break;
    case maxDepthEditId:
        r->maxDepth = depthHundredths(text);
        break;
    case inclineEditId:
        r->sweepIncline = float(clampNumber(leadingNumber(text), 0.0, 4.0));
        break;
    case compensationEditId:
        break; // stored when the edit loses the focus
    default:
        m_texts.erase(controlId);
        break;
    }
}

void PltPage3::finishCompensation() {
    EngraveParamRecord* r = record();
    if (!r)
        return;
    const auto it = m_texts.find(compensationEditId);
    if (it == m_texts.end())
        return;
    // Both the limiting and the rewriting of the text wait until typing is over; done at each
    // keystroke, they would replace a half-typed "-0." under the operator's hands. A typed 0.9 is
    // stored as 0.6 and the edit then shows the stored value.
    r->compensation = float(clampNumber(leadingNumber(it->second), -0.6, 0.6));
    it->second = fixed3(r->compensation);
}

SheetPageView PltPage3::view() const {
    SheetPageView view;
    addPenCombo(view, 7);
    static constexpr std::pair<int, int> labels[] = {
        {1187, 2}, {1139, 4}, {1160, 5}, {1161, 6}, {1162, 7}};
    for (const auto& [id, entry] : labels)
        view[id].text = interfaceText(7, entry);
    for (const int id : {minDepthUnitId, maxDepthUnitId, inclineUnitId, compensationUnitId})
        view[id].text = interfaceText(7, 3);
    view[compensationLimitId].text = QStringLiteral("−0.6–0.6");
    view[minDepthLimitId].text = QStringLiteral("0–100");
    view[maxDepthLimitId].text = QStringLiteral("0–100");
    view[inclineLimitId].text = QStringLiteral("0–4");
    for (const int id : {compensationEditId, minDepthEditId, maxDepthEditId, inclineEditId}) {
        const auto it = m_texts.find(id);
        view[id].text = it == m_texts.end() ? QString() : it->second;
    }
    const EngraveParamRecord* r = record();
    // Taken from the shared record, so a pen whose methods were both unticked on page 2 has its
    // depths and incline disabled here too. Compensation needs no more than a record.
    const bool active = r && r->workMode != 0;
    view[compensationEditId].enabled = r != nullptr;
    view[defaultDepthCheckId].checked = m_defaultDepth;
    view[defaultDepthCheckId].enabled = active;
    view[minDepthEditId].enabled = active && !m_defaultDepth;
    view[maxDepthEditId].enabled = active && !m_defaultDepth;
    view[inclineEditId].enabled = active && isSweep(r->workMode);
    return view;
}

// ---- The sheet ----

PenSheet::PenSheet(std::vector<PenListEntry>& viewPens, EngraveParamTable& working,
                   EngraveParamTable& document, PenSheetUse use)
    : page2(working, use)
    , page3(working)
    , m_viewPens(viewPens)
    , m_working(working)
    , m_document(document)
    , m_use(use) {}

void PenSheet::open() {
    m_savedPens = m_viewPens;
}

bool PenSheet::confirm() {
    // Compares against the list saved by open(). Edits made on page 1 count here once leave() has
    // written them to the view's list.
    bool changed = !samePens(m_savedPens, m_viewPens);
    for (const PenListEntry& entry : m_viewPens) {
        // Pen numbers index both tables, and a negative one would turn into a huge index when
        // cast. Such an entry stays in the pen list but has no record to commit.
        if (entry.pen < 0 || entry.pen >= engraveParamCount)
            continue;
        EngraveParamRecord& work = m_working[std::size_t(entry.pen)];
        // The pages keep these in range already; records from elsewhere are limited here.
        work.maxDepth = std::clamp<int16_t>(work.maxDepth, 0, 10000);
        work.minDepth = std::clamp<int16_t>(work.minDepth, 0, 10000);
        work.compensation = std::clamp(work.compensation, -0.6f, 0.6f);
        EngraveParamRecord& target = m_document[std::size_t(entry.pen)];
        // Copied before the overwrite, so what counts is the effect on the document: a value
        // changed and then typed back leaves the document unmodified.
        const EngraveParamRecord before = target;
        copyPenFields(work, target, m_use);
        // The copy above stands outside this condition, so the remaining pens are still committed
        // once changed is true; just the comparison is skipped.
        changed = changed || !sameRecord(before, target);
    }
    return changed;
}

void PenSheet::cancel() {
    for (const PenListEntry& entry : m_viewPens) {
        if (entry.pen < 0 || entry.pen >= engraveParamCount)
            continue;
        // The document's records serve as the undo copy, since the pages write to the working
        // table and not to them. Source and target are swapped compared with confirm(), with the
        // same fields for the same use.
        copyPenFields(m_document[std::size_t(entry.pen)], m_working[std::size_t(entry.pen)], m_use);
    }
    // Undoes the names, colours and orders that page 1 may already have handed over through
    // leave().
    m_viewPens = m_savedPens;
}

} // namespace brenvox
