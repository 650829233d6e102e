// The group settings sheet's pages and its commit and revert.
#include "GroupSheet.h"

#include "texts/TextTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace brenvox {

namespace {

// Gathers the blocks of a picture into groups and edits one parameter record per group, on working
// copies until OK or Cancel. createPage1 fills the working list and the block boxes, page 1 then
// changes the list, and leavePage1 turns it into use counts. Those counts decide which groups
// showPage2 and showPage3 offer and which records confirm copies whole, so leavePage1 has to run
// before them. The input methods write straight into the chosen working record and keep the shown
// text or index beside it; the view methods build the controls from that state alone.
QStringList directionTexts() {
    QStringList items;
    for (int entry = 0; entry < 4; ++entry)
        items << interfaceText(4, entry);
    return items;
}

// Fractions are cut off, not rounded: 101.6 and 50.9 give "101,50". The clamp comes before the
// cast because converting a double outside the int range is undefined.
QString pair(double a, double b) {
    auto whole = [](double v) {
        return QString::number(
            int(std::clamp(std::trunc(v), double(std::numeric_limits<int>::min()),
                           double(std::numeric_limits<int>::max()))));
    };
    return whole(a) + QLatin1Char(',') + whole(b);
}

} // namespace

// The two tables and the view's group list are held by reference and must outlive the sheet;
// blocks, picture facts and filter are its own. The working list stays empty until createPage1
// copies the view's list, so confirm before that would commit an empty list.
GroupSheet::GroupSheet(EngraveParamTable& working, EngraveParamTable& document,
                       GroupList& viewGroups, SheetBlocks blocks, const PictureFacts& picture,
                       std::vector<int32_t> filter)
    : m_working(working)
    , m_document(document)
    , m_viewGroups(viewGroups)
    , m_blocks(std::move(blocks))
    , m_picture(picture)
    , m_filter(std::move(filter)) {}

// The use count is copied for each group, but the other parameters only for a group still in use.
// A group that lost its last block thus keeps its former parameters in the document with a count
// of 0. Record 0 and the records above 255 are left alone.
bool GroupSheet::confirm() {
    // Compared before the assignment below overwrites the view's list. The comparison includes
    // order, so a block that was given its old group again, and so moved to the end of the list,
    // can count as a change.
    bool changed = m_viewGroups != m_list;
    for (int g = 1; g <= maxGroupNumber; ++g) {
        const EngraveParamRecord& work = m_working[std::size_t(g)];
        EngraveParamRecord& target = m_document[std::size_t(g)];
        const EngraveParamRecord before = target;
        target.useCount = work.useCount;
        if (work.useCount != 0)
            target = work;
        changed = changed || std::memcmp(&before, &target, sizeof target) != 0;
    }
    m_viewGroups = m_list;
    return changed;
}

// Restoring whole records also brings back the use counts that leavePage1 rewrote, so they agree
// with the document again, just as the list agrees with the view.
void GroupSheet::cancel() {
    for (int g = 1; g <= maxGroupNumber; ++g)
        m_working[std::size_t(g)] = m_document[std::size_t(g)];
    m_list = m_viewGroups;
}

// ---- Page 1 ----

void GroupSheet::createPage1() {
    // Runs once before page 1 is used: it discards the working list, while showPage1 keeps it.
    m_block = 0;
    m_list = m_viewGroups;
    // A missing resolution becomes 1 so that the divisions below stay defined. Pixels turn into
    // millimetres as pixel * 1000 / pixels per metre: 3937 pixels at 39370 per metre are 100 mm.
    const double xppm = m_picture.xPelsPerMeter > 0 ? m_picture.xPelsPerMeter : 1;
    const double yppm = m_picture.yPelsPerMeter > 0 ? m_picture.yPelsPerMeter : 1;
    m_blockMm.clear();
    for (const DRect& r : m_blocks.rectangles) {
        m_blockMm.push_back({r.left * 1000.0 / xppm, r.top * 1000.0 / yppm, r.right * 1000.0 / xppm,
                             r.bottom * 1000.0 / yppm});
    }
    // Line areas share one point array, so `start` walks along it by each area's count. A negative
    // count is taken as 0, and the loop also stops at the end of the array when the counts promise
    // more points than there are.
    std::size_t start = 0;
    for (const int32_t count : m_blocks.lineCounts) {
        const std::size_t n = std::size_t(std::max(count, 0));
        std::array<double, 4> box{0, 0, 0, 0};
        bool first = true;
        for (std::size_t i = start; i < start + n && i < m_blocks.linePoints.size(); ++i) {
            const DPoint& p = m_blocks.linePoints[i];
            // The first point seeds the box. Starting from the zeros instead would stretch each
            // area to the picture's top-left corner.
            if (first) {
                box = {p.x, p.y, p.x, p.y};
                first = false;
            }
            box = {std::min(box[0], p.x), std::min(box[1], p.y), std::max(box[2], p.x),
                   std::max(box[3], p.y)};
        }
        start += n;
        // An area without points still adds a box of zeros, because entry i must belong to block i
        // + 1.
        m_blockMm.push_back({box[0] * 1000.0 / xppm, box[1] * 1000.0 / yppm, box[2] * 1000.0 / xppm,
                             box[3] * 1000.0 / yppm});
    }

    const int blocks = m_blocks.count();
    m_blockItems.clear();
    // With a filter the combo position no longer equals the block number: filter 3, 7 gives the
    // entries 0, 3, 7, and position 2 means block 7. That is why chooseBlock reads the number from
    // the entry's text.
    if (!m_filter.empty()) {
        m_blockItems << QStringLiteral("0");
        for (const int32_t block : m_filter)
            m_blockItems << QString::number(block);
    } else if (blocks > 0) {
        for (int b = 0; b <= blocks; ++b)
            m_blockItems << QString::number(b);
    }
    // The list reaches at least the number of blocks, so each block can have a group of its own up
    // to the table's limit. Three blocks with group 5 already in use offer 0 to 5.
    int highest = 0;
    for (const auto& entry : m_list)
        highest = std::max(highest, entry.second);
    // Groups beyond the table have no record to hold their parameters: none is offered.
    const int groups = std::min(std::max(highest, blocks), maxGroupNumber);
    m_groupItems.clear();
    if (groups > 0) {
        for (int g = 0; g <= groups; ++g)
            m_groupItems << QString::number(g);
    }
}

// Only the selection is cleared; the working list survives, so coming back to page 1 keeps the
// allocation made so far.
void GroupSheet::showPage1() {
    m_block = 0;
    m_blockCurrent = -1;
    m_groupCurrent = -1;
}

// Returns the first match, or 0 for a block in no group. chooseGroup keeps a block to one entry,
// but a list taken from the view is not checked for duplicates.
int GroupSheet::groupOf(int block) const {
    for (const auto& [b, g] : m_list) {
        if (b == block)
            return g;
    }
    return 0;
}

void GroupSheet::chooseBlock(int index) {
    if (index < 0 || index >= m_blockItems.size())
        return;
    m_blockCurrent = index;
    const int block = m_blockItems[index].toInt();
    // Entry 0 stands for the whole picture, and a filtered number beyond the picture's blocks is
    // treated the same way. Keeping m_block within 0 to count() is what lets page1View index
    // m_blockMm without a check.
    if (index == 0 || block < 1 || block > m_blocks.count()) {
        m_block = 0;
        m_groupCurrent = m_groupItems.isEmpty() ? -1 : 0;
        return;
    }
    m_block = block;
    const int group = groupOf(block);
    // A stored group that the combo does not offer, such as 300 when it ends at 255, is shown as
    // 0; its list entry is not changed.
    m_groupCurrent = group >= 0 && group < m_groupItems.size() ? group : 0;
    if (m_groupItems.isEmpty())
        m_groupCurrent = -1;
}

// Here the position is the group number, since the group entries run from 0 without gaps.
void GroupSheet::chooseGroup(int index) {
    if (index < 0 || index >= m_groupItems.size())
        return;
    m_groupCurrent = index;
    // Entry 0 moves the combo only: a block that already has a group keeps its list entry.
    if (m_block == 0 || index == 0)
        return;
    // Old entries go first, so the block ends up with exactly one; otherwise leavePage1 would
    // count it twice.
    std::erase_if(m_list, [this](const auto& entry) { return entry.first == m_block; });
    m_list.emplace_back(m_block, index);
}

// Counts start from zero, so calling this repeatedly gives the same result. List entries with a
// group outside 1 to 255 have no record here and are skipped. For the list (1, 2), (2, 2), (3, 5),
// group 2 gets 2 and group 5 gets 1.
void GroupSheet::leavePage1() {
    for (int g = 1; g <= maxGroupNumber; ++g)
        m_working[std::size_t(g)].useCount = 0;
    for (const auto& entry : m_list) {
        if (entry.second >= 1 && entry.second <= maxGroupNumber)
            ++m_working[std::size_t(entry.second)].useCount;
    }
}

SheetPageView GroupSheet::page1View() const {
    SheetPageView view;
    static constexpr std::pair<int, int> labels[] = {{1186, 1}, {1187, 2}, {1188, 3}, {1189, 4},
                                                     {1160, 5}, {1161, 6}, {1162, 7}, {1190, 7}};
    for (const auto& [id, entry] : labels)
        view[id].text = interfaceText(11, entry);
    view[blockComboId].items = m_blockItems;
    view[blockComboId].current = m_blockCurrent;
    view[groupComboId].items = m_groupItems;
    view[groupComboId].current = m_groupCurrent;
    if (m_block > 0) {
        const std::array<double, 4>& mm = m_blockMm[std::size_t(m_block - 1)];
        view[leftTopEditId].text = pair(mm[0], mm[1]);
        view[rightBottomEditId].text = pair(mm[2], mm[3]);
    } else {
        view[leftTopEditId].text = QStringLiteral("0,0");
        // The product is formed in 64 bits because a width above about 2.1 million pixels times
        // 1000 would overflow an int. An unknown resolution gives 0 for the whole picture.
        const int w = m_picture.xPelsPerMeter > 0
                          ? int(int64_t(m_picture.width) * 1000 / m_picture.xPelsPerMeter)
                          : 0;
        const int h = m_picture.yPelsPerMeter > 0
                          ? int(int64_t(m_picture.height) * 1000 / m_picture.yPelsPerMeter)
                          : 0;
        view[rightBottomEditId].text = QString::number(w) + QLatin1Char(',') + QString::number(h);
    }
    return view;
}

// The longer side is 140 and the other follows in proportion, but never below 70. A picture of
// 4000 by 3000 gives 140 by 105; 4000 by 1000 would give 35 and gets 70, so its proportions are
// not kept.
std::array<int, 2> GroupSheet::thumbnailSize() const {
    const int64_t w = m_picture.width;
    const int64_t h = m_picture.height;
    if (w <= 0 || h <= 0)
        return {140, 140};
    if (w > h)
        return {140, int(std::max<int64_t>(h * 140 / w, 70))};
    return {int(std::max<int64_t>(w * 140 / h, 70)), 140};
}

bool GroupSheet::offersBlock(int block) const {
    return m_filter.empty() || std::find(m_filter.begin(), m_filter.end(), block) != m_filter.end();
}

std::vector<ThumbnailOutline> GroupSheet::thumbnailOutlines() const {
    std::vector<ThumbnailOutline> outlines;
    if (m_picture.width <= 0 || m_picture.height <= 0)
        return outlines;
    // Plain variables: not every compiler lets a lambda capture a structured binding yet.
    const auto size = thumbnailSize();
    const int tw = size[0];
    const int th = size[1];
    // Each axis has its own scale because of the 70 pixel minimum. With 4000 by 1000 pixels on 140
    // by 70, the point (2000, 500) lands on (70, 35).
    auto at = [&](double x, double y) {
        return std::array<int, 2>{int(std::trunc(tw * x / m_picture.width)),
                                  int(std::trunc(th * y / m_picture.height))};
    };
    int block = 1;
    for (const DRect& r : m_blocks.rectangles) {
        if (offersBlock(block)) {
            outlines.push_back({{at(r.left, r.top), at(r.right, r.top), at(r.right, r.bottom),
                                 at(r.left, r.bottom)},
                                block == m_block});
        }
        // Counts blocks the filter hides as well, since the filter and m_block use picture-wide
        // numbers and the line areas continue the same count.
        ++block;
    }
    std::size_t start = 0;
    for (const int32_t count : m_blocks.lineCounts) {
        const std::size_t n = std::size_t(std::max(count, 0));
        if (offersBlock(block)) {
            ThumbnailOutline outline{{}, block == m_block};
            for (std::size_t i = start; i < start + n && i < m_blocks.linePoints.size(); ++i)
                outline.points.push_back(at(m_blocks.linePoints[i].x, m_blocks.linePoints[i].y));
            outlines.push_back(std::move(outline));
        }
        // Advances past a hidden area's points too, or the next outline would begin with them.
        start += n;
        ++block;
    }
    return outlines;
}

// ---- Pages 2 and 3 ----

std::vector<int> GroupSheet::groupsInUse() const {
    // Reads the working use counts, so it reflects the list as of the last leavePage1. With a
    // filter, a group also needs at least one filtered block among its members. The result is in
    // ascending order.
    std::vector<int> groups;
    for (int g = 1; g <= maxGroupNumber; ++g) {
        if (m_working[std::size_t(g)].useCount == 0)
            continue;
        if (!m_filter.empty()) {
            const bool holdsFiltered =
                std::any_of(m_list.begin(), m_list.end(),
                            [&](const auto& e) { return e.second == g && offersBlock(e.first); });
            if (!holdsFiltered)
                continue;
        }
        groups.push_back(g);
    }
    return groups;
}

// Null means no group is chosen, and the page 2 input methods then do nothing. The pointer leads
// into the working table, so writes through it reach the document only with confirm.
EngraveParamRecord* GroupSheet::page2Record() const {
    return m_group2 > 0 ? &m_working[std::size_t(m_group2)] : nullptr;
}

EngraveParamRecord* GroupSheet::page3Record() const {
    return m_group3 > 0 ? &m_working[std::size_t(m_group3)] : nullptr;
}

// Sets display defaults without touching a record. It must run on each entry to the page, because
// m_offered is shared with page 3 and the allocation may have changed.
void GroupSheet::showPage2() {
    m_offered = groupsInUse();
    m_group2 = 0;
    m_radio2 = 0;
    m_intaglio2 = -1;
    m_relief2 = -1;
    m_precision2 = QStringLiteral("96");
}

void GroupSheet::choosePage2Group(int index) {
    // The upper limit is inclusive because entry 0 is the text item ahead of the groups. With
    // groups 2 and 5 offered, index 2 picks group 5.
    if (index < 0 || index > int(m_offered.size()))
        return;
    m_group2 = index == 0 ? 0 : m_offered[std::size_t(index - 1)];
    const EngraveParamRecord* r = page2Record();
    if (!r)
        return;
    m_precision2 = QString::number(r->scanPrecision);
    // Both direction combos fall back to entry 1; only the one belonging to the record's mode
    // takes the stored direction, held to the last of the four entries. The record itself is not
    // altered.
    m_intaglio2 = 1;
    m_relief2 = 1;
    switch (r->workMode) {
    case 1:
        m_radio2 = outlineRadioId;
        break;
    case 3:
        m_radio2 = originalRadioId;
        break;
    case 5:
        m_radio2 = intaglioRadioId;
        m_intaglio2 = std::min<int>(r->sweepDirection, 3);
        break;
    case 4:
        m_radio2 = reliefRadioId;
        m_relief2 = std::min<int>(r->sweepDirection, 3);
        break;
    default:
        break; // the radio stays as it was
    }
}

void GroupSheet::choosePage2Mode(int radioId) {
    EngraveParamRecord* r = page2Record();
    if (!r)
        return;
    m_radio2 = radioId;
    // Choosing a mode resets the direction: intaglio and relief also store 1, even when that mode
    // was already set. Outline and original leave the stored direction as it is.
    m_intaglio2 = 1;
    m_relief2 = 1;
    switch (radioId) {
    case outlineRadioId:
        r->workMode = 1;
        break;
    case originalRadioId:
        r->workMode = 3;
        break;
    case intaglioRadioId:
        r->workMode = 5;
        r->sweepDirection = 1;
        break;
    case reliefRadioId:
        r->workMode = 4;
        r->sweepDirection = 1;
        break;
    default:
        m_radio2 = 0;
        break;
    }
}

// Both combos write the same byte of the record, so the last one used wins. The mode is not
// checked here; page2View enables just the combo of the chosen mode.
void GroupSheet::choosePage2Direction(int comboId, int index) {
    EngraveParamRecord* r = page2Record();
    if (!r || index < 0 || index > 3)
        return;
    if (comboId == intaglioComboId)
        m_intaglio2 = index;
    else if (comboId == reliefComboId)
        m_relief2 = index;
    else
        return;
    r->sweepDirection = uint8_t(index);
}

// The text stays as typed while the record takes the limited number, so a parsed 5000 remains on
// screen but is stored as 2000. The limits also keep the value within int16_t.
void GroupSheet::editPage2Precision(const QString& text) {
    EngraveParamRecord* r = page2Record();
    if (!r)
        return;
    m_precision2 = text;
    r->scanPrecision = int16_t(std::clamp(leadingInteger(text), 1, 2000));
}

SheetPageView GroupSheet::page2View() const {
    SheetPageView view;
    static constexpr std::pair<int, int> labels[] = {{1186, 1},
                                                     {1187, 2},
                                                     {1188, 3},
                                                     {1189, 4},
                                                     {outlineRadioId, 5},
                                                     {originalRadioId, 6},
                                                     {intaglioRadioId, 7},
                                                     {reliefRadioId, 8},
                                                     {1195, 9},
                                                     {1191, 9}};
    for (const auto& [id, entry] : labels)
        view[id].text = interfaceText(12, entry);
    QStringList items{interfaceText(12, 10)};
    for (const int g : m_offered)
        items << QString::number(g);
    view[pageGroupComboId].items = items;
    const auto at = std::find(m_offered.begin(), m_offered.end(), m_group2);
    // The + 1 mirrors choosePage2Group, which takes 1 off to skip the leading text item.
    view[pageGroupComboId].current = m_group2 == 0 ? 0 : int(at - m_offered.begin()) + 1;
    const bool chosen = m_group2 > 0;
    for (const int id : {outlineRadioId, originalRadioId, intaglioRadioId, reliefRadioId}) {
        view[id].checked = m_radio2 == id;
        view[id].enabled = chosen;
    }
    view[intaglioComboId].items = directionTexts();
    view[intaglioComboId].current = m_intaglio2;
    view[intaglioComboId].enabled = chosen && m_radio2 == intaglioRadioId;
    view[reliefComboId].items = directionTexts();
    view[reliefComboId].current = m_relief2;
    view[reliefComboId].enabled = chosen && m_radio2 == reliefRadioId;
    view[precisionEditId].text = m_precision2;
    view[precisionEditId].enabled = chosen;
    view[precisionLimitId].text = QStringLiteral("1–2000");
    return view;
}

void GroupSheet::showPage3() {
    m_offered = groupsInUse();
    m_group3 = 0;
    m_custom3 = false;
    m_top3 = false;
    m_incline3 = QStringLiteral("0.000");
    m_custom3Text = QStringLiteral("0.000");
    m_topDepth3 = QStringLiteral("0.00");
    m_depth3 = QStringLiteral("0.00");
}

// The choices are derived from the record: a speed of 0 means default speed, and both depths 0
// mean default depth. Depths are stored in hundredths, so a stored 150 is shown from 1.5.
void GroupSheet::choosePage3Group(int index) {
    if (index < 0 || index > int(m_offered.size()))
        return;
    m_group3 = index == 0 ? 0 : m_offered[std::size_t(index - 1)];
    const EngraveParamRecord* r = page3Record();
    if (!r)
        return;
    m_custom3 = r->customSpeed != 0.0f;
    m_custom3Text = m_custom3 ? fixed3(r->customSpeed) : QStringLiteral("0.000");
    m_top3 = r->minDepth != 0 || r->maxDepth != 0;
    m_topDepth3 = m_top3 ? fixed2(r->minDepth / 100.0) : QStringLiteral("0.00");
    m_depth3 = m_top3 ? fixed2(r->maxDepth / 100.0) : QStringLiteral("0.00");
    m_incline3 = fixed3(r->sweepIncline);
}

// Choosing custom only unlocks the edit; the record keeps its speed until a number is entered. If
// that is still 0, choosing the group again shows the default speed.
void GroupSheet::setCustomSpeed(bool custom) {
    EngraveParamRecord* r = page3Record();
    if (!r)
        return;
    m_custom3 = custom;
    // The default speed is a custom speed of 0; the choice itself is what the operator meant.
    if (!custom) {
        r->customSpeed = 0.0f;
        m_custom3Text = QStringLiteral("0.000");
    }
}

// As with the speed, turning this on writes nothing, while turning it off clears both depths
// together, since either one above 0 would bring the choice back in choosePage3Group.
void GroupSheet::setTopDepth(bool top) {
    EngraveParamRecord* r = page3Record();
    if (!r)
        return;
    m_top3 = top;
    if (!top) {
        r->minDepth = 0;
        r->maxDepth = 0;
        m_topDepth3 = QStringLiteral("0.00");
        m_depth3 = QStringLiteral("0.00");
    }
}

void GroupSheet::editPage3Text(int controlId, const QString& text) {
    EngraveParamRecord* r = page3Record();
    if (!r)
        return;
    switch (controlId) {
    case inclineEditId:
        m_incline3 = text;
        r->sweepIncline = float(clampNumber(leadingNumber(text), 0.0, 4.0));
        break;
    case customSpeedEditId:
        m_custom3Text = text;
        // The upper limit is the largest float, because narrowing a greater double would be
        // undefined.
        r->customSpeed =
            float(clampNumber(leadingNumber(text), 0.0, double(std::numeric_limits<float>::max())));
        break;
    case topDepthEditId:
        m_topDepth3 = text;
        r->minDepth = depthHundredths(text);
        break;
    case depthEditId:
        m_depth3 = text;
        r->maxDepth = depthHundredths(text);
        break;
    default:
        break;
    }
}

SheetPageView GroupSheet::page3View() const {
    SheetPageView view;
    static constexpr std::pair<int, int> labels[] = {{1186, 1}, {1187, 2}, {1188, 3}, {1189, 4},
                                                     {1160, 5}, {1161, 6}, {1162, 7}, {1190, 8},
                                                     {1195, 9}, {1191, 10}};
    for (const auto& [id, entry] : labels)
        view[id].text = interfaceText(13, entry);
    view[topDepthUnitId].text = interfaceText(13, 3);
    view[depthUnitId].text = interfaceText(13, 3);
    QStringList items{interfaceText(13, 11)};
    for (const int g : m_offered)
        items << QString::number(g);
    view[pageGroupComboId].items = items;
    const auto at = std::find(m_offered.begin(), m_offered.end(), m_group3);
    view[pageGroupComboId].current = m_group3 == 0 ? 0 : int(at - m_offered.begin()) + 1;
    const bool chosen = m_group3 > 0;
    for (const int id :
         {defaultSpeedRadioId, customSpeedRadioId, defaultDepthRadioId, topDepthRadioId})
        view[id].enabled = chosen;
    // Each radio pair shows one flag and its opposite, so exactly one of the two is checked, even
    // with no group chosen.
    view[defaultSpeedRadioId].checked = !m_custom3;
    view[customSpeedRadioId].checked = m_custom3;
    view[defaultDepthRadioId].checked = !m_top3;
    view[topDepthRadioId].checked = m_top3;
    view[inclineEditId].text = m_incline3;
    view[inclineEditId].enabled = chosen;
    view[customSpeedEditId].text = m_custom3Text;
    view[customSpeedEditId].enabled = chosen && m_custom3;
    view[topDepthEditId].text = m_topDepth3;
    view[topDepthEditId].enabled = chosen && m_top3;
    view[depthEditId].text = m_depth3;
    view[depthEditId].enabled = chosen && m_top3;
    view[inclineLimitId].text = QStringLiteral("0–4");
    view[customSpeedLimitId].text = QStringLiteral("≥ 0");
    view[topDepthLimitId].text = QStringLiteral("0–100");
    view[depthLimitId].text = QStringLiteral("0–100");
    return view;
}

} // namespace brenvox
