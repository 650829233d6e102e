// The driver library as the program loads it: by name through dlopen, progress posted to a
// window id, the call log, the file job, the frame trace and the picture of the simulated run.
#include "machine/DriverLibrary.h"
#include "machine/OutputJobFilling.h"
#include "machine/OutputProgress.h"
#include "machine/OutputStart.h"
#include "machine/RingRecords.h"

#include "model/Ring.h"
#include "output/Placement.h"
#include "platform/MessageService.h"
#include "platform/WindowMessages.h"
#include "support/Drawing.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace brenvox {
namespace {

// The statics are built on the first call and last until the process ends. QCoreApplication keeps
// a reference to argc and uses argv for its whole life, so neither may be an ordinary local.
QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "machine_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Returns the lines without their line ends. A file that is missing or empty gives an empty
// vector, on which back() must not be called.
std::vector<std::string> lines(const std::string& path) {
    std::vector<std::string> result;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        result.push_back(line);
    return result;
}

// One caller of the library with a window for its progress messages; the library's settings
// file, call log and picture live in a folder of the test.
class DriverLibraryTest : public testing::Test {
protected:
    // The three environment variables are set before the library is loaded, and the job and
    // control records are prepared last. When the load fails, the fatal assertion ends SetUp and
    // gtest skips the test body, but TearDown still runs.
    void SetUp() override {
        application();
        m_folder = test::makeTempDir("driver");
        m_log = (m_folder / "calls.log").string();
        m_picture = (m_folder / "run.png").string();
        m_config = (m_folder / "Motrask.conf").string();
        test::writeFile(m_config, "pictureScale = 4\n");
        setenv("MOTRASK_CONFIG", m_config.c_str(), 1);
        setenv("MOTRASK_LOG", m_log.c_str(), 1);
        setenv("MOTRASK_PICTURE", m_picture.c_str(), 1);
        ASSERT_EQ(m_library.load(DriverFunctionSet::Output), DriverLoadStatus::Loaded);
        m_control = makeDriverControl();
        // The record is handed to the library as raw bytes, so it starts as zeros. Fields that
        // fillOutputJob does not write then hold 0 instead of chance values.
        std::memset(&m_job, 0, sizeof m_job);
        OutputDialogTexts texts;
        // The selection counts from 0 and the port from 1: selection 2 becomes port 3, as the call
        // log of the file job shows.
        texts.portSelection = 2;
        fillOutputJob(texts, m_job);
    }
    // Releases the library here, with the stop first, while the window and the progress record
    // still exist. Members are destroyed only after TearDown, and the environment is cleared so
    // that the paths do not leak into the next test.
    void TearDown() override {
        m_library.release(DriverLibrary::StopFirst::Yes);
        unsetenv("MOTRASK_CONFIG");
        unsetenv("MOTRASK_LOG");
        unsetenv("MOTRASK_PICTURE");
    }

    // Bundles pointers to the fixture's own members, so what startOutput writes into the control
    // or the file job can be checked in the fixture afterwards. The context owns nothing: `layers`
    // must stay alive until the call returns, and is null for a frame trace, which needs no
    // drawing.
    OutputStartContext context(PenLayer* layers, int position = 3, int shortestPath = 0) {
        OutputStartContext c;
        c.library = &m_library;
        c.control = &m_control;
        c.job = &m_job;
        c.layers = layers;
        c.shortestPath = shortestPath;
        c.dataCoordinatePosition = position;
        c.window = m_window.id();
        c.fileJob = &m_fileJob;
        return c;
    }

    // Runs the event loop until message 0 came (at most 20 s).
    bool waitFinished() {
        // Returns at once when m_progress is already finished. A test that starts a second job
        // therefore has to replace m_progress first, or it would check the result of the earlier
        // job. A run that never finishes gives false instead of hanging.
        QElapsedTimer timer;
        timer.start();
        while (!m_progress.finished() && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return m_progress.finished();
    }

    std::filesystem::path m_folder;
    std::string m_log, m_picture, m_config;
    DriverLibrary m_library;
    DriverControl m_control{};
    OutputJob m_job{};
    // Filled when a job is started from a file. It lives in the fixture so that the bytes outlast
    // the call that started the job.
    std::optional<FileJob> m_fileJob;
    OutputProgress m_progress;
    // Holds every message the window received, in order of arrival, whereas m_progress sees only
    // those with the progress number.
    std::vector<platform::WindowMessage> m_messages;
    // Declared after the two members its callback writes to. Members are destroyed in reverse
    // order, so the receiver goes first and cannot call into a destroyed vector or progress
    // record.
    platform::WindowMessageReceiver m_window{[this](const platform::WindowMessage& message) {
        m_messages.push_back(message);
        if (message.message == outputProgressMessage)
            m_progress.apply(message.first, message.second);
    }};
};

// One layer of pen 1 with two separate paths: a bent line of three corners and a short line of
// two. The corner values come back in the G-code checks, so changing them here changes those
// expectations.
LayerRing outlineLayers() {
    LayerRing ring = test::buildDrawing({{1, {{{0, 0}, {10, 0}, {10, 5}}, {{20, 0}, {21, 1}}}}});
    ring.head()->outputKind = MOTRASK_KIND_OUTLINE;
    return ring;
}

// Two DriverLibrary objects open the same library by name. dlopen counts its openings, so
// releasing the panel's handle must leave the functions of the first caller usable.
TEST_F(DriverLibraryTest, LoadsFromBesideTheProgramWithEachCallerItsOwnHandle) {
    EXPECT_TRUE(m_library.hasDataProcess());
    EXPECT_TRUE(m_library.hasWriteData());
    EXPECT_NE(m_library.path().find("libMotrask.so"), std::string::npos);
    // Loaded with the panel's function set, which decides what is looked up: hasWriteData is false
    // here although the same library offers that function to the output set.
    DriverLibrary panel;
    ASSERT_EQ(panel.load(DriverFunctionSet::Panel), DriverLoadStatus::Loaded);
    EXPECT_FALSE(panel.hasWriteData()); // the panel does not look it up
    EXPECT_TRUE(panel.lookMachinePos(3));
    MachinePointTable table;
    EXPECT_TRUE(panel.getMachinePosData(table));
    EXPECT_EQ(table.records[1].kind, MOTRASK_POINT_ANCHOR);
    panel.release();
    // The first caller's handle is still good after the other released its own.
    OutputJob job = m_job;
    // This call goes to the library directly and not through startOutput, so the window and
    // message number have to be entered by hand. Without them waitFinished would get no message.
    m_control.window = m_window.id();
    m_control.message = outputProgressMessage;
    EXPECT_TRUE(m_library.dataProcess(m_control, &job));
    EXPECT_TRUE(waitFinished());
}

// Covers the two ways a library can be unusable: it cannot be found, or it loads but lacks the
// functions. Only the first shows a message; in both cases the calls return false instead of
// jumping through a null pointer.
TEST_F(DriverLibraryTest, MissingLibraryAndMissingFunctions) {
    // Has to exist before the failing load, so that the message text is recorded.
    platform::RecordingMessageService messages;
    DriverLibrary missing;
    EXPECT_EQ(missing.load(DriverFunctionSet::Output, "NoSuchDriver"), DriverLoadStatus::Missing);
    ASSERT_EQ(messages.texts(), QStringList{"Load Dll error"});
    EXPECT_EQ(messages.captions(), QStringList{"Message"});
    EXPECT_FALSE(missing.loaded());
    EXPECT_FALSE(missing.stopNow());

    // A library without the driver's functions: loaded, and nothing is ever called.
    DriverLibrary other;
    ASSERT_EQ(other.load(DriverFunctionSet::Panel, "Plodrex"), DriverLoadStatus::Loaded);
    EXPECT_FALSE(other.hasDataProcess());
    DriverControl control = makeDriverControl();
    EXPECT_FALSE(other.dataProcess(control, &m_job));
    EXPECT_FALSE(other.writeData(3, std::vector<uint8_t>{0xC5, 0, 0}));
    EXPECT_FALSE(other.soloAxisMove(1, 1.0, 0, 0, 1.0, 3));
    EXPECT_FALSE(other.setPos(0, 1, 3));
    MachinePointTable table;
    EXPECT_FALSE(other.getMachinePosData(table));
    // Port 3 is accepted for a frame trace, while port 2 brings up a message of its own. With a
    // good port and settings present, the missing write function is what leaves NothingSent.
    m_job.port = 3;
    InterfaceSettings settings;
    OutputStartContext c = context(nullptr);
    c.library = &other;
    c.settings = &settings;
    EXPECT_EQ(startOutput(OutputChoice::Frame, c), OutputStartResult::NothingSent);
    // The one text is still that of the failed load at the top of the test.
    EXPECT_EQ(messages.texts().size(), 1); // no further message
}

// Follows one job from startOutput to the finish message, then checks the control record, the call
// log and the picture. The text form of the rings is taken before the start and compared
// afterwards, so any reordering for the shortest path must not show in the caller's drawing.
TEST_F(DriverLibraryTest, ToTheMachineProgressReachesFinishedAndTheRingsStay) {
    LayerRing ring = outlineLayers();
    const auto before = test::describe(ring.head());
    m_job.target = MOTRASK_TARGET_MACHINE;
    OutputStartContext c = context(ring.head(), 7, 1);
    m_progress.start();
    ASSERT_EQ(startOutput(OutputChoice::ToMachine, c), OutputStartResult::Sent);
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(m_progress.bar(), 100);
    EXPECT_EQ(m_progress.finishCode(), 0);
    EXPECT_EQ(m_progress.status(), QString::fromUtf8("完成"));
    // Three is the least a full run can give: the total, a last count of units done, and the
    // finish. The check also keeps the index size() - 2 below within range.
    ASSERT_GE(m_messages.size(), 3u);
    EXPECT_EQ(m_messages.front().first, MOTRASK_PROGRESS_TOTAL);
    EXPECT_GT(m_messages.front().second, 0);
    EXPECT_EQ(m_messages[m_messages.size() - 2].first, MOTRASK_PROGRESS_DONE);
    // The last count equals the total announced first, which is why the bar stands at 100.
    EXPECT_EQ(m_messages[m_messages.size() - 2].second, m_messages.front().second);

    // The control the library got, and the job's rings as they were, in their drawing order.
    EXPECT_EQ(m_control.source, MOTRASK_SOURCE_JOB);
    EXPECT_EQ(m_control.shortestPath, 1);
    EXPECT_EQ(m_control.dataCoordinatePosition, 7);
    EXPECT_EQ(m_control.window, m_window.id());
    // Written as a number and not through the constant, so a change of the constant would show
    // here.
    EXPECT_EQ(m_control.message, 1125u);
    EXPECT_EQ(test::describe(ring.head()), before);
    EXPECT_TRUE(ringLinksSound(ring.head()));
    const auto log = lines(m_log);
    ASSERT_FALSE(log.empty());
    // rfind with start position 0 can match only at the beginning, so this is a prefix test. The
    // prefix stops before the window id, which differs from run to run.
    EXPECT_EQ(
        log.back().rfind("QX_DataProcess source=0 size=0 shortestPath=1 position=7 window=", 0), 0u)
        << log.back();
    EXPECT_TRUE(std::filesystem::exists(m_picture));
}

// Writes the drawing to a file, runs that same file as a job, then replaces its contents with
// something foreign and runs it again. All three starts share one context, so m_job keeps the
// chosen file name throughout.
TEST_F(DriverLibraryTest, ToAFileAndBackFromIt) {
    LayerRing ring = outlineLayers();
    const std::string out = (m_folder / "job.out").string();
    ASSERT_TRUE(chooseJobFile(m_job, out));
    m_job.target = MOTRASK_TARGET_FILE;
    OutputStartContext c = context(ring.head());
    ASSERT_EQ(startOutput(OutputChoice::ToFile, c), OutputStartResult::Sent);
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(m_progress.finishCode(), 0);
    const std::string gcode = test::readFile(out);
    EXPECT_EQ(gcode.rfind("; Motrask .out 1", 0), 0u);
    // The first stretch is drawn from x 0 to x 10. At reference position 3 it comes out as X-10,
    // whereas position 1 gives X10 for the same stretch.
    EXPECT_NE(gcode.find("\nG1X-10S"), std::string::npos) << gcode; // modal: Y stays 0

    // Clears the finished state of the first run; otherwise waitFinished would return before the
    // second job had reported anything.
    m_progress = OutputProgress();
    m_messages.clear();
    ASSERT_EQ(startOutput(OutputChoice::FromFile, c), OutputStartResult::Sent);
    ASSERT_TRUE(m_fileJob);
    EXPECT_EQ(m_control.source, MOTRASK_SOURCE_FILE_JOB);
    // A file job is a header of 328 bytes followed by the bytes of the file. A file of 1000 bytes
    // would give a size of 1328.
    EXPECT_EQ(m_control.fileJobSize, static_cast<int32_t>(328 + gcode.size()));
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(m_progress.finishCode(), 0);
    EXPECT_GT(m_progress.total(), 3);
    EXPECT_EQ(lines(m_log).back(),
              "QX_DataProcess source=1 size=" + std::to_string(328 + gcode.size()) +
                  " shortestPath=0 position=3 window=" + std::to_string(m_window.id()) +
                  " message=1125 port=3");

    // The failure text is empty after a run that succeeded, so a text found later belongs to the
    // later job.
    EXPECT_EQ(m_library.jobFailure(), "");

    // A file that is not one of ours runs nothing and finishes with a failure that says so.
    test::writeFile(out, std::string("\x89PNG\r\n\x1a\n garbage", 17));
    m_progress = OutputProgress();
    // Starting still counts as sent, because the contents are judged by the library and not by
    // startOutput. The refusal arrives as finish code 1 with a total of 0, and the reason is
    // fetched through jobFailure.
    ASSERT_EQ(startOutput(OutputChoice::FromFile, c), OutputStartResult::Sent);
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(m_progress.total(), 0);
    EXPECT_EQ(m_progress.finishCode(), 1);
    EXPECT_EQ(m_library.jobFailure(), out + " is not an output file (it does not start with \"; "
                                            "Motrask .out 1\")");
}

// A frame trace takes another route than a job: startOutput builds the bytes itself and passes
// them to the library's write function in one call, then waits through the pause hook. No progress
// message is awaited, so the picture must be complete when startOutput returns.
TEST_F(DriverLibraryTest, FrameTraceBytesReachTheLibraryAndWait) {
    InterfaceSettings settings; // 10 % and 30 % at 2 m/min
    settings.frameCut = 1;
    m_job.port = 3;
    m_job.rows = m_job.columns = 1;
    // Both sizes have a fraction to show that it is cut off and not rounded: 100.4 becomes 100 and
    // 50.9 becomes 50, where rounding would give 51.
    m_job.widthMm = 100.4;
    m_job.heightMm = 50.9;
    std::vector<std::chrono::milliseconds> pauses;
    OutputStartContext c = context(nullptr);
    c.settings = &settings;
    // Stands in for the real wait: the duration is noted and the test goes on without sleeping.
    // The vector is captured by reference and must outlive the context.
    c.pause = [&](std::chrono::milliseconds pause) { pauses.push_back(pause); };
    ASSERT_EQ(startOutput(OutputChoice::Frame, c), OutputStartResult::Sent);
    EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(131)});
    EXPECT_EQ(lines(m_log).back(),
              "QX_WriteData port=3 count=47 bytes=C5 02 00 00 02 04 35 C0 01 0C 66 C0 02 26 33 "
              "D2 00 03 00 00 06 0D 20 D2 01 03 00 00 03 06 50 D2 00 03 7F 7F 79 72 60 "
              "D2 01 03 7F 7F 7C 79 30");
    // The simulated machine traced the rectangle with the laser on: a 100 x 50 mm frame at
    // 4 pixels per millimetre.
    const QImage picture(QString::fromStdString(m_picture));
    ASSERT_FALSE(picture.isNull());
    // 100 mm at 4 pixels each plus 5 gives 405 pixels; the height is 50 * 4 + 5 = 205. A height
    // rounded up to 51 mm would give 209.
    EXPECT_EQ(picture.width(), 100 * 4 + 5);
    EXPECT_EQ(picture.height(), 50 * 4 + 5);

    // The same context with another port: the trace is refused with a message before anything is
    // sent.
    m_job.port = 2;
    platform::RecordingMessageService messages;
    EXPECT_EQ(startOutput(OutputChoice::Frame, c), OutputStartResult::NothingSent);
    EXPECT_EQ(messages.texts(), QStringList{"Port Number is error"});
}

// The rectangle of the dark pixels of a picture, and the dark pixels inside it.
struct Ink {
    QRect box;
    QImage mask;
};

// Grows the box one dark pixel at a time, starting from a null rectangle, which adds nothing to a
// union. A picture without dark pixels leaves the box null, and QImage::copy then returns the
// whole picture as the mask.
Ink inkOf(const QImage& picture) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    QRect box;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            if (grey.pixelColor(x, y).value() < 200)
                box |= QRect(x, y, 1, 1);
    return {box, grey.copy(box)};
}

// The share of dark pixels of `a` with no dark pixel of `b` within one pixel.
double unmatched(const QImage& a, const QImage& b) {
    int dark = 0, missing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixelColor(x, y).value() >= 200)
                continue;
            ++dark;
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy)
                for (int dx = -1; dx <= 1 && !found; ++dx)
                    found = b.valid(x + dx, y + dy) && b.pixelColor(x + dx, y + dy).value() < 200;
            missing += !found;
        }
    }
    return dark ? double(missing) / dark : 1.0;
}

// A drawing that looks different in every mirror and turn: an "F", in units of 1/1016 inch
// (40 per millimetre), y downwards.
LayerRing letterF() {
    return test::buildDrawing(
        {{1, {{{0, 400}, {0, 0}, {300, 0}}, {{0, 200}, {200, 200}}, {{260, 360}, {300, 400}}}}});
}

// The drawing's own rendering at 4 pixels per millimetre.
QImage renderDrawing(const PenLayer* layers) {
    QImage image(60, 60, QImage::Format_Grayscale8);
    // A new QImage has undefined contents, and stray dark pixels would count as ink.
    image.fill(255);
    QPainter painter(&image);
    painter.setPen(QColor(0, 0, 0));
    for (const Path& path : ringOf(layers->paths))
        for (const PathPoint& stretch : ringOf(path.points))
            painter.drawLine(QPointF(stretch.start.x / 10 + 5.5, stretch.start.y / 10 + 5.5),
                             QPointF(stretch.end.x / 10 + 5.5, stretch.end.y / 10 + 5.5));
    return image;
}

// A run on the simulated machine, drawn as its picture, shows the drawing the right way round
// for every reference position, and with the mirror switches when the machine's axes are
// mirrored as the switches say.
TEST_F(DriverLibraryTest, PictureOfTheRunShowsTheDrawingTheRightWayRound) {
    LayerRing drawing = letterF();
    const Ink expected = inkOf(renderDrawing(drawing.head()));
    // Guards the test itself: if the letter matched its own mirror image, a wrongly mirrored run
    // would pass the checks below.
    QImage mirroredF = expected.mask.mirrored(true, false);
    ASSERT_GT(unmatched(expected.mask, mirroredF), 0.2) << "the test drawing must show a mirror";

    struct Switches {
        const char* config;
        MachineMirror mirror;
        std::vector<int> positions;
    };
    // A mirrored machine axis swaps the reference column (X) or row (Y); the middle column or
    // row has no counterpart and stays mirrored, so those positions are left out there.
    const Switches cases[] = {
        {"", MachineMirror::None, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"mirrorX = 1\n", MachineMirror::X, {1, 3, 4, 6, 7, 9}},
        {"mirrorY = 1\n", MachineMirror::Y, {1, 2, 3, 7, 8, 9}},
        {"mirrorX = 1\nmirrorY = 1\n", MachineMirror::Both, {1, 3, 7, 9}},
    };
    for (const Switches& switches : cases) {
        // The library is already loaded at this point, so the test relies on the settings file
        // being read again for a new job. The scale is repeated because the file is written anew.
        test::writeFile(m_config, std::string("pictureScale = 4\n") + switches.config);
        for (const int position : switches.positions) {
            SCOPED_TRACE(std::string(switches.config) + " position " + std::to_string(position));
            // Built again for each run, so nothing that placing or output did to the coordinates
            // carries over to the next position.
            LayerRing layers = letterF();
            layers.head()->outputKind = MOTRASK_KIND_OUTLINE;
            const Placement placement =
                placeOutput(layers.head(), DrawingBox{0, 0, 300, 400}, 40, 40, position,
                            switches.mirror, OutputMirror::Off);
            ASSERT_EQ(placement.status, PlacementStatus::Placed);
            m_job.target = MOTRASK_TARGET_MACHINE;
            m_job.anchorMode = MOTRASK_ANCHOR_CURRENT;
            m_progress = OutputProgress();
            // The library gets the position placeOutput returned, not the one asked for, since a
            // mirrored axis can change which reference applies on the machine.
            OutputStartContext c = context(layers.head(), placement.machinePosition);
            ASSERT_EQ(startOutput(OutputChoice::ToMachine, c), OutputStartResult::Sent);
            ASSERT_TRUE(waitFinished());
            const Ink seen = inkOf(QImage(QString::fromStdString(m_picture)));
            EXPECT_NEAR(seen.box.width(), expected.box.width(), 1);
            EXPECT_NEAR(seen.box.height(), expected.box.height(), 1);
            // The boxes may differ by a pixel, so the mask is brought to the expected size before
            // pixels are compared by index.
            const QImage scaled = seen.mask.scaled(expected.mask.size());
            // This direction finds strokes missing from the run's picture; the next one finds ink
            // that the drawing does not have.
            EXPECT_LT(unmatched(expected.mask, scaled), 0.1);
            EXPECT_LT(unmatched(scaled, expected.mask), 0.1);
        }
    }
}

// The caller may free the drawing and reuse the job record as soon as startOutput has returned.
// The test does both while the job may still be running and then expects a complete, correct file.
TEST_F(DriverLibraryTest, TakesTheJobBeforeItReturns) {
    const std::string out = (m_folder / "taken.out").string();
    ASSERT_TRUE(chooseJobFile(m_job, out));
    m_job.target = MOTRASK_TARGET_FILE;
    {
        LayerRing ring = outlineLayers();
        OutputStartContext c = context(ring.head(), 1);
        ASSERT_EQ(startOutput(OutputChoice::ToFile, c), OutputStartResult::Sent);
    } // the ring is freed while the job may still be running
    // Overwrites the file name, target and every other field. A library still reading the caller's
    // record would now fail or write elsewhere.
    std::memset(&m_job, 0xA5, sizeof m_job);
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(m_progress.finishCode(), 0);
    const std::string gcode = test::readFile(out);
    EXPECT_NE(gcode.find("\nG1X10S"), std::string::npos) << gcode;
    // The corner (21, 1) comes out as X21 Y-1 at position 1: x is kept and y changes its sign.
    EXPECT_NE(gcode.find("\nG1X21Y-1\n"), std::string::npos) << gcode;
}

// A refusal is reported like the end of a run: the start succeeds, then the finish message brings
// code 1 while the total stays 0. Callers must therefore wait for the finish and not rely on the
// start result.
TEST_F(DriverLibraryTest, RefusedJobsFinishWithAFailure) {
    test::writeFile(m_config, "maxUnits = 10\n");
    LayerRing ring = outlineLayers();
    m_job.arrayFlag = 1;
    // 10 by 10 makes 100 copies, well beyond the 10 units the settings file allows.
    m_job.rows = m_job.columns = 10;
    m_job.target = MOTRASK_TARGET_MACHINE;
    OutputStartContext c = context(ring.head());
    ASSERT_EQ(startOutput(OutputChoice::ToMachine, c), OutputStartResult::Sent);
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(m_progress.finishCode(), 1);
    EXPECT_EQ(m_progress.total(), 0);

    // A file job shorter than its header is refused the same way.
    m_progress = OutputProgress();
    DriverControl control = makeDriverControl();
    control.source = MOTRASK_SOURCE_FILE_JOB;
    // Matches the real length of the buffer below, but is less than the 328 bytes of a file job's
    // header.
    control.fileJobSize = 100;
    control.window = m_window.id();
    control.message = outputProgressMessage;
    std::vector<uint8_t> shortJob(100, 0);
    EXPECT_TRUE(m_library.dataProcess(control, shortJob.data()));
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(m_progress.finishCode(), 1);
}

// Runs panel operations on a library object of its own, with a window of its own for state
// messages, and then checks the states, the points read back and the call log.
TEST_F(DriverLibraryTest, PanelOperationsPostTheStateMessage) {
    DriverLibrary panel;
    ASSERT_EQ(panel.load(DriverFunctionSet::Panel), DriverLoadStatus::Loaded);
    // Declared before the receiver that writes to it, so it is destroyed after it.
    std::vector<QString> states;
    platform::WindowMessageReceiver panelWindow([&](const platform::WindowMessage& message) {
        // Other message numbers, and states without a text, are skipped, so the list holds only
        // what a panel would show.
        if (message.message == machineStateMessage)
            if (const auto text = machineStateText(message.first))
                states.push_back(*text);
    });
    panel.setStateWindow(panelWindow.id());
    EXPECT_TRUE(panel.soloAxisMove(1, 25.0, 1, 5000, 33.0, 3));
    // Axis 9 is refused. The call returns false and posts no state, so the expected list below has
    // no entries for it.
    EXPECT_FALSE(panel.soloAxisMove(9, 25.0, 1, 5000, 33.0, 3));
    EXPECT_TRUE(panel.setPos(MOTRASK_SETPOS_ANCHOR, 1, 3));
    ASSERT_TRUE(panel.lookMachinePos(3));
    MachinePointTable table;
    ASSERT_TRUE(panel.getMachinePosData(table));
    EXPECT_EQ(table.records[1].kind, MOTRASK_POINT_ANCHOR);
    EXPECT_DOUBLE_EQ(table.records[0].coordinates[0], 0.0); // no home point was set
    // Only a lower bound, so the check does not fix where the axis stood before the move of 25.
    EXPECT_GE(table.records[1].coordinates[0], 25.0);       // the anchor after the move
    // Lets messages that are still queued reach the window before the list is compared.
    QCoreApplication::processEvents();
    // One pair of running and finished for the accepted move and one for setting the anchor.
    // Reading the positions adds no state.
    const std::vector<QString> expected = {
        QString::fromUtf8("正在执行中"), QString::fromUtf8("执行完成"),
        QString::fromUtf8("正在执行中"), QString::fromUtf8("执行完成")};
    EXPECT_EQ(states, expected);
    const auto log = lines(m_log);
    // Searches the whole log, because later calls have added lines after the move.
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "QX_SoloAxisMove axis=1 distance=25 laser=1 power=5000 speed=33 port=3 "
                        "reserved=0"),
              log.end());
    // Takes the window away from the library before panelWindow goes out of scope, so that no
    // state is posted to a window that is gone.
    panel.setStateWindow(0);
    panel.release(DriverLibrary::StopFirst::Yes);
}

// Stopping must still lead to a finish message, since waitFinished depends on it. The stop comes
// right after the start, when the job may have reached any point.
TEST_F(DriverLibraryTest, StopNowEndsAJobAtOnce) {
    // A long job: a million copies of a dot.
    LayerRing ring = test::buildDrawing({{1, {{{0, 0}}}}});
    ring.head()->outputKind = MOTRASK_KIND_OUTLINE;
    // The path has a single corner and therefore no length; the flag marks it as a dot to be
    // burnt.
    ring.head()->paths->dot = 1;
    m_job.arrayFlag = 1;
    m_job.rows = m_job.columns = 1000;
    m_job.target = MOTRASK_TARGET_MACHINE;
    OutputStartContext c = context(ring.head());
    ASSERT_EQ(startOutput(OutputChoice::ToMachine, c), OutputStartResult::Sent);
    EXPECT_TRUE(m_library.stopNow());
    ASSERT_TRUE(waitFinished());
    // Either stopped on its way (1) or, on a fast machine, already through (0).
    EXPECT_TRUE(m_progress.finishCode() == 1 || m_progress.bar() == 100);
}

} // namespace
} // namespace brenvox
