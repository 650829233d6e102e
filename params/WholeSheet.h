// The whole-picture settings sheet without its windows: record 0 of a bitmap drawing.
#pragma once

#include "EngraveParamTable.h"
#include "SheetPage.h"

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace brenvox {

// The facts of a picture that the information page shows.
struct PictureFacts {
    int32_t width = 0;  // pixels
    int32_t height = 0; // pixels
    int32_t xPelsPerMeter = 0;
    int32_t yPelsPerMeter = 0;
};

// The sheet works on the document's record 0 itself. Every page loads its members from the
// record each time the sheet opens, so that confirming on one page never writes the stale
// members of a page that was not shown; OK writes the record from the members of all pages.
class WholeSheet {
public:
    // Page 1 (engraving mode, dotting, scan precision).
    static constexpr int outlineRadioId = 1000;
    static constexpr int originalRadioId = 1001;
    static constexpr int intaglioRadioId = 1091;
    static constexpr int reliefRadioId = 1092;
    static constexpr int intaglioComboId = 1012;
    static constexpr int reliefComboId = 1013;
    static constexpr int dottingCheckId = 1007;
    static constexpr int dotTimeEditId = 1008;
    static constexpr int dotRangeEditId = 1009;
    static constexpr int precisionEditId = 1010;
    static constexpr int reliefFrameCheckId = 1011;
    static constexpr int precisionLimitId = 2010;
    static constexpr int dotTimeLimitId = 2008;
    static constexpr int dotRangeLimitId = 2009;
    // Page 2 (speed, depth, compensation, incline).
    static constexpr int defaultSpeedRadioId = 1014;
    static constexpr int customSpeedRadioId = 1023;
    static constexpr int customSpeedEditId = 1022;
    static constexpr int defaultDepthRadioId = 1024;
    static constexpr int topDepthRadioId = 1003;
    static constexpr int topDepthEditId = 1015;
    static constexpr int depthEditId = 1016;
    static constexpr int compensationEditId = 1224;
    static constexpr int inclineEditId = 1021;
    static constexpr int customSpeedLimitId = 2022;
    static constexpr int topDepthLimitId = 2015;
    static constexpr int depthLimitId = 2016;
    static constexpr int compensationLimitId = 2224;
    static constexpr int inclineLimitId = 2021;
    static constexpr int topDepthUnitId = 2115;
    static constexpr int depthUnitId = 2116;
    // Page 3 (information).
    static constexpr int heightEditId = 1174;
    static constexpr int widthEditId = 1177;
    static constexpr int resolutionEditId = 1175;
    static constexpr int machineEditId = 1176;
    static constexpr int infoLabelIds[4] = {2174, 2177, 2175, 2176};

    // The mode radio's choices, in the order of its buttons.
    enum Mode : int { Outline = 0, Original = 1, Intaglio = 2, Relief = 3 };

    WholeSheet(EngraveParamRecord& record0, const PictureFacts& picture);

    // Before the sheet runs: every page's members from record 0.
    void open();
    // OK: record 0 from the members, limited; true when that changed the record.
    bool confirm();

    // Page 1.
    void chooseMode(int mode);
    void chooseIntaglioDirection(int index);
    void chooseReliefDirection(int index);
    void setDotting(bool checked);
    void setReliefFrame(bool checked) { m_reliefFrame = checked; }
    // Page 2.
    void setCustomSpeed(bool custom);
    void setTopDepth(bool top);
    // Page 2 is shown or left: the radios follow the texts again.
    void settlePage2();
    // The operator typed into an edit of page 1 or 2.
    void editText(int controlId, const QString& text);

    SheetPageView page1View() const;
    SheetPageView page2View() const;
    SheetPageView page3View() const;

    int mode() const { return m_mode; }

private:
    QString text(int id) const;

    EngraveParamRecord& m_record;
    PictureFacts m_picture;
    int m_mode = Outline;
    int m_intaglioDirection = 1;
    int m_reliefDirection = 1;
    bool m_dotting = false;
    bool m_reliefFrame = false;
    bool m_customSpeed = false;
    bool m_topDepth = false;
    std::map<int, QString> m_texts;
    std::optional<std::pair<QString, QString>> m_depthStash;
};

} // namespace brenvox
