// The machine operation panel's window driven by its control ids, the driver library's call log
// as the witness of what reached the machine.
#include "machine/windows/MachinePanelWindow.h"

#include "machine/OutputProgress.h"

#include "params/InterfaceSettings.h"
#include "params/ParameterFiles.h"
#include "support/TestSupport.h"
#include "support/WidgetSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace brenvox {
namespace {

using P = MachinePanel;

// Operates the machine panel's modal window by clicking and typing on controls found by id, then
// compares the driver library's call log, the window's texts and the stored interface settings
// with what is expected. The environment variables set before each test point the library to a
// fresh log and configuration. Tests that need stored settings write them before creating their
// panel. Calls are appended to one log, so a test with several panels either removes the file
// between them or counts across them. Where the machine's answer must stay away, the panel is
// given the MotraskSilent library, whose table reads return 0.
class MachinePanelWindowTest : public testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before the first widget is created.
        test::widgetApplication();
        const std::filesystem::path folder = test::makeTempDir("panel");
        m_log = (folder / "calls.log").string();
        const std::string config = (folder / "Motrask.conf").string();
        test::writeFile(config, "# defaults\n");
        // The last argument replaces a value already in the environment, so an outside setting
        // cannot redirect the library.
        setenv("MOTRASK_CONFIG", config.c_str(), 1);
        setenv("MOTRASK_LOG", m_log.c_str(), 1);
        // Settings left by an earlier test would otherwise decide the port and position this one
        // starts with.
        std::filesystem::remove(interfaceMsgPath());
    }
    void TearDown() override {
        // The variables belong to the whole process; left set, they would send later tests' calls
        // to this test's log.
        unsetenv("MOTRASK_CONFIG");
        unsetenv("MOTRASK_LOG");
    }

    static void store(const InterfaceSettings& settings) {
        // A failed ASSERT returns only from this helper, as in click, type and choose below; the
        // calling test carries on with the failure recorded.
        ASSERT_TRUE(rewriteInterfaceSettings(interfaceMsgPath(), settings));
    }

    // Runs the panel's window modally; `operate` works it while it is open and must close it.
    void run(MachinePanel& panel, const std::function<void(MachinePanelWindow&)>& operate) {
        MachinePanelWindow window(panel);
        bool operated = false;
        // Registered before the window opens, because runModal does not return until the window is
        // closed. The flag catches the case where the callback never ran and its expectations were
        // silently skipped.
        test::whenModalOpens([&](QWidget&) {
            operated = true;
            operate(window);
        });
        window.runModal();
        EXPECT_TRUE(operated);
    }

    std::vector<std::string> log() const {
        std::vector<std::string> lines;
        // A log that was never written opens as a failed stream and gives no lines, so "no file"
        // and "no calls" look the same to the tests.
        std::ifstream file(m_log);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }
    std::vector<std::string> logOf(std::string_view function) const {
        std::vector<std::string> lines = log();
        // Only the first word is compared. A line without arguments has no space, find returns
        // npos and substr yields the whole line, so "QX_StopNow" matches as well.
        std::erase_if(lines, [&](const std::string& line) {
            return line.substr(0, line.find(' ')) != function;
        });
        return lines;
    }
    // The ports of every call that names one.
    std::vector<std::string> ports() const {
        std::vector<std::string> result;
        // The value starts 6 characters after the match, past " port=", and ends at the next
        // space: " port=8 reserved=0" gives "8". Calls that name no port, such as
        // QX_GetMachinePosData, are left out.
        for (const std::string& line : log())
            if (const auto at = line.find(" port="); at != std::string::npos)
                result.push_back(line.substr(at + 6, line.find(' ', at + 1) - at - 6));
        return result;
    }

    static void click(MachinePanelWindow& window, int id) {
        auto* button = window.control<QAbstractButton>(id);
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void type(MachinePanelWindow& window, int id, const QString& text) {
        auto* edit = window.control<QLineEdit>(id);
        ASSERT_NE(edit, nullptr) << id;
        // With the old text selected, the first key replaces it; otherwise the new text would be
        // added to what the panel shows.
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    static void choose(MachinePanelWindow& window, int id, int index) {
        auto* list = window.control<QComboBox>(id);
        ASSERT_NE(list, nullptr) << id;
        // Qt signals a change only when the index differs from the current one, so choosing the
        // entry already shown triggers nothing in the panel.
        list->setCurrentIndex(index);
    }

    // Set anew before each test; several tests remove this file to start counting from an empty
    // log.
    std::string m_log;
};

TEST_F(MachinePanelWindowTest, AxisMoveSendsRealSpeedAndLimitedPower) {
    struct Case {
        const char* speed;
        const char* power;
        const char* sent;       // what the log shows of power and speed
        const char* powerShown; // the power edit afterwards
    };
    // Speed is typed in metres per minute and sent in millimetres per second: 2.9 x 1000 / 60 =
    // 48.33. Power goes out in hundredths of a percent without rounding up, so 12.345 becomes
    // 1234. Only a value outside 0 to 100 is rewritten in the edit, as 150 becomes "100.00"; one
    // within range keeps the text as typed.
    const Case cases[] = {
        {"2.9", "12.345", "power=1234 speed=48.333333333333336", "12.345"},
        {"0.5", "150", "power=10000 speed=8.333333333333334", "100.00"},
        {"1", "-10", "power=0 speed=16.666666666666668", "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        std::filesystem::remove(m_log);
        MachinePanel panel;
        run(panel, [&](MachinePanelWindow& window) {
            // List entries count from 0 and the library's axes from 1, so entry 1 must appear in
            // the log as axis=2.
            choose(window, P::axisListId, 1);
            type(window, P::distanceEditId, QStringLiteral("10"));
            type(window, P::speedEditId, QString::fromLatin1(c.speed));
            type(window, P::powerEditId, QString::fromLatin1(c.power));
            click(window, P::moveButtonId);
            EXPECT_EQ(window.controlText(P::powerEditId), QString::fromLatin1(c.powerShown));
            // The state text arrives through the event loop, which needs a moment to run before
            // the label can be read.
            QTest::qWait(20);
            EXPECT_EQ(window.controlText(P::stateLabelId), QStringLiteral("执行完成"));
            click(window, P::closeButtonId);
        });
        // The full line is compared in a list of one, so a second move or a wrong laser, port or
        // reserved value fails too.
        EXPECT_EQ(logOf("QX_SoloAxisMove"),
                  std::vector<std::string>{"QX_SoloAxisMove axis=2 distance=10 laser=0 " +
                                           std::string(c.sent) + " port=1 reserved=0"});
    }
}

// A move that the controller never made says why instead of "执行完成"; the next good one clears
// it.
TEST_F(MachinePanelWindowTest, AFailedMoveShowsTheLibrarysReason) {
    // The folder exists but the device in it does not, so opening the port fails and the reason
    // can be recognised by this path.
    const std::string missing = (test::makeTempDir("panel-device") / "ttyUSB9").string();
    // Replaces the default configuration before the panel exists; entry 2 of the port list is port
    // 3, the one this line sends to the missing device.
    test::writeFile(getenv("MOTRASK_CONFIG"), "port3 = " + missing + "\n");
    MachinePanel panel;
    run(panel, [&](MachinePanelWindow& window) {
        choose(window, P::portListId, 2);
        type(window, P::distanceEditId, QStringLiteral("5"));
        click(window, P::moveButtonId);
        const auto shown = [&] { return window.controlText(P::stateLabelId); };
        // Waits up to 200 x 10 ms for the reason instead of a fixed time, and stops as soon as the
        // label names the path.
        for (int i = 0; i < 200 && !shown().contains(QString::fromStdString(missing)); ++i)
            QTest::qWait(10);
        EXPECT_TRUE(shown().contains(QString::fromStdString(missing))) << shown().toStdString();
        // The label still holds the failure here, so seeing "执行完成" below proves that the good move
        // replaced it.
        choose(window, P::portListId, 0);
        click(window, P::moveButtonId);
        for (int i = 0; i < 200 && shown() != QStringLiteral("执行完成"); ++i)
            QTest::qWait(10);
        EXPECT_EQ(shown(), QStringLiteral("执行完成"));
        click(window, P::closeButtonId);
    });
}

TEST_F(MachinePanelWindowTest, LaserStartsOffAtEveryOpening) {
    InterfaceSettings settings;
    // Stored as on, so an unticked box at opening shows that the setting is not taken over into
    // the panel.
    settings.dozazOn = 1;
    store(settings);
    for (int opening = 0; opening < 2; ++opening) {
        MachinePanel panel;
        run(panel, [&](MachinePanelWindow& window) {
            auto* laser = window.control<QCheckBox>(P::laserCheckId);
            ASSERT_NE(laser, nullptr);
            EXPECT_FALSE(laser->isChecked());
            click(window, P::moveButtonId);
            // Ticked between two moves, so each opening logs one move with the laser off and one
            // with it on. The second opening also shows that the tick left by the first does not
            // carry over.
            laser->click();
            click(window, P::moveButtonId);
            click(window, P::closeButtonId);
        });
    }
    const std::vector<std::string> moves = logOf("QX_SoloAxisMove");
    // The log is kept across both openings: 2 x 2 moves, the even ones without the laser and the
    // odd ones with it.
    ASSERT_EQ(moves.size(), 4u);
    for (size_t i = 0; i < moves.size(); ++i)
        EXPECT_NE(moves[i].find(i % 2 ? " laser=1 " : " laser=0 "), std::string::npos) << i;
    EXPECT_EQ(readInterfaceSettings(interfaceMsgPath()).settings.dozazOn, 1);
}

TEST_F(MachinePanelWindowTest, EveryCallGoesToTheOnePortShown) {
    struct Case {
        int stored;
        const char* shown;
    };
    // A stored port outside the list is brought to its nearer end: 12 shows COM8 and 0 shows COM1.
    for (const Case& c : {Case{12, "COM8"}, Case{0, "COM1"}}) {
        SCOPED_TRACE(c.stored);
        std::filesystem::remove(m_log);
        InterfaceSettings settings;
        settings.port = c.stored;
        store(settings);
        std::vector<int> profile;
        MachinePanel panel([&](int port) { profile.push_back(port); });
        run(panel, [&](MachinePanelWindow& window) {
            EXPECT_EQ(window.control<QComboBox>(P::portListId)->currentText(),
                      QString::fromLatin1(c.shown));
            click(window, P::moveButtonId);
            click(window, P::storeAnchorButtonId);
            choose(window, P::homeSourceListId, 2); // "当前位置"
            EXPECT_EQ(window.control<QComboBox>(P::homeSourceListId)->currentText(),
                      QStringLiteral("当前位置"));
            click(window, P::setHomeButtonId);
            click(window, P::readButtonId);
            click(window, P::closeButtonId);
        });
        EXPECT_TRUE(profile.empty()); // showing the stored port writes nothing
        const std::string port = std::string(c.shown).substr(3);
        // The four are the move, the anchor, the home point and the request for a reading. The
        // window closes before the first table read, which would name no port anyway.
        EXPECT_EQ(ports(), std::vector<std::string>(4, port));
        const std::vector<std::string> setPos = logOf("QX_SetPos");
        // Storing the anchor sends code 0, and setting home with "当前位置" chosen sends code 5, in
        // the order of the clicks.
        EXPECT_EQ(setPos, (std::vector<std::string>{
                              "QX_SetPos code=0 point=1 port=" + port + " reserved=0",
                              "QX_SetPos code=5 point=1 port=" + port + " reserved=0"}));
        // Closing by the button stores the port that was shown, so the 12 in the file becomes 8
        // and the 0 becomes 1.
        EXPECT_EQ(readInterfaceSettings(interfaceMsgPath()).settings.port, std::stoi(port));
    }

    // Choosing another port writes the profile and takes every later call there.
    std::filesystem::remove(m_log);
    std::vector<int> profile;
    MachinePanel panel([&](int port) { profile.push_back(port); });
    run(panel, [&](MachinePanelWindow& window) {
        choose(window, P::portListId, 2);
        click(window, P::storeAnchorButtonId);
        click(window, P::moveButtonId);
        click(window, P::closeButtonId);
    });
    // One choice makes exactly one callback, with the port number 3 and not the list index 2.
    EXPECT_EQ(profile, std::vector<int>{3});
    EXPECT_EQ(ports(), (std::vector<std::string>{"3", "3"}));
}

TEST_F(MachinePanelWindowTest, ReadingShowsTheStoredPointsAfterAJog) {
    MachinePanel panel;
    run(panel, [&](MachinePanelWindow& window) {
        // Until a reading has succeeded there is no table to show, so both axis lists start
        // disabled.
        EXPECT_FALSE(window.control(P::homeAxisListId)->isEnabled());
        EXPECT_FALSE(window.control(P::anchorAxisListId)->isEnabled());
        const auto readAnchor = [&window, this](int axis) {
            choose(window, P::anchorAxisListId, axis);
            click(window, P::storeAnchorButtonId);
            // Counted before the click, so that the check after 300 ms shows no table read has
            // gone out yet.
            const size_t requests = logOf("QX_GetMachinePosData").size();
            click(window, P::readButtonId);
            QTest::qWait(300); // the first wait is 500 ms
            EXPECT_EQ(logOf("QX_GetMachinePosData").size(), requests);
            // Brings the time since the click to about 700 ms, past the first wait of 500 ms, so
            // the answer is in and the lists are enabled.
            QTest::qWait(400);
            EXPECT_TRUE(window.control(P::anchorAxisListId)->isEnabled());
            return window.controlText(P::anchorValueId);
        };
        choose(window, P::homeSourceListId, 0);
        click(window, P::setHomeButtonId); // home at the machine origin
        EXPECT_EQ(readAnchor(0).isEmpty(), false);
        EXPECT_EQ(window.controlText(P::homeValueId), QStringLiteral("0.000000"));
        // The start position is not assumed to be 0; the jog is checked as a difference from this
        // value.
        const double x = window.controlText(P::anchorValueId).toDouble();
        choose(window, P::anchorAxisListId, 1);
        const QString y = window.controlText(P::anchorValueId);
        type(window, P::distanceEditId, QStringLiteral("25"));
        type(window, P::speedEditId, QStringLiteral("6"));
        click(window, P::moveButtonId);
        // readAnchor stores the anchor again after the move, so it must lie exactly 25 mm further.
        // The text is built with six decimals to match the label's format.
        EXPECT_EQ(readAnchor(0), QString::asprintf("%f", x + 25.0));
        // Another axis shows from the table without asking the machine.
        choose(window, P::anchorAxisListId, 1);
        EXPECT_EQ(window.controlText(P::anchorValueId), y);
        click(window, P::closeButtonId);
    });
    // Two readings, each with one request and one table read; switching the axis in between added
    // none.
    EXPECT_EQ(logOf("QX_GetMachinePosData").size(), 2u);
    EXPECT_EQ(logOf("QX_LookMachinePos").size(), 2u);
}

TEST_F(MachinePanelWindowTest, NoAnswerEndsAfterThreeRequestsEachTime) {
    // A panel closed by its close box while polling leaves the next one all three attempts.
    MachinePanel first({}, "MotraskSilent");
    run(first, [&](MachinePanelWindow& window) {
        click(window, P::readButtonId);
        // Just over one wait of 500 ms, so one table read has failed and two attempts are still
        // open when the close box is used.
        QTest::qWait(600);
        window.close();
    });
    EXPECT_EQ(logOf("QX_GetMachinePosData").size(), 1u);
    EXPECT_EQ(log().back(), "QX_StopNow");

    std::filesystem::remove(m_log);
    MachinePanel second({}, "MotraskSilent");
    run(second, [&](MachinePanelWindow& window) {
        click(window, P::readButtonId);
        // Long enough for all three attempts. A fourth one, should the polling not stop, would
        // turn up in the full log compared at the end.
        QTest::qWait(1400);
        EXPECT_EQ(window.controlText(P::homeValueId), QString());
        EXPECT_FALSE(window.control(P::homeAxisListId)->isEnabled());
        click(window, P::readButtonId);
        QTest::qWait(1400);
        // A request made while the one before is still polling gets three attempts of its own.
        click(window, P::readButtonId);
        // 3 + 3 reads from the first two requests and 2 from the one still running make 8. Waiting
        // for the count rather than a time makes sure the next click lands between the second and
        // the third attempt.
        EXPECT_TRUE(QTest::qWaitFor([this] { return logOf("QX_GetMachinePosData").size() == 8; },
                                    2000)); // two attempts
        click(window, P::readButtonId);
        QTest::qWait(1400);
        click(window, P::closeButtonId);
    });
    const std::string look = "QX_LookMachinePos port=1 reserved=0";
    const std::string get = "QX_GetMachinePosData table=set ignored=set";
    // The third request shows only two reads because the fourth took over, and the fourth still
    // gets three. No QX_StopNow follows, since this window was closed by its button.
    EXPECT_EQ(log(), (std::vector<std::string>{look, get, get, get, look, get, get, get, look, get,
                                               get, look, get, get, get}));
}

TEST_F(MachinePanelWindowTest, StateMessagesShowTheirTexts) {
    MachinePanel panel({}, "MotraskSilent");
    run(panel, [&](MachinePanelWindow& window) {
        EXPECT_EQ(window.controlText(P::stateLabelId), QString());
        struct Step {
            uint32_t message;
            int64_t first;
            const char* shown;
        };
        // The order matters, since each row starts from the label the one before left. The last
        // row sends 2, which as a state message would read "正在执行中", so an unchanged label proves
        // that the panel tells the two messages apart.
        const Step steps[] = {
            {machineStateMessage, 2, "正在执行中"},
            {machineStateMessage, 1, "正在执行中"}, // no text of its own: the label stays
            {machineStateMessage, 0, "执行完成"},
            {outputProgressMessage, 2, "执行完成"}, // the output dialog's message is not for it
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.first);
            // Posting only queues the message; the label changes once the wait below lets the
            // event loop deliver it.
            ASSERT_TRUE(
                platform::postWindowMessage(window.stateWindow(), step.message, step.first, 0));
            QTest::qWait(10);
            EXPECT_EQ(window.controlText(P::stateLabelId), QString::fromUtf8(step.shown));
        }
        click(window, P::closeButtonId);
    });
}

TEST_F(MachinePanelWindowTest, CloseBoxStopsTheMachineAndStoresNothing) {
    InterfaceSettings settings;
    settings.port = 4;
    store(settings);
    MachinePanel panel;
    run(panel, [&](MachinePanelWindow& window) {
        // Entry 6 is port 7. It must not reach the settings file, which still holds 4 after the
        // close box.
        choose(window, P::portListId, 6);
        // The position buttons have consecutive ids starting at position 1, so + 8 is position 9.
        click(window, P::firstPositionButtonId + 8);
        window.close();
    });
    EXPECT_EQ(log(), std::vector<std::string>{"QX_StopNow"});
    EXPECT_EQ(readInterfaceSettings(interfaceMsgPath()).settings.port, 4);
    EXPECT_EQ(panel.position(), 9); // the view still takes the position

    // Escape presses "关闭": the settings are stored and nothing is stopped.
    std::filesystem::remove(m_log);
    MachinePanel again;
    run(again, [&](MachinePanelWindow& window) {
        choose(window, P::portListId, 6);
        // Sent to the window itself, so it is the dialog's own handling of Escape that is tested
        // and not that of a single control.
        QTest::keyClick(&window, Qt::Key_Escape);
    });
    EXPECT_TRUE(log().empty());
    EXPECT_EQ(readInterfaceSettings(interfaceMsgPath()).settings.port, 7);
}

TEST_F(MachinePanelWindowTest, PositionButtonsMoveTheMarkAndTextsComeFromTheTable) {
    // Writes default settings so that the mark starts at position 3, as the first pixel check
    // expects.
    store(InterfaceSettings{});
    MachinePanel panel;
    run(panel, [&](MachinePanelWindow& window) {
        EXPECT_EQ(window.windowTitle(), QStringLiteral("机器操作"));
        EXPECT_EQ(window.controlText(P::firstPositionButtonId), QStringLiteral("左上角"));
        EXPECT_EQ(window.controlText(P::readGroupId), QStringLiteral("读设备信息"));
        EXPECT_EQ(window.control<QComboBox>(P::axisListId)->count(), 7);
        EXPECT_EQ(window.control<QComboBox>(P::axisListId)->itemText(6), QStringLiteral("送料轴"));
        QWidget* frame = window.control(P::positionFrameId);
        ASSERT_NE(frame, nullptr);
        const auto blackAt = [frame](int position) {
            // Paints the frame into an image, so the check sees what is drawn and not just the
            // number kept in the panel.
            const QImage image = frame->grab().toImage();
            // The rectangle comes from positionMark, so the sampled point follows the frame's size
            // instead of relying on fixed pixels.
            const QPoint centre = positionMark(frame->contentsRect(), position).center();
            return image.pixelColor(centre) == QColor(Qt::black);
        };
        EXPECT_TRUE(blackAt(3));
        EXPECT_FALSE(blackAt(7));
        click(window, P::firstPositionButtonId + 6);
        // Both places are checked again after the click: the new mark must appear and the old one
        // must be gone.
        EXPECT_TRUE(blackAt(7));
        EXPECT_FALSE(blackAt(3));
        test::saveScreenshot(window, QStringLiteral("machine-panel"));
        click(window, P::closeButtonId);
    });
    // Button + 6 is position 7, and closing by the button writes it to the settings.
    EXPECT_EQ(readInterfaceSettings(interfaceMsgPath()).settings.DataCoordinatePosition, 7);
}

} // namespace
} // namespace brenvox
