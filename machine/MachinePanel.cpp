// The machine operation panel's logic.
#include "MachinePanel.h"

#include "OutputJobFilling.h"
#include "OutputProgress.h"

#include "params/InterfaceSettings.h"
#include "params/ParameterFiles.h"
#include "texts/TextTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brenvox {

namespace {

constexpr int textSegment = 20;
constexpr int portCount = 8;
constexpr int axisCount = 7;       // X to W and the feed axis
constexpr int homeSourceCount = 9; // machine origin, anchor, current position, X to W
constexpr int pointAxisCount = 6;  // X to W

// Which text of segment 20 each control shows.
struct ControlText {
    int id;
    int entry;
};
// Position buttons 1 to 9 use entries 1 to 9, and the three execute buttons share entry 18. An id
// without a row here gets an empty text from `controlText`.
constexpr ControlText controlTexts[] = {
    {MachinePanel::firstPositionButtonId + 0, 1},
    {MachinePanel::firstPositionButtonId + 1, 2},
    {MachinePanel::firstPositionButtonId + 2, 3},
    {MachinePanel::firstPositionButtonId + 3, 4},
    {MachinePanel::firstPositionButtonId + 4, 5},
    {MachinePanel::firstPositionButtonId + 5, 6},
    {MachinePanel::firstPositionButtonId + 6, 7},
    {MachinePanel::firstPositionButtonId + 7, 8},
    {MachinePanel::firstPositionButtonId + 8, 9},
    {MachinePanel::positionGroupId, 24},
    {MachinePanel::axisLabelId, 11},
    {MachinePanel::distanceLabelId, 12},
    {MachinePanel::moveGroupId, 13},
    {MachinePanel::powerLabelId, 14},
    {MachinePanel::speedLabelId, 15},
    {MachinePanel::laserCheckId, 16},
    {MachinePanel::storeAnchorButtonId, 17},
    {MachinePanel::moveButtonId, 18},
    {MachinePanel::setHomeButtonId, 18},
    {MachinePanel::readButtonId, 18},
    {MachinePanel::closeButtonId, 19},
    {MachinePanel::portGroupId, 26},
    {MachinePanel::homeGroupId, 29},
    {MachinePanel::readGroupId, 32},
    {MachinePanel::homeValueGroupId, 33},
    {MachinePanel::anchorValueGroupId, 59},
    {MachinePanel::mirrorGroupId, 60},
    {MachinePanel::mirrorXCheckId, 61},
    {MachinePanel::mirrorYCheckId, 62},
};

std::string utf8(const QString& text) {
    return text.toStdString();
}

// `format` must hold exactly one conversion, and it must take a double, since the arguments are
// not checked against it.
QString formatted(const char* format, double value) {
    return QString::asprintf(format, value);
}

} // namespace

MachinePointTable emptyMachinePointTable() {
    MachinePointTable table;
    std::memset(&table, 0, sizeof table);
    // The mark has to follow the memset, which would otherwise overwrite it with zero.
    table.records[0].kind = MOTRASK_POINT_NONE;
    return table;
}

// The axis is checked first because it indexes the record's coordinates. A result of 0 can mean a
// missing record or a real zero; the caller cannot tell them apart.
double machinePointCoordinate(const MachinePointTable& table, int kind, int number, int axis) {
    if (axis < 0 || axis >= pointAxisCount)
        return 0.0;
    for (const MachinePointRecord& record : table.records)
        if (record.kind == kind && record.number == number)
            return record.coordinates[axis];
    return 0.0;
}

QRect positionMark(const QRect& frame, int position) {
    constexpr int side = 8;
    // Positions count row by row from the top left, three to a row. Position 6 gives column 2 and
    // row 1: in a 100 x 60 frame at the origin the square starts at x = 92, y = 26. Numbers
    // outside 1 to 9 are clamped to the nearest end.
    const int column = (std::clamp(position, 1, 9) - 1) % 3;
    const int row = (std::clamp(position, 1, 9) - 1) / 3;
    int x = frame.left();
    if (column == 1)
        x = frame.left() + (frame.width() - side) / 2;
    else if (column == 2)
        x = frame.left() + frame.width() - side;
    int y = frame.top();
    if (row == 1)
        y = frame.top() + (frame.height() - side) / 2;
    else if (row == 2)
        y = frame.top() + frame.height() - side;
    return QRect(x, y, side, side);
}

double panelSpeedMmPerS(const QString& text) {
    const double metresPerMinute = dialogReal(utf8(text));
    if (!std::isfinite(metresPerMinute) || metresPerMinute < 0.0)
        return 0.0;
    // Metres per minute to millimetres per second: 6 m/min is 6 * 1000 / 60 = 100 mm/s.
    return metresPerMinute * 1000.0 / 60.0;
}

double panelPowerPercent(const QString& text) {
    // dialogReal never gives NaN; infinities clamp to the ends.
    return std::clamp(dialogReal(utf8(text)), 0.0, MachinePanel::maxPowerPercent);
}

MachinePanel::MachinePanel(std::function<void(int port)> writePortProfile, std::string libraryName)
    : m_writePortProfile(std::move(writePortProfile))
    , m_libraryName(std::move(libraryName))
    , m_table(emptyMachinePointTable()) {}

MachinePanel::~MachinePanel() {
    // After either closing the library is normally released already and this does nothing. A panel
    // destroyed without a closing releases it here, without asking for a stop.
    releaseLibrary(DriverLibrary::StopFirst::No);
}

void MachinePanel::initDialog() {
    m_library.load(DriverFunctionSet::Panel, m_libraryName);
    // The window may have been set before the library was loaded, so it is handed over again after
    // each load.
    if (m_stateWindow != 0)
        m_library.setStateWindow(m_stateWindow);
    m_table = emptyMachinePointTable();
    m_pollAttempts = 0;
    m_pointListsEnabled = false;
    m_homeValueText.clear();
    m_anchorValueText.clear();
    m_stateText.clear();
    m_laserOn = false;
    const InterfaceSettingsRead read = readInterfaceSettings(interfaceMsgPath());
    // When the settings cannot be opened, port, position, mirror switches, speed and power keep
    // the values they had, which on a first opening are the member defaults.
    if (!read.opened)
        return;
    const InterfaceSettings& settings = read.settings;
    // The stored port counts from 1 and the list from 0: port 3 selects entry 2. Values out of
    // range go to the nearest end, so 0 selects the first entry and 12 the last.
    m_portSelection = std::clamp(settings.port - 1, 0, portCount - 1);
    // Only the low byte is the position; 0x0105, for example, reads as 5.
    const int position = settings.DataCoordinatePosition & 0xFF;
    // A byte outside 1..9 names no point of the drawing; output would place it nowhere.
    m_position = position >= 1 && position <= 9 ? position : 3;
    m_mirrorX = settings.mirrorX != 0;
    m_mirrorY = settings.mirrorY != 0;
    // A speed below 0, or a field that holds no number at all, shows as 0.
    const double speed = settings.panelSpeed;
    // Finiteness is tested before `std::max`, which would let a NaN in its first argument through.
    m_speedText = formatted("%.3f", std::isfinite(speed) ? std::max(speed, 0.0) : 0.0);
    m_powerText = formatted("%.2f", std::clamp(double(settings.dozazPower), 0.0, maxPowerPercent));
}

void MachinePanel::setStateWindow(platform::WindowId window) {
    // The window is remembered as well as passed on, so that `initDialog` can give it to a library
    // loaded later.
    m_stateWindow = window;
    m_library.setStateWindow(window);
}

void MachinePanel::applyStateMessage(int64_t first) {
    const std::optional<QString> text = machineStateText(first);
    if (!text)
        return;
    m_stateText = *text;
    // A refused move or an unreachable controller finishes like a completed move; the library
    // keeps why, naming the device.
    if (first == 0) {
        const std::string failure = m_library.jobFailure();
        if (!failure.empty())
            m_stateText = QString::fromStdString(failure);
    }
}

QString MachinePanel::title() const {
    return interfaceText(textSegment, 0);
}

QString MachinePanel::controlText(int controlId) const {
    // The state label is answered before the table is searched, because its text changes while the
    // panel runs.
    if (controlId == stateLabelId)
        return m_stateText;
    for (const ControlText& text : controlTexts)
        if (text.id == controlId)
            return interfaceText(textSegment, text.entry);
    return {};
}

// The order of the entries is part of the contract: the selection index is what `moveAxis`,
// `setHome` and `showPointValues` turn into an axis or a code. Reordering a list without them
// would address another axis or point.
QStringList MachinePanel::listItems(int controlId) const {
    QStringList items;
    switch (controlId) {
    case portListId:
        for (int port = 1; port <= portCount; ++port)
            items << QStringLiteral("COM%1").arg(port);
        break;
    case axisListId:
        for (const char* axis : {"X", "Y", "Z", "U", "V", "W"})
            items << QString::fromLatin1(axis);
        items << interfaceText(textSegment, 25);
        break;
    case homeSourceListId:
        for (int entry = 40; entry < 40 + homeSourceCount; ++entry)
            items << interfaceText(textSegment, entry);
        break;
    case homeAxisListId:
    case anchorAxisListId:
        for (int entry = 53; entry < 53 + pointAxisCount; ++entry)
            items << interfaceText(textSegment, entry);
        break;
    default:
        break;
    }
    return items;
}

void MachinePanel::choosePosition(int position) {
    if (position >= 1 && position <= 9)
        m_position = position;
}

void MachinePanel::setPortSelection(int selection) {
    // Choosing the current port again writes no profile value. `initDialog` sets the member
    // directly, so opening the panel writes none either.
    if (selection < 0 || selection >= portCount || selection == m_portSelection)
        return;
    m_portSelection = selection;
    if (m_writePortProfile)
        m_writePortProfile(port());
}

void MachinePanel::setAxisSelection(int selection) {
    // An index outside the list, such as -1 for no selection, leaves the last valid axis in place.
    if (selection >= 0 && selection < axisCount)
        m_axisSelection = selection;
}

void MachinePanel::setHomeSourceSelection(int selection) {
    if (selection >= 0 && selection < homeSourceCount)
        m_homeSourceSelection = selection;
}

void MachinePanel::moveAxis() {
    const double power = panelPowerPercent(m_powerText);
    // The edit is rewritten only when limiting changed the number, so a valid entry keeps the
    // operator's own spelling. An entry of 150 becomes 100.00, while 12.345 stays as typed and
    // goes out as 1234 hundredths.
    if (power != dialogReal(utf8(m_powerText)))
        m_powerText = formatted("%.2f", power);
    // 100 % is 10000 hundredths; truncated as the machine takes whole hundredths.
    const auto hundredths = static_cast<int32_t>(power * 100.0);
    // The library counts axes from 1, so entry 0 (X) is sent as 1 and the feed axis as 7. The
    // distance is passed on without a limit.
    m_library.soloAxisMove(m_axisSelection + 1, dialogReal(utf8(m_distanceText)), m_laserOn ? 1 : 0,
                           hundredths, panelSpeedMmPerS(m_speedText), port());
}

void MachinePanel::storeAnchor() {
    m_library.setPos(MOTRASK_SETPOS_ANCHOR, 1, port());
}

void MachinePanel::setHome() {
    // The source list follows the order of the codes, so the index is simply added to the first
    // one.
    m_library.setPos(m_homeSourceSelection + MOTRASK_SETPOS_HOME_ORIGIN, 1, port());
}

std::optional<int> MachinePanel::readStoredPoints() {
    // A request that was cut short (the panel closed while polling) leaves nothing behind.
    m_pollAttempts = 0;
    if (!m_library.lookMachinePos(port()))
        return std::nullopt;
    return firstPollMs;
}

// With no answer at all, the timer runs for 500, 200 and 200 ms. The first two expiries return 200
// and the third returns nothing, so the reading ends after about 900 ms. Every ending sets the
// counter back to 0.
std::optional<int> MachinePanel::pollTimerExpired() {
    ++m_pollAttempts;
    if (m_pollAttempts > maxPollAttempts) {
        m_pollAttempts = 0;
        return std::nullopt;
    }
    if (m_library.getMachinePosData(m_table)) {
        m_pollAttempts = 0;
        // The lists stay enabled until the next `initDialog`, so a later reading that fails still
        // leaves the earlier values selectable.
        m_pointListsEnabled = true;
        showPointValues();
        return std::nullopt;
    }
    if (m_pollAttempts == maxPollAttempts) {
        // The third answer was empty too: no fourth request follows, so no timer is needed.
        m_pollAttempts = 0;
        return std::nullopt;
    }
    return retryPollMs;
}

void MachinePanel::setHomeAxisSelection(int selection) {
    if (selection < 0 || selection >= pointAxisCount)
        return;
    m_homeAxisSelection = selection;
    // Before any values came the choice is only remembered, and the first successful reading uses
    // it. Afterwards the value is taken from the table already held, without asking the machine
    // again.
    if (m_pointListsEnabled)
        showPointValues();
}

void MachinePanel::setAnchorAxisSelection(int selection) {
    if (selection < 0 || selection >= pointAxisCount)
        return;
    m_anchorAxisSelection = selection;
    if (m_pointListsEnabled)
        showPointValues();
}

// Both values are rebuilt from record number 0 of their kind, whichever axis changed. A kind
// missing from the table shows as 0.000000.
void MachinePanel::showPointValues() {
    m_homeValueText = formatted(
        "%f", machinePointCoordinate(m_table, MOTRASK_POINT_HOME, 0, m_homeAxisSelection));
    m_anchorValueText = formatted(
        "%f", machinePointCoordinate(m_table, MOTRASK_POINT_ANCHOR, 0, m_anchorAxisSelection));
}

void MachinePanel::closeWithButton() {
    const std::string path = interfaceMsgPath();
    // The settings are read afresh and only the panel's fields are replaced, so the other fields
    // are written back as read. If the file cannot be opened nothing is stored, but the library is
    // still released.
    InterfaceSettingsRead read = readInterfaceSettings(path, SettingsAccess::ReadWrite);
    if (read.opened) {
        InterfaceSettings& settings = read.settings;
        settings.port = port();
        settings.DataCoordinatePosition = m_position;
        settings.dozazOn = m_laserOn ? 1 : 0;
        // The power is stored as a whole percentage, unlike the move, which works in hundredths.
        settings.dozazPower = std::clamp(dialogInteger(utf8(m_powerText)), 0, int(maxPowerPercent));
        const double speed = dialogReal(utf8(m_speedText));
        // Stored in the unit of the edit, metres per minute, not the mm/s sent to the library.
        // Zero, negative and non-finite entries become 0, and large ones are capped at 1,000,000
        // before the conversion to float.
        settings.panelSpeed =
            std::isfinite(speed) && speed > 0.0 ? static_cast<float>(std::min(speed, 1.0e6)) : 0.0f;
        settings.mirrorX = m_mirrorX ? 1 : 0;
        settings.mirrorY = m_mirrorY ? 1 : 0;
        rewriteInterfaceSettings(path, settings);
    }
    releaseLibrary(DriverLibrary::StopFirst::No);
}

void MachinePanel::closeWithCloseBox() {
    releaseLibrary(DriverLibrary::StopFirst::Yes);
}

void MachinePanel::releaseLibrary(DriverLibrary::StopFirst stop) {
    // Both closings and the destructor come through here, so a call with nothing loaded must do
    // nothing.
    if (!m_library.loaded())
        return;
    // The window is taken away before the release, so the library no longer has it as a target for
    // state messages while it shuts down. `m_stateWindow` is kept for the next opening.
    m_library.setStateWindow(0);
    m_library.release(stop);
}

} // namespace brenvox
