// The machine operation panel without its window: axis moves, machine points, the settings.
#pragma once

#include "DriverLibrary.h"

#include "platform/DialogService.h"
#include "platform/WindowMessages.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace brenvox {

// Dialog template 266, without the window. Whoever runs it (the desktop window, a test) calls
// `initDialog` when it opens, the setters for the operator's input, the actions for the
// buttons, `pollTimerExpired` when the reading timer runs out and one of the two closings.
//
// Every library call of the panel goes to the one port the port list shows (selection + 1).
// The profile value "Com"/"value" is written whenever the operator changes that list, for
// whoever else reads it; the panel itself never reads it back, so the point commands cannot go
// to another port than the axis moves.
class MachinePanel : public platform::ModalDialog {
public:
    static constexpr int dialogId = 266;

    // Control ids of the template.
    static constexpr int firstPositionButtonId = 1196; // 1196 to 1204: positions 1 to 9
    static constexpr int positionFrameId = 1205;
    static constexpr int positionGroupId = 1220;
    static constexpr int portListId = 1235;
    static constexpr int portGroupId = 1236;
    static constexpr int axisListId = 1222;
    static constexpr int axisLabelId = 1221;
    static constexpr int distanceEditId = 1223;
    static constexpr int distanceLabelId = 1224;
    static constexpr int moveGroupId = 1212;
    static constexpr int powerEditId = 1213;
    static constexpr int powerLabelId = 1216;
    static constexpr int speedEditId = 1214;
    static constexpr int speedLabelId = 1217;
    static constexpr int laserCheckId = 1215;
    static constexpr int moveButtonId = 1210;
    static constexpr int stateLabelId = 1219;
    static constexpr int storeAnchorButtonId = 1209;
    static constexpr int homeGroupId = 1252;
    static constexpr int homeSourceListId = 1229;
    static constexpr int setHomeButtonId = 1230;
    static constexpr int readGroupId = 1242;
    static constexpr int readButtonId = 1243;
    static constexpr int homeValueGroupId = 1253;
    static constexpr int homeAxisListId = 1254;
    static constexpr int homeValueId = 1255;
    static constexpr int anchorValueGroupId = 1256;
    static constexpr int anchorAxisListId = 1257;
    static constexpr int anchorValueId = 1258;
    static constexpr int mirrorGroupId = 1285;
    static constexpr int mirrorXCheckId = 1286;
    static constexpr int mirrorYCheckId = 1287;
    static constexpr int closeButtonId = 2;

    // The reading of the stored points: the first wait, the waits after an empty answer, and
    // how many answers are asked for at most.
    static constexpr int firstPollMs = 500;
    static constexpr int retryPollMs = 200;
    static constexpr int maxPollAttempts = 3;

    // The power is a percentage of the laser's full power.
    static constexpr double maxPowerPercent = 100.0;

    // `writePortProfile` stores the port (1 to 8) as the profile value "Com"/"value"; it may be
    // empty. `libraryName` is the driver library to load.
    explicit MachinePanel(std::function<void(int port)> writePortProfile = {},
                          std::string libraryName = DriverLibrary::defaultName);
    ~MachinePanel() override;

    int templateId() const override { return dialogId; }

    // Opening: loads the library ("Load Dll error" when it is missing; the panel still opens),
    // resets the point table and takes port, position, mirror switches, speed and power from
    // InterfaceMsg. The laser switch always starts off: a laser that fires on the first move
    // after a restart is a hazard.
    void initDialog();
    bool libraryLoaded() const { return m_library.loaded(); }

    // The window that shows the library's state messages (1126); 0 for none.
    void setStateWindow(platform::WindowId window);
    // Message 1126 with its first parameter: 2 "正在执行中", 0 "执行完成", others change nothing.
    void applyStateMessage(int64_t first);

    // The window title, "机器操作".
    QString title() const;
    // The text a label, button or group shows, by control id; empty for others.
    QString controlText(int controlId) const;
    // The entries of a list, by control id.
    QStringList listItems(int controlId) const;

    // The data-coordinate position, 1 to 9; a position button chooses it.
    int position() const { return m_position; }
    void choosePosition(int position);

    int portSelection() const { return m_portSelection; } // 0 to 7 for COM1 to COM8
    int port() const { return m_portSelection + 1; }
    void setPortSelection(int selection);
    int axisSelection() const { return m_axisSelection; } // 0 to 6: X to W, the feed axis
    void setAxisSelection(int selection);
    int homeSourceSelection() const { return m_homeSourceSelection; } // 0 to 8
    void setHomeSourceSelection(int selection);

    const QString& distanceText() const { return m_distanceText; }
    void setDistanceText(const QString& text) { m_distanceText = text; }
    const QString& powerText() const { return m_powerText; }
    void setPowerText(const QString& text) { m_powerText = text; }
    const QString& speedText() const { return m_speedText; }
    void setSpeedText(const QString& text) { m_speedText = text; }
    bool laserOn() const { return m_laserOn; }
    void setLaserOn(bool on) { m_laserOn = on; }
    bool mirrorX() const { return m_mirrorX; }
    void setMirrorX(bool on) { m_mirrorX = on; }
    bool mirrorY() const { return m_mirrorY; }
    void setMirrorY(bool on) { m_mirrorY = on; }

    // "执行" (1210): moves the chosen axis. The power is limited to 0..100 % first and the edit
    // then shows the limited value when it changed; the speed goes in mm/s, computed in reals.
    void moveAxis();
    // "设机器当前点为定位点" (1209): QX_SetPos code 0.
    void storeAnchor();
    // "执行" (1230): QX_SetPos with code 3 to 11 from the source list.
    void setHome();
    // "执行" (1243): asks the machine for its stored points. When it agrees, the caller starts a
    // one-shot timer of the interval returned; nothing when the library refused. Every request
    // has its own three attempts.
    std::optional<int> readStoredPoints();
    // The timer ran out: asks for the table once. Returns the interval of the next one-shot
    // timer when the machine had no answer yet and attempts remain; nothing when the values
    // came (they are shown) or the attempts are used up (the values stay as they were).
    std::optional<int> pollTimerExpired();
    int pollAttempts() const { return m_pollAttempts; }

    // The point lists 1254 and 1257 are enabled once values came; their axes choose the value.
    bool pointListsEnabled() const { return m_pointListsEnabled; }
    int homeAxisSelection() const { return m_homeAxisSelection; }
    void setHomeAxisSelection(int selection);
    int anchorAxisSelection() const { return m_anchorAxisSelection; }
    void setAnchorAxisSelection(int selection);
    const QString& homeValueText() const { return m_homeValueText; }
    const QString& anchorValueText() const { return m_anchorValueText; }
    const MachinePointTable& pointTable() const { return m_table; }

    // "关闭": stores port, position, laser switch, power, speed and mirror switches in
    // InterfaceMsg and releases the library.
    void closeWithButton();
    // The window's close box: stops the machine and releases the library; nothing is stored.
    void closeWithCloseBox();

private:
    void showPointValues();
    void releaseLibrary(DriverLibrary::StopFirst stop);

    std::function<void(int)> m_writePortProfile;
    std::string m_libraryName;
    DriverLibrary m_library;
    platform::WindowId m_stateWindow = 0;
    MachinePointTable m_table{};
    int m_pollAttempts = 0;

    int m_position = 3;
    int m_portSelection = 0;
    int m_axisSelection = 0;
    int m_homeSourceSelection = 0;
    int m_homeAxisSelection = 0;
    int m_anchorAxisSelection = 0;
    bool m_pointListsEnabled = false;
    QString m_distanceText = QStringLiteral("0");
    QString m_powerText = QStringLiteral("0");
    QString m_speedText = QStringLiteral("0");
    bool m_laserOn = false;
    bool m_mirrorX = false;
    bool m_mirrorY = false;
    QString m_stateText;
    QString m_homeValueText;
    QString m_anchorValueText;
};

// The table before any reading: zeroes, and no valid first record (kind 255).
MachinePointTable emptyMachinePointTable();

// The coordinate of one axis (0 to 5: X to W) of the first record of that kind and number; 0
// when the table has none.
double machinePointCoordinate(const MachinePointTable& table, int kind, int number, int axis);

// The black 8 x 8 square of the position frame: in the corner of `frame` for 1, 3, 7, 9, on the
// middle of an edge for 2, 4, 6, 8, on the centre for 5.
QRect positionMark(const QRect& frame, int position);

// The speed of the speed edit (metres per minute) in mm/s; negative and non-finite speeds are 0.
double panelSpeedMmPerS(const QString& text);
// The power of the power edit (percent) limited to 0..100.
double panelPowerPercent(const QString& text);

} // namespace brenvox
