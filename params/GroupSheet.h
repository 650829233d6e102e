// The group settings sheet without its windows: blocks of a picture gathered into groups.
#pragma once

#include "EngraveParamTable.h"
#include "SheetPage.h"
#include "WholeSheet.h"

#include "model/DRect.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace brenvox {

// Groups with a parameter record: 1 to 255 (bitmap documents keep records 0 to 255).
inline constexpr int maxGroupNumber = 255;

// The blocks of a bitmap drawing in picture pixels: first the rectangle areas (blocks 1 to R),
// then the line areas (R + 1 to R + L), each line area `lineCounts[k]` points of `linePoints`.
struct SheetBlocks {
    std::vector<DRect> rectangles;
    std::vector<DPoint> linePoints;
    std::vector<int32_t> lineCounts;

    int count() const { return int(rectangles.size() + lineCounts.size()); }
};

// One outline of the thumbnail, in thumbnail pixels from its top-left corner.
struct ThumbnailOutline {
    std::vector<std::array<int, 2>> points; // closed: the last point joins the first
    bool selected = false;                  // drawn green over the others, which are blue
};

// The sheet edits the view's working records 1 to 255 and a working block-to-group list; OK
// commits both, Cancel puts them back. The block filter, when not empty, narrows the pages to
// the filtered blocks and the groups that hold one of them.
class GroupSheet {
public:
    using GroupList = std::vector<std::pair<int32_t, int32_t>>; // (block, group)

    // Page 1 (allocation).
    static constexpr int blockComboId = 1036;
    static constexpr int groupComboId = 1095;
    static constexpr int leftTopEditId = 1033;
    static constexpr int rightBottomEditId = 1034;
    static constexpr int thumbnailId = 2100;
    // Pages 2 and 3: the group combo.
    static constexpr int pageGroupComboId = 1036;
    // Page 2 (mode).
    static constexpr int precisionEditId = 1037;
    static constexpr int outlineRadioId = 1000;
    static constexpr int originalRadioId = 1003;
    static constexpr int intaglioRadioId = 1001;
    static constexpr int reliefRadioId = 1002;
    static constexpr int intaglioComboId = 1012;
    static constexpr int reliefComboId = 1013;
    static constexpr int precisionLimitId = 2037;
    // Page 3 (speed, depth, incline).
    static constexpr int inclineEditId = 1021;
    static constexpr int defaultSpeedRadioId = 1014;
    static constexpr int customSpeedRadioId = 1023;
    static constexpr int customSpeedEditId = 1022;
    static constexpr int defaultDepthRadioId = 1024;
    static constexpr int topDepthRadioId = 1096;
    static constexpr int topDepthEditId = 1015;
    static constexpr int depthEditId = 1016;
    static constexpr int inclineLimitId = 2021;
    static constexpr int customSpeedLimitId = 2022;
    static constexpr int topDepthLimitId = 2015;
    static constexpr int depthLimitId = 2016;
    static constexpr int topDepthUnitId = 2115;
    static constexpr int depthUnitId = 2116;

    GroupSheet(EngraveParamTable& working, EngraveParamTable& document, GroupList& viewGroups,
               SheetBlocks blocks, const PictureFacts& picture, std::vector<int32_t> filter);

    // OK: records 1 to 255 and the list committed; true when the document changed.
    bool confirm();
    // Cancel: records 1 to 255 of the working copy and the working list put back.
    void cancel();

    // ---- Page 1 ----
    void createPage1();
    void showPage1();
    void chooseBlock(int index);
    void chooseGroup(int index);
    // Leaving page 1: the use counts of records 1 to 255 follow the working list.
    void leavePage1();
    const GroupList& workingList() const { return m_list; }
    int selectedBlock() const { return m_block; }
    SheetPageView page1View() const;
    // The thumbnail's size in pixels, and the outlines of the offered blocks.
    std::array<int, 2> thumbnailSize() const;
    std::vector<ThumbnailOutline> thumbnailOutlines() const;

    // ---- Page 2 ----
    void showPage2();
    void choosePage2Group(int index);
    void choosePage2Mode(int radioId);
    void choosePage2Direction(int comboId, int index);
    void editPage2Precision(const QString& text);
    SheetPageView page2View() const;

    // ---- Page 3 ----
    void showPage3();
    void choosePage3Group(int index);
    void setCustomSpeed(bool custom);
    void setTopDepth(bool top);
    void editPage3Text(int controlId, const QString& text);
    SheetPageView page3View() const;

    // The groups pages 2 and 3 offer, in order.
    const std::vector<int>& offeredGroups() const { return m_offered; }

private:
    std::vector<int> groupsInUse() const;
    EngraveParamRecord* page2Record() const;
    EngraveParamRecord* page3Record() const;
    int groupOf(int block) const;
    bool offersBlock(int block) const;

    EngraveParamTable& m_working;
    EngraveParamTable& m_document;
    GroupList& m_viewGroups;
    SheetBlocks m_blocks;
    PictureFacts m_picture;
    std::vector<int32_t> m_filter;

    // Page 1.
    GroupList m_list;
    std::vector<std::array<double, 4>> m_blockMm; // left, top, right, bottom of block i + 1
    QStringList m_blockItems;
    QStringList m_groupItems;
    int m_block = 0;
    int m_blockCurrent = -1;
    int m_groupCurrent = -1;

    // Pages 2 and 3 share the list of groups in use.
    std::vector<int> m_offered;
    int m_group2 = 0;
    int m_radio2 = 0; // control id of the chosen mode radio, 0 for none
    int m_intaglio2 = -1;
    int m_relief2 = -1;
    QString m_precision2;
    int m_group3 = 0;
    bool m_custom3 = false;
    bool m_top3 = false;
    QString m_incline3;
    QString m_custom3Text;
    QString m_topDepth3;
    QString m_depth3;
};

} // namespace brenvox
