// The machine operation panel without its window: the position mark, point lookup, the
// settings it takes and stores.
#include "machine/MachinePanel.h"

#include "params/InterfaceSettings.h"
#include "params/ParameterFiles.h"
#include "platform/MessageService.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

namespace brenvox {
namespace {

TEST(MachinePanel, PositionMarkSitsAtTheChosenPointOfTheFrame) {
    const QRect frame(10, 20, 60, 40);
    struct Case {
        int position;
        QPoint topLeft;
    };
    // Positions count row by row from the top left. With a mark of 8 by 8 the columns start at 10,
    // 10 + (60 - 8) / 2 = 36 and 10 + 60 - 8 = 62, and the rows at 20, 36 and 52, so the outer
    // marks touch the frame's edge from inside.
    const Case cases[] = {
        {1, {10, 20}}, {2, {36, 20}}, {3, {62, 20}}, {4, {10, 36}}, {5, {36, 36}},
        {6, {62, 36}}, {7, {10, 52}}, {8, {36, 52}}, {9, {62, 52}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        const QRect mark = positionMark(frame, c.position);
        EXPECT_EQ(mark.topLeft(), c.topLeft);
        EXPECT_EQ(mark.size(), QSize(8, 8));
        EXPECT_TRUE(frame.contains(mark));
    }
}

TEST(MachinePanel, PointCoordinateIsTheFirstRecordOfItsKindAndNumber) {
    MachinePointTable table = emptyMachinePointTable();
    EXPECT_EQ(table.records[0].kind, MOTRASK_POINT_NONE);
    // Records of other kinds and numbers only: both values are 0.
    for (MachinePointRecord& record : table.records) {
        // A lookup that ignored the kind would return 99 instead of 0.
        record.kind = 7;
        record.coordinates[0] = 99.0;
    }
    // Right kind but number 1, so asking for number 0 still gives 0.
    table.records[2] = {MOTRASK_POINT_HOME, {}, 1, {5, 5, 5, 5, 5, 5}};
    EXPECT_EQ(machinePointCoordinate(table, MOTRASK_POINT_HOME, 0, 0), 0.0);
    EXPECT_EQ(machinePointCoordinate(table, MOTRASK_POINT_ANCHOR, 0, 0), 0.0);
    table.records[4] = {MOTRASK_POINT_ANCHOR, {}, 0, {1, 2, 3, 4, 5, 6}};
    // A second record of the same kind and number; the lookup stops at the earlier one and gives
    // 1, not 9.
    table.records[6] = {MOTRASK_POINT_ANCHOR, {}, 0, {9, 9, 9, 9, 9, 9}};
    EXPECT_EQ(machinePointCoordinate(table, MOTRASK_POINT_ANCHOR, 0, 0), 1.0);
    EXPECT_EQ(machinePointCoordinate(table, MOTRASK_POINT_ANCHOR, 0, 5), 6.0);
    // A record has six coordinates, 0 to 5; an index past them gives 0 instead of reading beyond
    // the array.
    EXPECT_EQ(machinePointCoordinate(table, MOTRASK_POINT_ANCHOR, 0, 6), 0.0);
    EXPECT_EQ(machinePointCoordinate(table, MOTRASK_POINT_HOME, 1, 2), 5.0);
}

TEST(MachinePanel, SpeedInRealsAndPowerWithinTheLaserRange) {
    // The text is in metres per minute, hence times 1000 and divided by 60. The fraction counts:
    // 2.9 gives about 48.3 mm/s, where a whole 2 would give 33.3.
    EXPECT_DOUBLE_EQ(panelSpeedMmPerS(QStringLiteral("2.9")), 2900.0 / 60.0);
    EXPECT_DOUBLE_EQ(panelSpeedMmPerS(QStringLiteral("0.5")), 500.0 / 60.0);
    EXPECT_EQ(panelSpeedMmPerS(QStringLiteral("-3")), 0.0);
    // A number too large for a double turns into speed 0, so the head does not move, while the
    // same text as a power ends at the upper limit of 100.
    EXPECT_EQ(panelSpeedMmPerS(QStringLiteral("1e999")), 0.0);
    EXPECT_EQ(panelSpeedMmPerS(QStringLiteral("abc")), 0.0);
    EXPECT_EQ(panelPowerPercent(QStringLiteral("12.345")), 12.345);
    EXPECT_EQ(panelPowerPercent(QStringLiteral("150")), 100.0);
    EXPECT_EQ(panelPowerPercent(QStringLiteral("-10")), 0.0);
    EXPECT_EQ(panelPowerPercent(QStringLiteral("1e999")), 100.0);
}

// The tests work on the real settings path, so the file is removed before and after each one and
// no values pass from test to test.
class MachinePanelSettings : public testing::Test {
protected:
    void SetUp() override { std::filesystem::remove(interfaceMsgPath()); }
    void TearDown() override { std::filesystem::remove(interfaceMsgPath()); }

    // ASSERT_TRUE returns from this helper alone, which is why it is void; the calling test goes
    // on after a failure.
    static void store(const InterfaceSettings& settings) {
        ASSERT_TRUE(rewriteInterfaceSettings(interfaceMsgPath(), settings));
    }
    // Reads the file anew on each call, so it shows what was written and not what the panel holds
    // in memory.
    static InterfaceSettings stored() { return readInterfaceSettings(interfaceMsgPath()).settings; }

    platform::RecordingMessageService m_messages;
};

// The driver cannot be loaded here, yet the panel still fills its fields from the file; just the
// point lists stay disabled.
TEST_F(MachinePanelSettings, OpensFromInterfaceMsgWithTheLaserOff) {
    InterfaceSettings settings;
    settings.port = 5;
    settings.DataCoordinatePosition = 0x0107; // the low byte is the position
    settings.mirrorY = 1;
    settings.panelSpeed = 2.5f;
    // Stored as on, but the panel opens with the laser off all the same.
    settings.dozazOn = 1;
    settings.dozazPower = 150;
    store(settings);
    MachinePanel panel({}, "NoSuchDriver");
    panel.initDialog();
    EXPECT_EQ(m_messages.texts(), QStringList{QStringLiteral("Load Dll error")});
    EXPECT_EQ(panel.portSelection(), 4);
    EXPECT_EQ(panel.position(), 7);
    EXPECT_FALSE(panel.mirrorX());
    EXPECT_TRUE(panel.mirrorY());
    EXPECT_EQ(panel.speedText(), QStringLiteral("2.500"));
    EXPECT_EQ(panel.powerText(), QStringLiteral("100.00"));
    EXPECT_FALSE(panel.laserOn());
    EXPECT_FALSE(panel.pointListsEnabled());

    // Outside 1 to 9, so the panel falls back to position 3.
    settings.DataCoordinatePosition = 12;
    // NaN fails every ordered comparison, so limiting by less-than and greater-than alone could
    // let it through; it has to show as 0.
    settings.panelSpeed = std::numeric_limits<float>::quiet_NaN();
    store(settings);
    // Opening the same panel again reads the file again and replaces the earlier values.
    panel.initDialog();
    EXPECT_EQ(panel.position(), 3);
    EXPECT_EQ(panel.speedText(), QStringLiteral("0.000"));
}

TEST_F(MachinePanelSettings, CloseButtonStoresItsFieldsOnlyAndTheCloseBoxNothing) {
    InterfaceSettings settings;
    // These two settings have no field on the panel. Their odd values show whether storing keeps
    // the rest of the file.
    settings.importResolution = 1234;
    settings.frameMaxPower = 4321;
    store(settings);
    std::vector<int> profilePorts;
    MachinePanel panel([&](int port) { profilePorts.push_back(port); }, "NoSuchDriver");
    panel.initDialog();
    panel.setPortSelection(5);
    panel.setPortSelection(5); // no change, nothing written
    panel.choosePosition(9);
    panel.choosePosition(10); // no such button
    panel.setLaserOn(true);
    panel.setPowerText(QStringLiteral("250"));
    panel.setSpeedText(QStringLiteral("-4"));
    panel.setMirrorX(true);
    // The file still holds the default port 1 and position 3 afterwards, while the panel keeps its
    // edits for the second close below.
    panel.closeWithCloseBox();
    EXPECT_EQ(stored().port, 1);
    EXPECT_EQ(stored().DataCoordinatePosition, 3);

    panel.closeWithButton();
    const InterfaceSettings after = stored();
    // One entry for two equal selections: selection 5 is port 6, and the repeat is not reported.
    EXPECT_EQ(profilePorts, std::vector<int>{6});
    EXPECT_EQ(after.port, 6);
    EXPECT_EQ(after.DataCoordinatePosition, 9);
    EXPECT_EQ(after.dozazOn, 1);
    // The texts are limited on the way to the file: power 250 becomes 100 and speed -4 becomes 0.
    EXPECT_EQ(after.dozazPower, 100);
    EXPECT_EQ(after.panelSpeed, 0.0f);
    EXPECT_EQ(after.mirrorX, 1);
    EXPECT_EQ(after.mirrorY, 0);
    EXPECT_EQ(after.importResolution, 1234);
    EXPECT_EQ(after.frameMaxPower, 4321);
}

} // namespace
} // namespace brenvox
