// The engraving output dialog's window driven by its control ids, with the output dialog, the
// frame dialog, the preview and the trajectory editor it opens, and the driver library's call
// log as the witness of what reached the machine.
#include "output/windows/EngraveOutputWindow.h"

#include "machine/JobTimeEstimate.h"
#include "machine/windows/OutputWindow.h"
#include "output/PreviewDialog.h"
#include "output/TrajectoryEditor.h"

#include "model/RingOps.h"
#include "params/ParameterFiles.h"
#include "params/RegMsg.h"
#include "params/Startup.h"
#include "platform/FileDialogService.h"
#include "platform/LocalNotify.h"
#include "platform/MessageService.h"
#include "platform/ui/WidgetServices.h"
#include "view/CBrenvoxView.h"

#include "support/Drawing.h"
#include "support/TestSupport.h"
#include "support/WidgetSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace brenvox {
namespace {

using D = EngraveOutputDialog;

// The log is read again on each call, so the result covers the calls made up to that moment. A log
// that does not exist yet gives an empty list, not an error.
std::vector<std::string> logLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> callsOf(const std::string& path, const std::string& function) {
    std::vector<std::string> calls;
    // A line counts when the name is followed by a space or is the whole line. A bare prefix test
    // would also take in functions whose longer names begin with the same letters.
    for (const std::string& line : logLines(path))
        if (line.rfind(function + " ", 0) == 0 || line == function)
            calls.push_back(line);
    return calls;
}

template <class T = QWidget>
T* child(QWidget& window, int id) {
    // Each control's object name is its id written as a number. The result is null when there is
    // no such child or when it is of another type than T.
    return window.findChild<T*>(QString::number(id));
}

void click(QWidget& window, int id) {
    // Qt ignores click() on a disabled button, so without the enabled check a step could do
    // nothing and go unnoticed. A failed ASSERT leaves only this function; the caller's steps go
    // on.
    auto* button = child<QAbstractButton>(window, id);
    ASSERT_NE(button, nullptr) << id;
    ASSERT_TRUE(button->isEnabled()) << id;
    button->click();
}

// Types the text into the edit as the operator does (the edit emptied first).
void type(QWidget& window, int id, const QString& text) {
    auto* edit = child<QLineEdit>(window, id);
    ASSERT_NE(edit, nullptr) << id;
    // Real key events pass through the edit's validator and raise the signals of editing by hand,
    // which setText() would skip.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

bool waitFor(const std::function<bool()>& done, int timeoutMs = 30000) {
    QElapsedTimer clock;
    clock.start();
    // The loop handles events while it waits, because timers, paints and results posted from other
    // threads reach the window only that way. A plain sleep would hold up what is being waited
    // for.
    while (!done() && clock.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The condition is asked once more at the end, so something that became true during the last
    // round still counts.
    return done();
}

QString statusOf(QWidget& window) {
    return child<QLabel>(window, D::statusId)->text();
}

// A test calls open() for the drawing and then run() with its steps. Inside the steps, process()
// has to come before a job can be sent with startOutput(), and afterwards the test reads the call
// log and the stored settings.
class EngraveOutputWindowTest : public testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before a widget is made.
        test::widgetApplication();
        runStartup();
        // The file is removed first so that the call below creates it with known values and does
        // not merely verify what an earlier test left.
        std::filesystem::remove(regMsgPath());
        createOrVerifyRegMsg(regMsgPath(), "x"); // every pen draws outlines
        // The dialog stores the port, the path order and the closure in this file, so choices from
        // one test would otherwise be the starting values of the next.
        std::filesystem::remove(interfaceMsgPath());
        createOrVerifyInterfaceMsg(interfaceMsgPath());
        m_folder = test::makeTempDir("engrave");
        m_log = (m_folder / "calls.log").string();
        // The log lies in the test's own folder, so counts of calls are not mixed with those of
        // other tests.
        setenv("MOTRASK_LOG", m_log.c_str(), 1);
        const std::string config = (m_folder / "Motrask.conf").string();
        // The configuration is empty but present, so no setting from elsewhere on the computer
        // takes its place. A test that needs motion settings writes over it before its run.
        test::writeFile(config, "\n");
        setenv("MOTRASK_CONFIG", config.c_str(), 1);
        registerMachineDialogWindows(m_services);
    }
    void TearDown() override {
        // Environment variables belong to the whole process and would otherwise still point into
        // this test's folder when later tests run.
        unsetenv("MOTRASK_LOG");
        unsetenv("MOTRASK_CONFIG");
    }

    // Opens the plot file and gives a view its first update, as a document window does.
    void open(const std::string& hpgl) {
        const std::filesystem::path path = m_folder / "drawing.plt";
        test::writeFile(path, hpgl);
        // A failed ASSERT here returns from open() alone and leaves the view null.
        ASSERT_TRUE(platform::openDocumentFile(m_document, path.string()));
        m_view = std::make_unique<CBrenvoxView>(m_document, nullptr);
        m_view->resize(400, 300);
        m_view->onInitialUpdate();
    }

    // Runs the dialog as the Engrave output command does; `steps` drive the open window and end
    // by leaving it.
    void run(const std::function<void(QWidget&)>& steps) {
        // The dialog, its machine and the window refer to one another in this order, so as locals
        // they are destroyed in reverse, the window first.
        D dialog(m_document, m_view->drawing().params());
        EngraveOutputMachine machine(dialog);
        // Steps reach the machine's estimate through this pointer. It refers to a local object and
        // is cleared once the window has closed.
        m_machine = &machine;
        EngraveOutputWindow window(dialog, machine, m_view->drawing().layers().head(),
                                   [this] { m_document.SetModifiedFlag(true); });
        bool ran = false;
        // The steps are registered before runModal(), which does not return until the window is
        // closed.
        test::whenModalOpens([&](QWidget& modal) {
            ran = true;
            steps(modal);
            // A step that failed must not leave the test waiting on the window.
            if (modal.isVisible())
                static_cast<QDialog&>(modal).done(0);
        });
        window.runModal();
        m_machine = nullptr;
        // If the window had never opened, none of the checks in the steps would have run and the
        // test would pass without testing anything.
        EXPECT_TRUE(ran);
    }

    // Processes and waits for "完成".
    static void process(QWidget& window) {
        click(window, D::processId);
        // The three buttons are looked at straight after the click, before further events are
        // handled, to see that they are locked for the time of the run.
        EXPECT_FALSE(child(window, D::trajectoryId)->isEnabled());
        EXPECT_FALSE(child(window, D::startOutputId)->isEnabled());
        EXPECT_FALSE(child(window, D::previewId)->isEnabled());
        ASSERT_TRUE(waitFor([&] { return statusOf(window) == QStringLiteral("完成"); }));
        EXPECT_TRUE(child(window, D::startOutputId)->isEnabled());
    }

    // "开始输出", then `choose` on the output dialog.
    static void startOutput(QWidget& window, const std::function<void(QWidget&)>& choose) {
        bool asked = false;
        // The click below blocks while the output dialog is open, so what to do in it has to be
        // registered first. `choose` must end with the dialog closed.
        test::whenModalOpens([&](QWidget& output) {
            asked = true;
            EXPECT_EQ(output.objectName(), QStringLiteral("149"));
            choose(output);
        });
        click(window, D::startOutputId);
        EXPECT_TRUE(asked);
    }

    std::filesystem::path m_folder;
    std::string m_log;
    EngraveOutputMachine* m_machine = nullptr; // while `run` runs
    platform::WidgetServices m_services;
    // The document is declared before the view that refers to it, so the view is destroyed first.
    CBrenvoxDoc m_document;
    std::unique_ptr<CBrenvoxView> m_view;
};

// A 100 x 50 mm rectangle (40 units per millimetre) and a line on pen 2.
const char* const rectangle =
    "SP1;PU0,0;PD4000,0,4000,2000,0,2000,0,0;SP2;PU100,100;PD900,900;SP0;";

TEST_F(EngraveOutputWindowTest, SendsTheJobAsTypedToTheMachineAndIntoAFile) {
    open(rectangle);
    platform::RecordingMessageService messages;
    platform::ScriptedFileDialogService files;
    const std::string out = (m_folder / "job.out").string();
    // The answers are handed out in this order, one for each file dialog that opens.
    files.answer(std::nullopt); // the first save is cancelled
    files.answer(platform::FileDialogChoice{out, 0});
    run([&](QWidget& window) {
        EXPECT_EQ(window.windowTitle(), QStringLiteral("输出雕刻"));
        // The spacing starts at the drawing's size plus 1 mm: 50 + 1 = 51 between rows, and 100 +
        // 1 = 101 between columns, as the job shows below.
        EXPECT_EQ(child<QLineEdit>(window, D::rowSpacingId)->text(), "51");
        // The list has one row for each of the drawing's two pens.
        EXPECT_EQ(child<QComboBox>(window, D::listId)->count(), 2);
        EXPECT_FALSE(child(window, D::listId)->isEnabled());
        // Three of the typed values are out of range on purpose: 0 rows reach the machine as 1,
        // 6000000 feeds as 5000000, and a closure of 1.5 as 1.
        type(window, D::rowsId, QStringLiteral("0"));
        type(window, D::columnsId, QStringLiteral("3"));
        type(window, D::feedCountId, QStringLiteral("6000000"));
        type(window, D::closureId, QStringLiteral("1.5"));
        // The feed length is the number of rows times the row spacing, and with 0 typed it is 0 *
        // 51 = 0.00. The raised row count appears in the job, not in this field.
        EXPECT_EQ(child<QLineEdit>(window, D::feedLengthId)->text(), "0.00");
        click(window, D::shortestPathId);
        // The combo box reports the operator's choice through activated().
        auto* port = child<QComboBox>(window, D::portId);
        // The index counts from 0 and the port from 1, so index 2 is sent and stored as port 3.
        port->setCurrentIndex(2);
        emit port->activated(2);
        process(window);
        test::saveScreenshot(window, QStringLiteral("engrave-output-processed"));

        // Five million feeds are more than the machine takes: it refuses the job, and the
        // dialog says so instead of "完成".
        startOutput(window, [](QWidget& output) { click(output, OutputDialog::toMachineId); });
        // The wait is for the end of the waiting text and not for one result, so a wrong ending
        // shows in the next check at once and not as a timeout.
        EXPECT_TRUE(waitFor([&] { return statusOf(window) != QStringLiteral("等待..."); }));
        EXPECT_EQ(statusOf(window), QStringLiteral("输出失败"));
        EXPECT_NE(child<QProgressBar>(window, D::progressId)->value(), 100);
        // The library's reason follows in a message box.
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts()[0].startsWith("the job is beyond the machine's range"))
            << messages.texts()[0].toStdString();

        // Only the feed count changes. The drawing is not processed again, so a refused job must
        // leave the processed output ready for another try.
        type(window, D::feedCountId, QStringLiteral("2"));
        // A cancelled save keeps the output dialog open; the second one takes the file.
        startOutput(window, [&](QWidget& output) {
            click(output, OutputDialog::toFileId);
            // The dialog must still be there after the cancelled save, or the second click would
            // have nothing to press.
            EXPECT_TRUE(output.isVisible());
            click(output, OutputDialog::toFileId);
        });
        EXPECT_TRUE(waitFor([&] { return statusOf(window) == QStringLiteral("完成"); }));
        click(window, D::exitId);
    });

    const std::vector<std::string> jobs = callsOf(m_log, "QX_DataProcess");
    // The refused job is in the log as well, since the call reached the library before it was
    // turned down.
    ASSERT_EQ(jobs.size(), 2u);
    for (const std::string& job : jobs) {
        SCOPED_TRACE(job);
        // The space after each value is part of the search, so that "rows=1 " does not match a
        // value such as 10.
        for (const char* field :
             {"source=0 ", "shortestPath=1 ", "position=3 ", "message=1125 ", "port=3 ",
              "width=100 ", "height=50 ", "array=1 ", "rows=1 ", "columns=3 ", "columnSpacing=101 ",
              "rowSpacing=51 ", "closure=1 "})
            EXPECT_NE(job.find(field), std::string::npos) << field;
    }
    EXPECT_NE(jobs[0].find("feedCount=5000000 "), std::string::npos);
    EXPECT_NE(jobs[1].find("feedCount=2 "), std::string::npos);
    // Target 0 is the job sent to the machine, and target 2 the one written into a file.
    EXPECT_NE(jobs[0].find("target=0"), std::string::npos);
    EXPECT_NE(jobs[1].find("target=2"), std::string::npos);
    EXPECT_NE(jobs[1].find("file=" + out), std::string::npos);
    EXPECT_GT(std::filesystem::file_size(out), 0u);
    EXPECT_EQ(callsOf(m_log, "QX_StopNow").size(), 1u); // on leaving

    // The settings are read back from the file after the dialog has closed. They hold the limited
    // closure of 1.0, not the 1.5 that was typed.
    const InterfaceSettings stored = readInterfaceSettings(interfaceMsgPath()).settings;
    EXPECT_EQ(stored.port, 3);
    EXPECT_EQ(stored.pathOrder, 1);
    EXPECT_DOUBLE_EQ(stored.closureCompensation, 1.0);
}

TEST_F(EngraveOutputWindowTest, TracesTheFrameAndSendsEarlierFiles) {
    open(rectangle);
    platform::RecordingMessageService messages;
    platform::ScriptedFileDialogService files;
    const std::filesystem::path empty = m_folder / "empty.out";
    test::writeFile(empty, "");
    const std::string out = (m_folder / "earlier.out").string();
    // The three answers serve the save, the empty file and then the saved file once more, in the
    // order in which the steps below open the dialogs.
    files.answer(platform::FileDialogChoice{out, 0});
    files.answer(platform::FileDialogChoice{empty.string(), 0});
    files.answer(platform::FileDialogChoice{out, 0});

    auto frame = [&](QWidget& window, bool cut) {
        startOutput(window, [&](QWidget& output) {
            // Three windows are nested here, and the steps for the inner one are registered before
            // the click that opens it, because that click does not return until the inner dialog
            // closes.
            test::whenModalOpens([&](QWidget& frameDialog) {
                EXPECT_EQ(frameDialog.objectName(), QStringLiteral("280"));
                EXPECT_EQ(child<QLineEdit>(frameDialog, FrameDialog::speedId)->text(), "2.000");
                type(frameDialog, FrameDialog::minPowerId, QStringLiteral("10"));
                type(frameDialog, FrameDialog::maxPowerId, QStringLiteral("30"));
                click(frameDialog, cut ? FrameDialog::cutId : FrameDialog::moveId);
                if (cut)
                    test::saveScreenshot(frameDialog, QStringLiteral("frame-dialog"));
                click(frameDialog, FrameDialog::okId);
            });
            if (cut)
                test::saveScreenshot(output, QStringLiteral("output-dialog"));
            click(output, OutputDialog::frameId);
        });
    };
    auto choosePort = [](QWidget& window, int index) {
        auto* port = child<QComboBox>(window, D::portId);
        // Setting the index from code does not raise activated(), so the signal is sent by hand as
        // if the operator had chosen the entry.
        port->setCurrentIndex(index);
        emit port->activated(index);
    };

    run([&](QWidget& window) {
        process(window);
        choosePort(window, 2);
        frame(window, true);
        frame(window, false);
        // The first two entries cannot take a frame: each attempt must end in a message and write
        // nothing.
        for (const int refused : {0, 1}) {
            choosePort(window, refused);
            frame(window, true);
        }
        choosePort(window, 3);
        // An .out file written, then the empty file (nothing sent), then the file again.
        startOutput(window, [](QWidget& output) { click(output, OutputDialog::toFileId); });
        ASSERT_TRUE(waitFor([&] { return statusOf(window) == QStringLiteral("完成"); }));
        // The first round is answered with the empty file and the second with the file written
        // above, so one job is expected from the two.
        for (int i = 0; i < 2; ++i) {
            startOutput(window, [](QWidget& output) { click(output, OutputDialog::fromFileId); });
        }
        ASSERT_TRUE(waitFor([&] { return statusOf(window) == QStringLiteral("完成"); }));
        click(window, D::exitId);
    });

    const std::vector<std::string> frames = callsOf(m_log, "QX_WriteData");
    // Four frames were asked for, but the two on the refused ports never reached the machine.
    ASSERT_EQ(frames.size(), 2u);
    // Only the start of the call is compared, with its port, length and first bytes. The cutting
    // frame is 47 bytes long and the moving one 39, so the choice in the dialog changes what is
    // sent.
    EXPECT_EQ(frames[0].rfind("QX_WriteData port=3 count=47 bytes=C5 02 00 00 02 04 35 C0 01 0C 66 "
                              "C0 02 26 33 D2 00 03",
                              0),
              0u)
        << frames[0];
    EXPECT_EQ(
        frames[1].rfind("QX_WriteData port=3 count=39 bytes=C5 02 00 00 02 04 35 D2 00 02", 0), 0u)
        << frames[1];
    EXPECT_EQ(messages.texts().count(QStringLiteral("Port Number is error")), 2);

    const std::vector<std::string> jobs = callsOf(m_log, "QX_DataProcess");
    ASSERT_EQ(jobs.size(), 2u); // the empty file sent nothing
    EXPECT_NE(jobs[0].find("target=2"), std::string::npos);
    // The size handed over is the length of the file plus a fixed 328, so it follows the file
    // actually written and needs no expected length here.
    const std::string size = "size=" + std::to_string(328 + std::filesystem::file_size(out));
    // Source 1 marks a job that comes from a file; processed output is sent with source 0.
    EXPECT_EQ(jobs[1].rfind("QX_DataProcess source=1 " + size + " ", 0), 0u) << jobs[1];
    EXPECT_NE(jobs[1].find("port=4"), std::string::npos);
}

TEST_F(EngraveOutputWindowTest, PreviewsTheArrayAndEditsATrajectoryOfTheDrawing) {
    open(rectangle);
    // The corners are taken inside the steps but compared after the window has closed, so they
    // live outside the lambda.
    test::Corners before;
    run([&](QWidget& window) {
        process(window);
        type(window, D::rowsId, QStringLiteral("2"));
        type(window, D::columnsId, QStringLiteral("3"));
        bool previewed = false;
        test::whenModalOpens([&](QWidget& preview) {
            previewed = true;
            // The preview opens with the rows typed in the main window, not with values of its
            // own.
            EXPECT_EQ(child<QLineEdit>(preview, PreviewDialog::rowsId)->text(), "2");
            EXPECT_EQ(child<QLineEdit>(preview, PreviewDialog::sheetWidthId)->text(), "1200");
            type(preview, PreviewDialog::rowSpacingId, QStringLiteral("60"));
            type(preview, PreviewDialog::columnSpacingId, QStringLiteral("110"));
            click(preview, PreviewDialog::inputId);
            // The new array appears on the screen only when the paint events have been handled, so
            // they are run before the picture is taken.
            QCoreApplication::processEvents();
            test::saveScreenshot(preview, QStringLiteral("preview"));
            // The copies are drawn: the area is not all white.
            const QImage area = child(preview, PreviewDialog::areaId)->grab().toImage();
            int dark = 0;
            for (int y = 0; y < area.height(); ++y)
                for (int x = 0; x < area.width(); ++x)
                    dark += qGray(area.pixel(x, y)) < 100;
            // The limit is low on purpose: it shows that lines were drawn without depending on
            // exact widths, smoothing or scale.
            EXPECT_GT(dark, 200);
            click(preview, PreviewDialog::okId);
        });
        click(window, D::previewId);
        EXPECT_TRUE(previewed);
        // Leaving with OK carries the preview's spacing back into the window, and the feed length
        // follows: 2 rows * 60 = 120.00.
        EXPECT_EQ(child<QLineEdit>(window, D::rowSpacingId)->text(), "60");
        EXPECT_EQ(child<QLineEdit>(window, D::columnSpacingId)->text(), "110");
        EXPECT_EQ(child<QLineEdit>(window, D::feedLengthId)->text(), "120.00");

        // Processing and previewing leave the document unmodified, so the change seen at the end
        // comes from the trajectory editor.
        EXPECT_FALSE(m_document.IsModified());
        before = test::cornersOf(*m_view->drawing().layers().head()->paths);
        bool edited = false;
        test::whenModalOpens([&](QWidget& editor) {
            edited = true;
            EXPECT_EQ(child<QListWidget>(editor, TrajectoryEditor::layerListId)->count(), 2);
            EXPECT_EQ(child<QListWidget>(editor, TrajectoryEditor::pathListId)->count(), 1);
            // The buttons are used only once the title reads as expected. The ASSERT leaves just
            // these steps if that never happens.
            ASSERT_TRUE(
                waitFor([&] { return editor.windowTitle() == QStringLiteral("轨迹编辑"); }));
            click(editor, TrajectoryEditor::reverseId);
            type(editor, TrajectoryEditor::stepId, QStringLiteral("1000"));
            click(editor, TrajectoryEditor::startPointId);
            // The typed 1000 is limited to 500 when the start point is moved, and the edit shows
            // the value that was used.
            EXPECT_EQ(child<QLineEdit>(editor, TrajectoryEditor::stepId)->text(), "500");
            test::saveScreenshot(editor, QStringLiteral("trajectory-editor"));
            click(editor, TrajectoryEditor::okId);
        });
        click(window, D::trajectoryId);
        EXPECT_TRUE(edited);
        // Opening the editor drops the processed output, so the status may no longer claim a
        // finished run.
        EXPECT_TRUE(statusOf(window).isEmpty());
        EXPECT_EQ(m_document.outputJob().layers.head(), nullptr); // freed before editing
        // Nothing processed: only sending a file can be chosen.
        startOutput(window, [](QWidget& output) {
            EXPECT_FALSE(child(output, OutputDialog::toMachineId)->isEnabled());
            EXPECT_TRUE(child(output, OutputDialog::fromFileId)->isEnabled());
            click(output, OutputDialog::exitId);
        });
        click(window, D::exitId);
    });
    EXPECT_TRUE(m_document.IsModified());
    // The square was reversed (its start step of 500 is a whole number of laps): it starts at
    // its first stretch's former end and runs the other way.
    ASSERT_EQ(before.size(), 5u);
    const test::Corners after = test::cornersOf(*m_view->drawing().layers().head()->paths);
    // Reversing turns the corners 0 1 2 3 0 into 1 0 3 2 1. Moving the start by 500 over four
    // stretches is 125 full laps and changes nothing more.
    EXPECT_EQ(after, (test::Corners{before[1], before[0], before[3], before[2], before[1]}));
    EXPECT_TRUE(callsOf(m_log, "QX_DataProcess").empty());
}

QString estimateOf(QWidget& window) {
    return child<QLabel>(window, EngraveOutputMachine::estimateId)->text();
}

// The estimate follows the processed output and the array as typed, the progress bar says how
// long the output still needs while it runs, and the machine time the simulated machine reports
// afterwards is what was estimated.
TEST_F(EngraveOutputWindowTest, ShowsHowLongTheJobTakes) {
    open(rectangle);
    // This replaces the empty configuration from SetUp and has to happen before the run, so that
    // the library and the estimate work from the same acceleration and travel speed.
    test::writeFile(m_folder / "Motrask.conf", "acceleration = 800\ntravelSpeed = 120\n");
    double estimated = 0.0;
    run([&](QWidget& window) {
        EXPECT_EQ(estimateOf(window), QStringLiteral("预计用时: —"));
        process(window);
        const QString one = estimateOf(window);
        // The estimate exists only after processing, so its presence is asserted before it is
        // read.
        ASSERT_TRUE(m_machine->estimate());
        EXPECT_EQ(one,
                  QStringLiteral("预计用时: ") + durationText(m_machine->estimate()->seconds()));
        const double single = m_machine->estimate()->seconds();
        // The rectangle's 300 mm at the default 20 mm/s, its line, and the travels.
        EXPECT_GT(single, 300.0 / 20.0);
        EXPECT_LT(single, 400.0 / 20.0);
        type(window, D::columnsId, QStringLiteral("3"));
        ASSERT_TRUE(m_machine->estimate());
        // Three copies take more than three times as long as one, because the travels between the
        // copies are added.
        EXPECT_GT(m_machine->estimate()->seconds(), 3.0 * single);
        EXPECT_NE(estimateOf(window), one);

        // The preview estimates its own array.
        test::whenModalOpens([&](QWidget& preview) {
            const auto* label = child<QLabel>(preview, PreviewDialog::estimateId);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), estimateOf(window)); // one row, three columns
            type(preview, PreviewDialog::rowsId, QStringLiteral("2"));
            click(preview, PreviewDialog::inputId);
            EXPECT_NE(label->text(), estimateOf(window));
            test::saveScreenshot(preview, QStringLiteral("preview-estimate"));
            // Cancelling must leave the main window at one row and three columns, and that is the
            // array whose estimate is read next.
            click(preview, PreviewDialog::cancelId);
        });
        click(window, D::previewId);

        // The value is read before the job starts, to be compared later with the time the machine
        // reports.
        estimated = m_machine->estimate()->seconds();
        startOutput(window, [](QWidget& output) { click(output, OutputDialog::toMachineId); });
        // Before the library has reported anything the whole job is still to run.
        auto* bar = child<QProgressBar>(window, D::progressId);
        // No events have been handled since the dialog closed, so the remaining time must still be
        // the whole estimate.
        EXPECT_EQ(bar->format(), QStringLiteral("%p%  剩余 ") + durationText(estimated));
        test::saveScreenshot(window, QStringLiteral("engrave-output-running"));
        ASSERT_TRUE(waitFor([&] { return statusOf(window) == QStringLiteral("完成"); }));
        EXPECT_EQ(bar->format(), QStringLiteral("%p%"));
        // The same text fills both places: the estimate and the reported machine time must agree
        // once they are written as durations.
        EXPECT_EQ(
            estimateOf(window),
            QStringLiteral("预计用时: %1  (上次输出机器用时 %1)").arg(durationText(estimated)));
        test::saveScreenshot(window, QStringLiteral("engrave-output-estimate"));
        click(window, D::exitId);
    });
    // The library gave its motion settings and the machine time of the job it ran.
    EXPECT_FALSE(callsOf(m_log, "MotraskMotionSettings").empty());
    const std::vector<std::string> times = callsOf(m_log, "MotraskMachineTime");
    ASSERT_EQ(times.size(), 1u);
    // The 8 skips the length of "seconds=", and stod() stops at the first character after the
    // number.
    const double machine = std::stod(times[0].substr(times[0].find("seconds=") + 8));
    // The exact times may differ by up to 5 percent, since the estimate and the simulated machine
    // each work out the motion for themselves.
    EXPECT_NEAR(estimated, machine, 0.05 * machine);
}

// Many separate squares ordered inner ring to outer ring: a long run.
std::string manySquares(int count) {
    std::ostringstream hpgl;
    hpgl << "SP1;";
    for (int i = 0; i < count; ++i) {
        // The squares stand 100 to a row, 30 units apart and 20 wide, which leaves gaps of 10.
        // Square 250, for example, starts at x 50 * 30 = 1500 and y 2 * 30 = 60.
        const int x = (i % 100) * 30, y = (i / 100) * 30;
        hpgl << "PU" << x << "," << y << ";PD" << x + 20 << "," << y << "," << x + 20 << ","
             << y + 20 << "," << x << "," << y + 20 << "," << x << "," << y << ";";
    }
    hpgl << "SP0;";
    return hpgl.str();
}

TEST_F(EngraveOutputWindowTest, LeavingInTheMiddleOfARunStopsItAndLeavesTheDrawing) {
    // 6000 squares, 60 rows of 100, keep the run busy long enough for the exit button to be
    // pressed while it is still going.
    open(manySquares(6000));
    const auto drawing = test::describe(m_view->drawing().layers().head());
    // The listener is made before the run because it has to be there when the messages are sent;
    // they are read only after the window has closed.
    platform::LocalWindowListener machineSetting(platform::machineSettingWindowTitle);
    run([&](QWidget& window) {
        click(window, D::innerToOuterId);
        click(window, D::processId);
        EXPECT_EQ(statusOf(window), QStringLiteral("等待..."));
        click(window, D::exitId);
    });
    // The run may have been stopped at any point, so the equality shows that the ordering works on
    // its own copy and not on the drawing.
    EXPECT_EQ(test::describe(m_view->drawing().layers().head()), drawing);
    EXPECT_EQ(m_document.outputJob().layers.head(), nullptr); // the ring from before the run
    const auto opened = machineSetting.receive(1000);
    const auto closed = machineSetting.receive(1000);
    // Both messages must have arrived before their contents are read: first the one for opening
    // with 0, then the one for closing with 1.
    ASSERT_TRUE(opened && closed);
    EXPECT_EQ(opened->first, 0);
    EXPECT_EQ(closed->message, 10921u);
    EXPECT_EQ(closed->first, 1);
}

TEST_F(EngraveOutputWindowTest, LeavingWhileTheMachineRunsAsksFirst) {
    open(rectangle);
    run([&](QWidget& window) {
        process(window);
        startOutput(window, [](QWidget& output) { click(output, OutputDialog::toMachineId); });
        // The library has not reported the end yet: leaving asks, and "No" stays.
        bool asked = false;
        // The answer is registered before the exit button is pressed, because the question blocks
        // that click until it is answered.
        test::whenModalOpens([&](QWidget& question) {
            asked = true;
            auto* box = qobject_cast<QMessageBox*>(&question);
            ASSERT_NE(box, nullptr);
            box->button(QMessageBox::No)->click();
        });
        click(window, D::exitId);
        EXPECT_TRUE(asked);
        // After "No" the window stays open and the job goes on to its normal end, which the wait
        // below confirms.
        EXPECT_TRUE(window.isVisible());
        ASSERT_TRUE(waitFor([&] { return statusOf(window) == QStringLiteral("完成"); }));
        click(window, D::exitId); // finished: no question
    });
    // Neither the question nor its answer may start the job again, so the log holds exactly one.
    EXPECT_EQ(callsOf(m_log, "QX_DataProcess").size(), 1u);
}

} // namespace
} // namespace brenvox
