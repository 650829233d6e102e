// The machine job built from the processed output and the layout choices, the wait for the end
// of an output, and one job from loading the library to releasing it.
#include "machine/MachineJob.h"
#include "machine/MachineRun.h"

#include "model/Ring.h"
#include "platform/MessageService.h"
#include "platform/WindowMessages.h"
#include "support/Drawing.h"
#include "support/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace brenvox {
namespace {

// The application is a function-local static, so the first caller creates it and later callers get
// the same object, since Qt allows one per process. argc and argv are static too because
// QCoreApplication keeps referring to them for its whole life.
QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "machine_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// A finished, placed run that tests copy and spoil in one field. Its sizes and its position 7
// differ from the drawing values used below, so an expected value tells which source the job was
// built from.
ProcessingResult placedRun() {
    ProcessingResult run;
    run.status = RunStatus::Done;
    run.job.placement = PlacementStatus::Placed;
    run.job.widthMm = 40.5;
    run.job.heightMm = 20.25;
    run.job.offsetXMm = -1.5;
    run.job.offsetYMm = 2.5;
    run.job.machinePosition = 7;
    return run;
}

TEST(MachineJob, RefusalsCarryTheirReason) {
    ProcessingResult stopped = placedRun();
    stopped.status = RunStatus::Stopped;
    ProcessingResult nothingPlaced = placedRun();
    nothingPlaced.job.placement = PlacementStatus::NothingToPlace;
    const ProcessingResult placed = placedRun();
    // run points at the locals above, which must outlive the table; null stands for nothing
    // processed.
    struct Case {
        const char* name;
        OutputChoice choice;
        const ProcessingResult* run;
        std::string outFile;
        JobRefusal refusal;
    };
    // Each row breaks one condition. 48 bytes is one more than the longest file name; the long
    // path ends in the short name a.out, so the length of the path alone decides; "/tmp/" leaves
    // nothing after its last slash.
    const Case cases[] = {
        {"no choice", OutputChoice::None, &placed, "a.out", JobRefusal::NoChoice},
        {"machine, nothing processed", OutputChoice::ToMachine, nullptr, "", JobRefusal::NoOutput},
        {"file, run stopped", OutputChoice::ToFile, &stopped, "a.out", JobRefusal::NoOutput},
        {"file, nothing placed", OutputChoice::ToFile, &nothingPlaced, "a.out",
         JobRefusal::NoOutput},
        {"file name too long", OutputChoice::ToFile, &placed, std::string(48, 'n'),
         JobRefusal::FileNameTooLong},
        {"path too long", OutputChoice::ToFile, &placed, std::string(150, 'd') + "/a.out",
         JobRefusal::FilePathTooLong},
        {"no file name", OutputChoice::FromFile, nullptr, "/tmp/", JobRefusal::NoFileName},
    };
    for (const Case& c : cases) {
        ProcessedOutput output;
        output.run = c.run;
        JobChoices choices;
        choices.outFile = c.outFile;
        const JobBuild build = buildMachineJob(c.choice, output, choices);
        // Asserted rather than expected, because refusal() is read next and has a meaning just for
        // a build that failed.
        ASSERT_FALSE(build) << c.name;
        EXPECT_EQ(build.refusal(), c.refusal) << c.name;
    }
    EXPECT_EQ(jobRefusalMessage(JobRefusal::FileNameTooLong, "x.out"),
              "The file name is too long (at most 47 bytes): x.out");
}

TEST(MachineJob, ToAFileTakesTheRunAndTheChoices) {
    // The job refers to the ring's layers by pointer, so the ring has to outlive it.
    LayerRing ring = test::buildDrawing({{1, {{{0, 0}, {10, 0}}}}});
    const ProcessingResult run = placedRun();
    ProcessedOutput output;
    output.run = &run;
    output.layers = ring.head();
    output.pathOrder = PathOrder::Shortest;
    output.positionWithoutRun = 1; // a run sends its own
    // Must lose against the run's width of 40.5.
    output.drawingWidthMm = 99;
    JobChoices choices;
    // The layout values are texts as typed into the dialog; buildMachineJob turns them into
    // numbers and limits them.
    choices.layout.rows = "3";
    choices.layout.rowSpacing = "12.9";
    choices.layout.closureCompensation = "5";
    // The selection counts from 0 and the port from 1, so 3 becomes port 4.
    choices.layout.portSelection = 3;
    choices.anchorMode = MOTRASK_ANCHOR_CURRENT;
    choices.outFile = "/tmp/out/job.out";

    JobBuild build = buildMachineJob(OutputChoice::ToFile, output, choices);
    ASSERT_TRUE(build);
    // A reference into build, which must stay alive while job is read.
    const MachineJob& job = build.job();
    EXPECT_EQ(job.choice, OutputChoice::ToFile);
    EXPECT_EQ(job.record.target, MOTRASK_TARGET_FILE);
    EXPECT_EQ(job.record.anchorMode, MOTRASK_ANCHOR_CURRENT);
    EXPECT_EQ(job.record.rows, 3);
    EXPECT_EQ(job.record.arrayFlag, 1);
    // The fraction is cut off, not rounded: "12.9" gives 12, where rounding would give 13.
    EXPECT_EQ(job.record.rowSpacingMm, 12);
    // The typed 5 is limited to 1.0, the upper end of the range.
    EXPECT_EQ(job.record.closureCompensationMm, 1.0);
    EXPECT_EQ(job.record.port, 4);
    EXPECT_EQ(job.record.widthMm, 40.5);
    EXPECT_EQ(job.record.heightMm, 20.25);
    EXPECT_EQ(job.record.offsetXMm, -1.5);
    EXPECT_EQ(job.record.offsetYMm, 2.5);
    // The name is the part of outFile after the last slash, while filePath keeps the whole text.
    EXPECT_STREQ(job.record.fileName, "job.out");
    EXPECT_STREQ(job.record.filePath, "/tmp/out/job.out");
    EXPECT_EQ(job.layers, ring.head());
    EXPECT_EQ(job.shortestPath, 1);
    EXPECT_EQ(job.dataCoordinatePosition, 7);

    // The same to the machine: target 0, no file.
    JobBuild machine = buildMachineJob(OutputChoice::ToMachine, output, choices);
    ASSERT_TRUE(machine);
    EXPECT_EQ(machine.job().record.target, MOTRASK_TARGET_MACHINE);
    EXPECT_STREQ(machine.job().record.fileName, "");
}

// A frame needs no processed run: without one it takes size and position from the drawing, and
// with one the run wins.
TEST(MachineJob, FrameTracesTheRunOrTheDrawing) {
    ProcessedOutput output;
    output.drawingWidthMm = 100.0;
    output.drawingHeightMm = 50.0;
    output.positionWithoutRun = 9;
    JobChoices choices;
    choices.layout.rows = "2";
    choices.layout.rowSpacing = "60";
    JobBuild drawing = buildMachineJob(OutputChoice::Frame, output, choices);
    ASSERT_TRUE(drawing);
    EXPECT_EQ(drawing.job().record.widthMm, 100.0);
    EXPECT_EQ(drawing.job().layers, nullptr);
    EXPECT_EQ(drawing.job().dataCoordinatePosition, 9);
    // Row spacing counts from the start of one row to the start of the next: (2 - 1) * 60 + 50 =
    // 110. Taken as a gap between rows it would give 160.
    EXPECT_EQ(frameSizeMm(drawing.job().record).heightMm, 110);

    const ProcessingResult run = placedRun();
    // The drawing's 100 mm and position 9 stay set in the same output, so the next values show
    // that the run takes precedence.
    output.run = &run;
    JobBuild processed = buildMachineJob(OutputChoice::Frame, output, choices);
    ASSERT_TRUE(processed);
    EXPECT_EQ(processed.job().record.widthMm, 40.5);
    EXPECT_EQ(processed.job().dataCoordinatePosition, 7);
}

// Sizes are rounded up to whole millimetres, so 49.2 opens as 50, and stored settings out of range
// are limited: compensation -3 to -1, port 12 to selection 7, which is port 8.
TEST(MachineJob, OpeningTextsFollowTheDrawingAndInterfaceMsg) {
    InterfaceSettings settings;
    settings.closureCompensation = -3.0;
    settings.port = 12;
    const OutputDialogTexts texts = openingDialogTexts(99.6, 49.2, settings);
    EXPECT_EQ(texts.rows, "1");
    EXPECT_EQ(texts.columnSpacing, "100");
    EXPECT_EQ(texts.rowSpacing, "50");
    EXPECT_EQ(texts.feedLength, "50.00");
    EXPECT_EQ(texts.closureCompensation, "-1.00");
    EXPECT_EQ(texts.portSelection, 7);
    // The spacing loses its fraction before the multiplication: 3 * 12 = 36.00, not 3 * 12.9 =
    // 38.70.
    EXPECT_EQ(feedLengthText("3", "12.9"), "36.00");
}

// The watch sleeps until the end arrives, however the messages are spread over time, and shows
// every step to its listener.
TEST(OutputWatch, WaitReturnsAtTheEndPostedFromAnotherThread) {
    // Qt needs its application object before events can be delivered.
    application();
    int changes = 0;
    OutputWatch watch([&changes](const OutputProgress&) { ++changes; });
    EXPECT_EQ(watch.progress().bar(), 0);
    // The id is copied into the thread, which therefore does not touch the watch itself.
    const platform::WindowId window = watch.window();
    // Message 3 carries the total, 2 the amount done and 0 the end with its code. The pauses leave
    // the waiting side idle in between, so a wait that gave up once its queue was empty would
    // return too early.
    std::thread library([window] {
        platform::postWindowMessage(window, outputProgressMessage, 3, 200);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        platform::postWindowMessage(window, outputProgressMessage, 2, 100);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        platform::postWindowMessage(window, outputProgressMessage, 0, 0);
    });
    const OutputProgress& progress = watch.wait();
    // A std::thread that is still joinable when destroyed ends the process, so it is joined before
    // the expectations.
    library.join();
    EXPECT_TRUE(progress.finished());
    EXPECT_EQ(progress.total(), 200);
    // The last amount was 100 of 200, a bar of 50; the end with code 0 fills it to 100.
    EXPECT_EQ(progress.bar(), 100);
    EXPECT_EQ(changes, 3);
    // Waiting again returns at once.
    EXPECT_TRUE(watch.wait().finished());
}

// Gives each test its own folder, and points the machine library at the configuration and log in
// it through environment variables.
class MachineRun : public testing::Test {
protected:
    void SetUp() override {
        application();
        m_folder = test::makeTempDir("machine-run");
        m_log = (m_folder / "calls.log").string();
        m_config = (m_folder / "Motrask.conf").string();
        test::writeFile(m_config, "pictureScale = 4\n");
        setenv("MOTRASK_CONFIG", m_config.c_str(), 1);
        setenv("MOTRASK_LOG", m_log.c_str(), 1);
        // A value inherited from the calling shell would otherwise reach the test.
        unsetenv("MOTRASK_PICTURE");
    }
    void TearDown() override {
        // The environment belongs to the whole process, so later tests would still see these
        // paths.
        unsetenv("MOTRASK_CONFIG");
        unsetenv("MOTRASK_LOG");
    }
    std::filesystem::path m_folder;
    std::string m_log, m_config;
};

// Writes a job file, sends that same file, then goes through two jobs that do not complete. The
// steps share m_folder and choices, so their order matters.
TEST_F(MachineRun, ToAFileThenSendingIt) {
    LayerRing ring = test::buildDrawing({{1, {{{0, 0}, {10, 0}, {10, 5}}}}});
    ring.head()->outputKind = MOTRASK_KIND_OUTLINE;
    const ProcessingResult run = placedRun();
    ProcessedOutput output;
    output.run = &run;
    output.layers = ring.head();
    JobChoices choices;
    choices.layout.portSelection = 2;
    choices.outFile = (m_folder / "job.out").string();
    JobBuild toFile = buildMachineJob(OutputChoice::ToFile, output, choices);
    ASSERT_TRUE(toFile);
    const InterfaceSettings settings;
    const MachineRunResult written = runMachineJob(toFile.job(), settings);
    EXPECT_EQ(written.status, MachineRunStatus::Completed);
    EXPECT_TRUE(written.progress.finished());
    EXPECT_EQ(written.progress.bar(), 100);
    // The library was given the ring's own layers, so the links are checked again after the run.
    EXPECT_TRUE(ringLinksSound(ring.head()));
    const std::string gcode = test::readFile(m_folder / "job.out");
    // rfind with start 0 can match at index 0 or not at all, which makes it a test of the prefix.
    EXPECT_EQ(gcode.rfind("; Motrask .out 1", 0), 0u);

    // Sending a file needs no run and no layers; the path in choices is enough.
    JobBuild send = buildMachineJob(OutputChoice::FromFile, {}, choices);
    ASSERT_TRUE(send);
    const MachineRunResult sent = runMachineJob(send.job(), settings);
    EXPECT_EQ(sent.status, MachineRunStatus::Completed);
    EXPECT_GT(sent.progress.total(), 0);

    // An empty file is not handed over; a job the library refuses ends not completed.
    test::writeFile(m_folder / "empty.out", "");
    choices.outFile = (m_folder / "empty.out").string();
    JobBuild empty = buildMachineJob(OutputChoice::FromFile, {}, choices);
    ASSERT_TRUE(empty);
    // Building the job accepts the empty file; it is the run that finds nothing to send.
    EXPECT_EQ(runMachineJob(empty.job(), settings).status, MachineRunStatus::NothingSent);

    // The configuration is replaced between two runs and applies to the next one. 10 rows by 10
    // columns make 100 copies, far above the limit of 10.
    test::writeFile(m_config, "maxUnits = 10\n");
    choices.layout.rows = choices.layout.columns = "10";
    JobBuild tooLarge = buildMachineJob(OutputChoice::ToMachine, output, choices);
    ASSERT_TRUE(tooLarge);
    const MachineRunResult refused = runMachineJob(tooLarge.job(), settings);
    EXPECT_EQ(refused.status, MachineRunStatus::NotCompleted);
    // The end did arrive, but with a code other than 0, which separates NotCompleted from
    // Completed.
    EXPECT_EQ(refused.progress.finishCode(), 1);
}

TEST_F(MachineRun, MissingLibraryAndRefusedFramePort) {
    // Has to exist before the runs, so that it receives their messages.
    platform::RecordingMessageService messages;
    ProcessedOutput output;
    output.drawingWidthMm = 10;
    output.drawingHeightMm = 10;
    JobChoices choices;
    JobBuild frame = buildMachineJob(OutputChoice::Frame, output, choices);
    ASSERT_TRUE(frame);
    const InterfaceSettings settings;
    EXPECT_EQ(runMachineJob(frame.job(), settings, "NoSuchDriver").status,
              MachineRunStatus::LibraryMissing);
    EXPECT_TRUE(messages.texts().contains("Load Dll error"));

    // The port is not checked while building: the job for port 2 is built, and runMachineJob then
    // turns it down with a message.
    choices.layout.portSelection = 1; // COM2
    JobBuild port2 = buildMachineJob(OutputChoice::Frame, output, choices);
    ASSERT_TRUE(port2);
    EXPECT_EQ(runMachineJob(port2.job(), settings).status, MachineRunStatus::NothingSent);
    EXPECT_TRUE(messages.texts().contains("Port Number is error"));

    choices.layout.portSelection = 2;
    JobBuild port3 = buildMachineJob(OutputChoice::Frame, output, choices);
    ASSERT_TRUE(port3);
    // The last argument receives a duration and returns at once, so the run spends no time in it.
    EXPECT_EQ(runMachineJob(port3.job(), settings, DriverLibrary::defaultName,
                            [](std::chrono::milliseconds) {})
                  .status,
              MachineRunStatus::Completed);
}

} // namespace
} // namespace brenvox
