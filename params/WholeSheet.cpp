// The whole-picture settings sheet's pages and the writing of record 0.
#include "WholeSheet.h"

#include "texts/TextTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace brenvox {

namespace {

QStringList directionTexts() {
    QStringList items;
    for (int entry = 0; entry < 4; ++entry)
        items << interfaceText(4, entry);
    return items;
}

// The upper limit is needed because leadingNumber can return values far beyond the range of float,
// and converting those is undefined; "1e300" is stored as the largest float.
float notNegative(double value) {
    return float(std::clamp(value, 0.0, double(std::numeric_limits<float>::max())));
}

// Millimetres of `pixels` at `pelsPerMeter`, rounded, as the information page shows them.
int millimetres(int32_t pixels, int32_t pelsPerMeter) {
    // A picture without a usable resolution shows 0 instead of dividing by zero.
    if (pelsPerMeter <= 0)
        return 0;
    // 1000 pixels at 3937 per metre give 254.0005, shown as 254.
    return int(std::trunc(double(pixels) * 1000.0 / pelsPerMeter + 0.5));
}

} // namespace

WholeSheet::WholeSheet(EngraveParamRecord& record0, const PictureFacts& picture)
    : m_record(record0)
    , m_picture(picture) {}

QString WholeSheet::text(int id) const {
    // An edit that has no text yet reads as empty, which leadingNumber turns into 0. Looking it up
    // with find keeps this method from adding entries.
    const auto it = m_texts.find(id);
    return it == m_texts.end() ? QString() : it->second;
}

void WholeSheet::open() {
    const EngraveParamRecord& r = m_record;
    // Together with the table in confirm this maps stored modes to radio buttons and back, so a
    // new mode has to be added in both places. Only the direction of the stored mode is taken from
    // the record; the other combo keeps its choice.
    switch (r.workMode) {
    case 1:
        m_mode = Outline;
        break;
    case 3:
        m_mode = Original;
        break;
    case 5:
        m_mode = Intaglio;
        // The combo has four items, so a larger stored direction selects the last one.
        m_intaglioDirection = std::min<int>(r.sweepDirection, 3);
        break;
    case 4:
        m_mode = Relief;
        m_reliefDirection = std::min<int>(r.sweepDirection, 3);
        break;
    default:
        break; // any other mode leaves the radio where it was
    }
    m_dotting = r.dotting != 0;
    m_texts[dotTimeEditId] = fixed3(r.dotTime);
    m_texts[dotRangeEditId] = fixed3(r.dotRange);
    m_texts[precisionEditId] = QString::number(r.scanPrecision);
    m_texts[customSpeedEditId] = fixed3(r.customSpeed);
    // Depths are stored in hundredths: 250 is shown as "2.50".
    m_texts[topDepthEditId] = fixed2(r.minDepth / 100.0);
    m_texts[depthEditId] = fixed2(r.maxDepth / 100.0);
    m_texts[compensationEditId] = fixed3(r.compensation);
    m_texts[inclineEditId] = fixed3(r.sweepIncline);
    // Must come last, since it works out the radio buttons from the edit texts just filled in.
    settlePage2();
}

void WholeSheet::settlePage2() {
    // Depths put aside by setTopDepth are forgotten here, so they cannot return after the sheet is
    // opened again or confirmed.
    m_depthStash.reset();
    // The radio buttons follow the texts: a custom speed that reads as 0 falls back to the default
    // speed.
    m_customSpeed = leadingNumber(text(customSpeedEditId)) != 0.0;
    // One depth of at least 0.01, the smallest that stores as nonzero, is enough to select top
    // depth. With "0.005" in both edits the default depth is selected.
    m_topDepth =
        leadingNumber(text(topDepthEditId)) >= 0.01 || leadingNumber(text(depthEditId)) >= 0.01;
}

bool WholeSheet::confirm() {
    // Runs before anything is stored, so the choices used below agree with the typed numbers.
    settlePage2();
    // Copied before useCount is set, so a record whose useCount was not yet 1 counts as changed
    // even if nothing was edited.
    const EngraveParamRecord before = m_record;
    EngraveParamRecord& r = m_record;
    r.useCount = 1;
    static constexpr uint8_t modes[] = {1, 3, 5, 4};
    // The table is indexed by m_mode, so its order must follow the mode constants: outline 1,
    // original 3, intaglio 5, relief 4.
    r.workMode = modes[std::clamp(m_mode, 0, 3)];
    // Outline and original have no direction of their own and leave the stored one as it was.
    if (m_mode == Intaglio)
        r.sweepDirection = uint8_t(m_intaglioDirection);
    else if (m_mode == Relief)
        r.sweepDirection = uint8_t(m_reliefDirection);
    r.dotting = m_dotting ? 1 : 0;
    r.dotRange = notNegative(leadingNumber(text(dotRangeEditId)));
    r.dotTime = notNegative(leadingNumber(text(dotTimeEditId)));
    // Clamped before narrowing to 16 bits: "5000" stores 2000, and an empty edit stores 1. The
    // edit then shows the stored number.
    r.scanPrecision = int16_t(std::clamp(leadingInteger(text(precisionEditId)), 1, 2000));
    m_texts[precisionEditId] = QString::number(r.scanPrecision);
    r.customSpeed = m_customSpeed ? notNegative(leadingNumber(text(customSpeedEditId))) : 0.0f;
    if (m_topDepth) {
        r.minDepth = depthHundredths(text(topDepthEditId));
        r.maxDepth = depthHundredths(text(depthEditId));
    } else {
        r.minDepth = 0;
        r.maxDepth = 0;
    }
    r.sweepIncline = float(clampNumber(leadingNumber(text(inclineEditId)), 0.0, 4.0));
    // A typed -0.75 is stored as -0.6, and the edit is rewritten below to show it.
    r.compensation = float(clampNumber(leadingNumber(text(compensationEditId)), -0.6, 0.6));
    // What was stored, as the pages show it next time.
    m_texts[inclineEditId] = fixed3(r.sweepIncline);
    m_texts[compensationEditId] = fixed3(r.compensation);
    m_texts[dotRangeEditId] = fixed3(r.dotRange);
    m_texts[dotTimeEditId] = fixed3(r.dotTime);
    // Compares the whole record byte by byte, so the result tells whether confirming altered it.
    return std::memcmp(&before, &r, sizeof r) != 0;
}

void WholeSheet::chooseMode(int mode) {
    // An unknown mode is ignored and the current choice stays. The check relies on Outline and
    // Relief being the lowest and highest constants.
    if (mode >= Outline && mode <= Relief)
        m_mode = mode;
}

void WholeSheet::chooseIntaglioDirection(int index) {
    if (index >= 0 && index <= 3)
        m_intaglioDirection = index;
}

void WholeSheet::chooseReliefDirection(int index) {
    if (index >= 0 && index <= 3)
        m_reliefDirection = index;
}

void WholeSheet::setDotting(bool checked) {
    m_dotting = checked;
}

void WholeSheet::setCustomSpeed(bool custom) {
    m_customSpeed = custom;
    // The text has to become zero as well, because settlePage2 derives the choice from it and
    // would otherwise switch back to custom speed on confirm.
    if (!custom)
        m_texts[customSpeedEditId] = QStringLiteral("0");
}

void WholeSheet::setTopDepth(bool top) {
    // Without this, choosing default depth twice would put the zeros aside in place of the typed
    // depths.
    if (top == m_topDepth)
        return;
    m_topDepth = top;
    if (!top) {
        // The typed depths come back when top depth is chosen again before the page is left.
        m_depthStash = {text(topDepthEditId), text(depthEditId)};
        // Zeroed for the same reason as the custom speed: settlePage2 would select top depth again
        // if a depth were left in the edits.
        m_texts[topDepthEditId] = QStringLiteral("0.00");
        m_texts[depthEditId] = QStringLiteral("0.00");
    } else if (m_depthStash) {
        // When nothing was put aside, as after opening with default depth, the edits simply keep
        // their texts.
        m_texts[topDepthEditId] = m_depthStash->first;
        m_texts[depthEditId] = m_depthStash->second;
    }
}

void WholeSheet::editText(int controlId, const QString& value) {
    // Text is kept exactly as typed, and limits are applied only on confirm. Ids other than the
    // eight edits are ignored.
    switch (controlId) {
    case dotTimeEditId:
    case dotRangeEditId:
    case precisionEditId:
    case customSpeedEditId:
    case topDepthEditId:
    case depthEditId:
    case compensationEditId:
    case inclineEditId:
        m_texts[controlId] = value;
        break;
    default:
        break;
    }
}

SheetPageView WholeSheet::page1View() const {
    SheetPageView view;
    // Pairs each control id with its entry in text segment 8. The order of the entries differs
    // from that of the modes: intaglio comes before original.
    static constexpr std::pair<int, int> labels[] = {{1186, 1},
                                                     {outlineRadioId, 2},
                                                     {intaglioRadioId, 3},
                                                     {originalRadioId, 4},
                                                     {reliefRadioId, 5},
                                                     {dottingCheckId, 6},
                                                     {1162, 7},
                                                     {1190, 8},
                                                     {1195, 9},
                                                     {1191, 10},
                                                     {reliefFrameCheckId, 11}};
    for (const auto& [id, entry] : labels)
        view[id].text = interfaceText(8, entry);
    // The index is compared with m_mode, so this order must match the mode constants and the table
    // in confirm.
    const int radios[] = {outlineRadioId, originalRadioId, intaglioRadioId, reliefRadioId};
    for (int i = 0; i < 4; ++i)
        view[radios[i]].checked = m_mode == i;
    view[intaglioComboId].items = directionTexts();
    view[intaglioComboId].current = m_intaglioDirection;
    // Both combos show their own direction, but only the one belonging to the chosen mode can be
    // changed.
    view[intaglioComboId].enabled = m_mode == Intaglio;
    view[reliefComboId].items = directionTexts();
    view[reliefComboId].current = m_reliefDirection;
    view[reliefComboId].enabled = m_mode == Relief;
    view[dottingCheckId].checked = m_dotting;
    view[reliefFrameCheckId].checked = m_reliefFrame;
    for (const int id : {dotTimeEditId, dotRangeEditId, precisionEditId})
        view[id].text = text(id);
    view[dotTimeEditId].enabled = m_dotting;
    view[dotRangeEditId].enabled = m_dotting;
    view[precisionLimitId].text = QStringLiteral("1–2000");
    view[dotTimeLimitId].text = QStringLiteral("≥ 0");
    view[dotRangeLimitId].text = QStringLiteral("≥ 0");
    return view;
}

SheetPageView WholeSheet::page2View() const {
    SheetPageView view;
    static constexpr std::pair<int, int> labels[] = {{1186, 1},
                                                     {defaultSpeedRadioId, 2},
                                                     {customSpeedRadioId, 3},
                                                     {1189, 4},
                                                     {defaultDepthRadioId, 5},
                                                     {topDepthRadioId, 6},
                                                     {1162, 7},
                                                     {1190, 8},
                                                     {1093, 9},
                                                     {1191, 10},
                                                     {1132, 11}};
    for (const auto& [id, entry] : labels)
        view[id].text = interfaceText(9, entry);
    view[topDepthUnitId].text = interfaceText(9, 9);
    view[depthUnitId].text = interfaceText(9, 9);
    // Each pair of radio buttons comes from one flag, so exactly one button of a pair is checked.
    view[defaultSpeedRadioId].checked = !m_customSpeed;
    view[customSpeedRadioId].checked = m_customSpeed;
    view[defaultDepthRadioId].checked = !m_topDepth;
    view[topDepthRadioId].checked = m_topDepth;
    for (const int id :
         {customSpeedEditId, topDepthEditId, depthEditId, compensationEditId, inclineEditId})
        view[id].text = text(id);
    view[customSpeedEditId].enabled = m_customSpeed;
    view[topDepthEditId].enabled = m_topDepth;
    view[depthEditId].enabled = m_topDepth;
    // These limits are plain text and must be kept in step with the clamps in confirm. The depth
    // limit of 100 corresponds to the 10000 hundredths allowed by depthHundredths.
    view[customSpeedLimitId].text = QStringLiteral("≥ 0");
    view[topDepthLimitId].text = QStringLiteral("0–100");
    view[depthLimitId].text = QStringLiteral("0–100");
    view[compensationLimitId].text = QStringLiteral("−0.6–0.6");
    view[inclineLimitId].text = QStringLiteral("0–4");
    return view;
}

SheetPageView WholeSheet::page3View() const {
    SheetPageView view;
    for (int i = 0; i < 4; ++i)
        view[infoLabelIds[i]].text = interfaceText(10, 1 + i) + QLatin1Char(':');
    // Height uses the vertical resolution and width the horizontal one, so pictures with unequal
    // resolutions are still measured correctly.
    const int height = millimetres(m_picture.height, m_picture.yPelsPerMeter);
    const int width = millimetres(m_picture.width, m_picture.xPelsPerMeter);
    // An inch is 0.0254 metres: 11811 pixels per metre give 299.9994, rounded to 300 dpi. Only the
    // horizontal resolution is shown.
    const int dpi = int(std::trunc(m_picture.xPelsPerMeter * 0.0254 + 0.5));
    view[heightEditId].text =
        QString::number(height) + QLatin1Char('(') + interfaceText(10, 5) + QLatin1Char(')');
    view[widthEditId].text =
        QString::number(width) + QLatin1Char('(') + interfaceText(10, 6) + QLatin1Char(')');
    view[resolutionEditId].text = QString::number(m_picture.xPelsPerMeter) + interfaceText(10, 7) +
                                  QLatin1Char('(') + QString::number(dpi) + QStringLiteral("dpi)");
    // Fixed text that does not depend on the picture; 39370 per metre is 1000 dpi by the same
    // conversion.
    view[machineEditId].text =
        QStringLiteral("39370") + interfaceText(10, 8) + QStringLiteral("(1000dpi)");
    for (const int id : {heightEditId, widthEditId, resolutionEditId, machineEditId})
        view[id].enabled = true;
    return view;
}

} // namespace brenvox
