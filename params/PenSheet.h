// The pen settings sheet without its windows: colour list, work method, depth pages.
#pragma once

#include "EngraveParamTable.h"
#include "SheetPage.h"

#include "model/PenListEntry.h"

#include <vector>

namespace brenvox {

// Which command opened the pen sheet: Whole settings of a vector drawing, or Import settings
// of a bitmap drawing with imported plot layers (whose records keep their halftone fields).
enum class PenSheetUse { WholeSettings, ImportSettings };

// The most bytes of a colour name that a document file keeps.
inline constexpr int penNameMaxBytes = 10;

// Page 1, the colour list: colour, colour name and engraving order of each pen. It works on a
// copy of the view's pen list, taken when its window is made, and hands the copy back when the
// page is left.
class PltPage1 {
public:
    static constexpr int listId = 1117;
    static constexpr int sampleId = 1156;
    static constexpr int penLabelId = 1143;
    static constexpr int colourButtonId = 1119;
    static constexpr int nameEditId = 1120;
    static constexpr int orderEditId = 1144;
    static constexpr int headingIds[4] = {1180, 1181, 1182, 1183};
    static constexpr int nameLabelId = 1184;
    static constexpr int orderLabelId = 1185;

    // The page's window is made: the copy of the pen list, the first row selected.
    void create(const std::vector<PenListEntry>& viewPens);
    // The operator selects a row (-1: none). The edits show that pen's name and order.
    void selectRow(int row);
    // The colour the colour dialog starts from: the selected pen's.
    uint32_t selectedColour() const;
    // The colour dialog was confirmed with `colour`.
    void chooseColour(uint32_t colour);
    // The operator typed into the name edit. A name longer than a document keeps is cut, and the
    // edit shows the cut name.
    void editName(const QString& text);
    // The operator typed into the order edit: taken when it is not above the number of pens.
    void editOrder(const QString& text);
    // The page is left: the copy replaces the view's pen list.
    void leave(std::vector<PenListEntry>& viewPens) const;

    const std::vector<PenListEntry>& pens() const { return m_pens; }
    int selectedRow() const { return m_row; }
    SheetPageView view() const;

private:
    std::vector<PenListEntry> m_pens;
    int m_row = -1;
    QString m_nameText;
    QString m_orderText;
};

// What pages 2 and 3 share: the pen combo over the page's copy of the pen list and the view's
// working table, in which record n belongs to pen n.
class PltPenPage {
public:
    static constexpr int penGroupId = 1186;
    static constexpr int penComboId = 1036;
    static constexpr int sampleId = 1156;

    explicit PltPenPage(EngraveParamTable& working)
        : m_working(working) {}
    virtual ~PltPenPage() = default;

    // The page's window is made: the copy of the view's pen list.
    void create(const std::vector<PenListEntry>& viewPens) { m_pens = viewPens; }
    // The page is shown: the combo is rebuilt and its first pen shown.
    void show();
    // The operator chooses another pen in the combo.
    void choosePen(int index);

    int penIndex() const { return m_penIndex; }
    // The working record of the chosen pen, or null when there is none (no pens, or a pen number
    // the table has no record for).
    EngraveParamRecord* record() const;

protected:
    virtual void load(bool pageShown) = 0;
    void addPenCombo(SheetPageView& view, int segment) const;

    EngraveParamTable& m_working;
    std::vector<PenListEntry> m_pens;
    int m_penIndex = -1;
};

// Page 2: work method, scan precision, direction, dotting, speeds, halftone dots.
class PltPage2 : public PltPenPage {
public:
    static constexpr int precisionEditId = 1125;
    static constexpr int noOutputCheckId = 1160;
    static constexpr int outlineCheckId = 1161;
    static constexpr int sweepCheckId = 1162;
    static constexpr int directionComboId = 1130;
    static constexpr int dottingCheckId = 1126;
    static constexpr int dotTimeEditId = 1131;
    static constexpr int dotRangeEditId = 1009;
    static constexpr int outlineSpeedEditId = 1163;
    static constexpr int sweepSpeedEditId = 1128;
    static constexpr int halftoneCheckId = 1302;
    static constexpr int halftoneShapeComboId = 1305;
    static constexpr int halftoneSizeEditId = 1307;
    static constexpr int halftoneSpacingEditId = 1306;
    // The limits shown beside the edits (controls of our own, no template had them).
    static constexpr int precisionLimitId = 2125;
    static constexpr int outlineSpeedLimitId = 2163;
    static constexpr int sweepSpeedLimitId = 2128;
    static constexpr int halftoneSizeLimitId = 2307;
    static constexpr int halftoneSpacingLimitId = 2306;

    PltPage2(EngraveParamTable& working, PenSheetUse use)
        : PltPenPage(working)
        , m_use(use) {}

    void setNoOutput(bool checked);
    void setOutline(bool checked);
    void setSweep(bool checked);
    void setDotting(bool checked);
    void setHalftone(bool checked);
    void chooseDirection(int index);
    void chooseHalftoneShape(int index);
    // The operator typed into one of the edits (by control id).
    void editText(int controlId, const QString& text);

    SheetPageView view() const;

private:
    void load(bool pageShown) override;

    PenSheetUse m_use;
    bool m_noOutput = false;
    bool m_outline = false;
    bool m_sweep = false;
    std::map<int, QString> m_texts;
};

// Page 3: compensation, the two depths and the sweep incline.
class PltPage3 : public PltPenPage {
public:
    static constexpr int compensationEditId = 1224;
    static constexpr int defaultDepthCheckId = 1139;
    static constexpr int minDepthEditId = 1140;
    static constexpr int maxDepthEditId = 1131;
    static constexpr int inclineEditId = 1127;
    static constexpr int compensationUnitId = 2188;
    static constexpr int minDepthUnitId = 2140;
    static constexpr int maxDepthUnitId = 2131;
    static constexpr int inclineUnitId = 2127;
    static constexpr int compensationLimitId = 2224;
    static constexpr int minDepthLimitId = 2141;
    static constexpr int maxDepthLimitId = 2132;
    static constexpr int inclineLimitId = 2128;

    using PltPenPage::PltPenPage;

    void setDefaultDepth(bool checked);
    // The operator typed into an edit; depths and incline store at once.
    void editText(int controlId, const QString& text);
    // The compensation edit lost the focus: the value is stored limited and shown so.
    void finishCompensation();

    SheetPageView view() const;

private:
    void load(bool pageShown) override;

    bool m_defaultDepth = false;
    std::map<int, QString> m_texts;
};

// The sheet: its three pages, and what opening, confirming and cancelling do to the view's pen
// list, the view's working table and the document's table.
class PenSheet {
public:
    PenSheet(std::vector<PenListEntry>& viewPens, EngraveParamTable& working,
             EngraveParamTable& document, PenSheetUse use);

    // Whether the sheet opens at all: only with at least one pen.
    bool canOpen() const { return !m_viewPens.empty(); }
    // Before the sheet runs: the private copy of the view's pen list.
    void open();
    // OK: the listed pens' fields go into the document's records. True when that changed the
    // document (records or pen list), so that it counts as modified.
    bool confirm();
    // Cancel: the listed pens' working records get the document's fields again, and the pen list
    // is put back.
    void cancel();

    PenSheetUse use() const { return m_use; }
    std::vector<PenListEntry>& viewPens() { return m_viewPens; }

    PltPage1 page1;
    PltPage2 page2;
    PltPage3 page3;

private:
    std::vector<PenListEntry>& m_viewPens;
    EngraveParamTable& m_working;
    EngraveParamTable& m_document;
    PenSheetUse m_use;
    std::vector<PenListEntry> m_savedPens;
};

// The text of a pen in the combos of pages 2 and 3: "%d" + "号笔" + "(" + name + ")".
QString penComboText(const PenListEntry& entry);

} // namespace brenvox
