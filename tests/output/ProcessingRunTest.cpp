// The processing run: placement of the gathered layers, the job fields, stopping at every poll
// and from another thread with the old ring back, running out of raster memory, and documents.
#include "output/ProcessingRun.h"

#include "output/HeldDrawing.h"

#include "OutputFixture.h"

#include "model/RingOps.h"
#include "params/ParameterFiles.h"
#include "params/RegMsg.h"
#include "platform/Document.h"
#include "platform/MessageService.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

namespace brenvox {
namespace {

using test::Corners;
using test::describe;
using test::layerKinds;
using test::OutputFixture;

// The unnamed namespace keeps this function local, so a function of the same name in another test
// source does not clash at link time. The second corner is (x + size, y), which the placement test
// below relies on.
Corners square(double x, double y, double size) {
    return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}};
}

// Counts the polls of a run and requests the stop at poll `stopAt` (never for 0).
class CountingStop : public StopRequest {
public:
    explicit CountingStop(int stopAt = 0)
        : m_stopAt(stopAt) {}
    // Read after a complete run to learn how many polls there are to stop at.
    int polls = 0;

protected:
    void polled() override {
        // The count is raised before it is compared, so polls are numbered from 1 and 0 matches
        // none. The request is made inside the poll itself and has to take effect at that same
        // poll, or stopping at the last one would come too late.
        if (++polls == m_stopAt)
            requestStop();
    }

private:
    int m_stopAt;
};

// Fails the allocation at poll `failAt`, as running out of memory there would.
class FailingAllocation : public StopRequest {
public:
    explicit FailingAllocation(int failAt)
        : m_failAt(failAt) {}

protected:
    void polled() override {
        // The exception leaves the run from the poll, as one from a failed new would, so what the
        // run holds at that moment has to be released by unwinding.
        if (++m_polls == m_failAt)
            throw std::bad_alloc();
    }

private:
    int m_failAt;
    int m_polls = 0;
};

// A job ring as a previous run left it.
LayerRing previousOutput() {
    // Pen 9 occurs in none of the sources of these tests, so a ring that shows it can only be the
    // previous one. With the kind set below it reads as 9:1.
    LayerRing ring = test::buildDrawing({{9, {{{1, 2}, {3, 4}}}}});
    ring.head()->outputKind = 1;
    return ring;
}

TEST(RunProcessing, PlacesTheLayersInMillimetres) {
    // A 10 mm square (400 units at 1016 per inch) from (100, 200).
    OutputFixture fixture = OutputFixture::vector({{1, {square(100, 200, 400)}}});
    fixture.record(1).workMode = penOutline;
    // The run starts with an old ring in place, so the check of the kinds also shows that the new
    // output replaced it and was not appended.
    LayerRing job = previousOutput();
    ProcessingChoices choices;
    choices.position = 1;
    CountingStop never;
    const ProcessingResult result = runProcessing(fixture.source(), job, choices, never);
    ASSERT_EQ(result.status, RunStatus::Done);
    EXPECT_EQ(result.job.placement, PlacementStatus::Placed);
    EXPECT_DOUBLE_EQ(result.job.widthMm, 10);
    EXPECT_DOUBLE_EQ(result.job.heightMm, 10);
    EXPECT_EQ(result.job.offsetXMm, 0);
    EXPECT_EQ(result.job.machinePosition, 1);
    EXPECT_EQ(result.previewPen, previewAllPens);
    ASSERT_EQ(layerKinds(job.head()), "1:1");
    const Path& path = *job.head()->paths;
    EXPECT_DOUBLE_EQ(path.boxMin.x, 0);
    EXPECT_DOUBLE_EQ(path.boxMax.x, 10);
    // The second stretch starts at the second corner, (500, 200): (500 - 100) / 40 = 10.
    EXPECT_DOUBLE_EQ(path.points->next->start.x, 10);
}

// One case joins the two kinds of mirror: the machine's, which changes the position sent, and the
// output's, which flips the data.
struct MirrorCase {
    DataCoordinatePosition position;
    MachineMirror machine;
    OutputMirror mirror;
    DataCoordinatePosition sent;
    double firstX; // the placed x of the square's first corner (100, 200)
    double offsetX, offsetY;
};

class RunMirrors : public testing::TestWithParam<MirrorCase> {};

TEST_P(RunMirrors, SendTheMirroredPositionAndFlipTheData) {
    const MirrorCase& c = GetParam();
    OutputFixture fixture = OutputFixture::vector({{1, {square(100, 200, 400)}}});
    fixture.record(1).workMode = penOutline;
    LayerRing job;
    ProcessingChoices choices;
    choices.position = c.position;
    choices.machineMirror = c.machine;
    choices.mirror = c.mirror;
    CountingStop never;
    const ProcessingResult result = runProcessing(fixture.source(), job, choices, never);
    ASSERT_EQ(result.status, RunStatus::Done);
    EXPECT_EQ(result.job.machinePosition, c.sent);
    EXPECT_DOUBLE_EQ(result.job.offsetXMm, c.offsetX);
    EXPECT_DOUBLE_EQ(result.job.offsetYMm, c.offsetY);
    EXPECT_DOUBLE_EQ(job.head()->paths->points->start.x, c.firstX);
    EXPECT_TRUE(test::boxesEnclosePoints(job.head()));
}

// Offsets follow the chosen position whatever the mirrors do. Position 2 places the first corner
// at (100 - 300) / 40 = -5 and the output mirror turns that into 5, while the offset stays -5 and
// the Y switch sends 8. At position 9 the corner lies at 10, and mirrored at 10 - 10 = 0.
INSTANTIATE_TEST_SUITE_P(
    Positions, RunMirrors,
    testing::Values(MirrorCase{1, MachineMirror::None, OutputMirror::Off, 1, 0, 0, 0},
                    MirrorCase{1, MachineMirror::None, OutputMirror::On, 1, 10, 0, 0},
                    MirrorCase{5, MachineMirror::X, OutputMirror::Off, 5, -5, -5, -5},
                    MirrorCase{2, MachineMirror::Y, OutputMirror::On, 8, 5, -5, 0},
                    MirrorCase{9, MachineMirror::Both, OutputMirror::Off, 1, 10, 0, 0},
                    MirrorCase{9, MachineMirror::Both, OutputMirror::On, 1, 0, 0, 0}));

// Gathering nothing is a finished run, not a failure. The previous ring must therefore go, since
// keeping it would offer old output as the result of these settings. The position passes through
// unchanged.
TEST(RunProcessing, NothingGatheredLeavesAnEmptyJob) {
    OutputFixture fixture = OutputFixture::vector({{1, {square(0, 0, 40)}}}); // work method 0
    LayerRing job = previousOutput();
    ProcessingChoices choices;
    choices.position = 7;
    CountingStop never;
    const ProcessingResult result = runProcessing(fixture.source(), job, choices, never);
    EXPECT_EQ(result.status, RunStatus::Done);
    EXPECT_FALSE(job);
    EXPECT_EQ(result.job.placement, PlacementStatus::NothingToPlace);
    EXPECT_EQ(result.job.machinePosition, 7);
}

// Everything a run may read, as text and bytes, to compare before and after.
struct SourceState {
    std::vector<test::LayerSpec> layers;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> params;

    explicit SourceState(const OutputFixture& fixture)
        : layers(describe(fixture.layers.head()))
        , pixels(fixture.picture.pixels)
        , params(sizeof(EngraveParamTable)) {
        // The whole table is compared as bytes, so a change in any record shows, whichever field
        // it touches.
        std::memcpy(params.data(), fixture.params->data(), params.size());
    }
    // The defaulted comparison goes through the members one by one, so a member added later is
    // included without further code.
    bool operator==(const SourceState&) const = default;
};

// Stops the run of `fixture` at every one of its polls, and fails an allocation there: each
// puts the very ring of the previous run back unchanged and leaves the source as it was; the
// sanitizers check that the rest was freed.
void stopAtEveryPoll(const OutputFixture& fixture, const ProcessingChoices& choices,
                     const std::string& kinds) {
    LayerRing job = previousOutput();
    // A first run that is never stopped gives the number of polls and the expected output. The
    // loop below depends on each later run polling at the same points.
    CountingStop counter;
    ASSERT_EQ(runProcessing(fixture.source(), job, choices, counter).status, RunStatus::Done);
    ASSERT_TRUE(job);
    const std::string done = layerKinds(job.head());
    ASSERT_EQ(done, kinds);
    // Guards the test itself: with hardly any polls the loop would pass without having tried the
    // stages of a run.
    ASSERT_GT(counter.polls, 10);

    const SourceState before(fixture);
    for (int k = 1; k <= counter.polls; ++k) {
        SCOPED_TRACE(k);
        LayerRing previous = previousOutput();
        // The address is kept along with the description, because an equal copy is not enough: the
        // run must give back the same nodes.
        const PenLayer* head = previous.head();
        const auto previousState = describe(head);
        CountingStop stop(k);
        const ProcessingResult result = runProcessing(fixture.source(), previous, choices, stop);
        // These are assertions that end the test, since the checks after them read through the
        // head of the ring.
        ASSERT_EQ(result.status, RunStatus::Stopped);
        ASSERT_EQ(previous.head(), head);
        EXPECT_EQ(describe(previous.head()), previousState);
        EXPECT_EQ(previous.head()->outputKind, 1);
        EXPECT_TRUE(checkLinks(previous.head()));
        // A stopped run reports no placement, even if the stop came after the layers had been
        // placed.
        EXPECT_EQ(result.job.placement, PlacementStatus::NothingToPlace);

        // Running out of memory there ends the run the same way, with the message.
        platform::RecordingMessageService messages;
        FailingAllocation failing(k);
        // The ring just given back by the stopped run goes into the failing one, so it has to
        // survive both in a row.
        const ProcessingResult failed = runProcessing(fixture.source(), previous, choices, failing);
        ASSERT_EQ(failed.status, RunStatus::OutOfMemory);
        EXPECT_TRUE(failed.memoryFailed);
        ASSERT_EQ(previous.head(), head);
        EXPECT_EQ(describe(previous.head()), previousState);
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("内存分配失败")});
    }
    // Compared once after all rounds, so a change left by any stopped or failed run would show
    // here.
    EXPECT_TRUE(SourceState(fixture) == before);
    // A stop set one poll after the last is never reached, and the run completes with the same
    // layers. This also shows that the number of polls did not change after all the interrupted
    // runs.
    CountingStop late(counter.polls + 1);
    LayerRing again = previousOutput();
    ASSERT_EQ(runProcessing(fixture.source(), again, choices, late).status, RunStatus::Done);
    EXPECT_EQ(layerKinds(again.head()), done);
}

TEST(RunProcessing, StopsAtEveryPollOfAVectorRun) {
    OutputFixture fixture =
        OutputFixture::vector({{1, {square(0, 0, 100), square(20, 20, 10), square(60, 20, 10)}},
                               {2, {square(200, 0, 50), {{0, 300}, {40, 300}}}},
                               {3, {square(0, 400, 30)}}});
    // Each pen switches on different steps, so that stops fall into many kinds of work: pen 1 has
    // nested squares with compensation and incline, pen 2 dots, pen 3 a halftone sweep.
    fixture.record(1).workMode = penOutlineAndSweep;
    fixture.record(1).compensation = 0.1f;
    fixture.record(1).sweepIncline = 0.2f;
    fixture.record(2).workMode = penOutline;
    fixture.record(2).dotting = 1;
    // 2 mm is 80 units, more than the square of 50 and the line of 40, so both paths of pen 2 are
    // small enough to become dots.
    fixture.record(2).dotRange = 2.0f;
    fixture.record(3).workMode = penSweep;
    fixture.record(3).halftone = 1;
    ProcessingChoices choices;
    choices.pathOrder = PathOrder::InnerToOuter;
    choices.mirror = OutputMirror::On;
    // Pens follow in the order of the drawing, and within pen 1 the sweep precedes the outline.
    stopAtEveryPoll(fixture, choices, "1:2 1:1 2:1 3:2");
}

TEST(RunProcessing, StopsAtEveryPollOfAPictureRun) {
    const std::string white(24, '#');
    // The ink covers columns 4 to 7 and 14 to 17. In rows 3 to 6 it falls into the two blocks
    // below; rows 9 and 10 lie outside both and leave the whole picture something to trace.
    const std::string inked = "####....######....######";
    OutputFixture fixture = OutputFixture::bitmap({white, white, white, inked, inked, inked, inked,
                                                   white, white, inked, inked, white, white, white},
                                                  pictureOutline);
    fixture.rectangles = {{3, 2, 9, 8}};
    fixture.linePoints = {{12, 2}, {19, 2}, {19, 8}, {12, 8}};
    fixture.linePointCounts = {4};
    // The line area is numbered after the one rectangle, so it is block 2. Each block gets a group
    // of its own, one swept and one traced.
    fixture.groups = {{1, 1}, {2, 2}};
    fixture.record(1).useCount = 1;
    fixture.record(1).workMode = intaglioMode;
    fixture.record(1).scanPrecision = 500;
    fixture.record(2).useCount = 1;
    fixture.record(2).workMode = pictureOutline;
    fixture.record(0).compensation = 0.05f;
    // Pen 300 uses a record apart from records 1 and 2, which hold the settings of the groups
    // here.
    fixture.layers = test::buildDrawing({{300, {square(0, 0, 5)}}});
    fixture.penList = {{0, 300, 1, "a"}};
    fixture.record(300).workMode = penOutlineAndSweep;
    ProcessingChoices choices;
    choices.includeGroups = IncludeGroups::Yes;
    choices.pathOrder = PathOrder::InnerToOuter;
    // The groups come first, then what is left of the picture as pen 0, then the drawing's pen
    // with its sweep before its outline.
    stopAtEveryPoll(fixture, choices, "1:2 2:1 0:1 300:2 300:1");
}

// A stop requested from another thread at some moment of a longer run: whatever the moment,
// the job holds either the complete new output or the previous ring.
TEST(RunProcessing, StopsFromAnotherThread) {
    OutputFixture fixture = OutputFixture::vector(
        {{1, {square(0, 0, 1500), square(100, 100, 300)}}, {2, {square(2000, 0, 800)}}});
    fixture.record(1).workMode = penOutlineAndSweep;
    fixture.record(1).sweepIncline = 1.0f;
    fixture.record(2).workMode = penOutlineAndSweep;
    fixture.record(2).compensation = 0.2f;
    const OutputSource source = fixture.source();
    // The delays spread the stop from before the work begins to possibly after its end. Speed
    // differs between machines, so the test does not say which delay leads to which outcome.
    for (const int delayMs : {0, 1, 3, 10, 30, 100}) {
        SCOPED_TRACE(delayMs);
        LayerRing job = previousOutput();
        const PenLayer* head = job.head();
        StopRequest stop;
        ProcessingResult result;
        // The worker writes job and result through references, so this thread must not read them
        // before the join. Until then it touches nothing but the stop request.
        std::thread worker([&] { result = runProcessing(source, job, ProcessingChoices{}, stop); });
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        stop.requestStop();
        worker.join();
        if (result.status == RunStatus::Stopped) {
            EXPECT_EQ(job.head(), head);
            // The old ring is back whole, with none of the new layers mixed in.
            EXPECT_EQ(layerKinds(job.head()), "9:1");
        } else {
            ASSERT_EQ(result.status, RunStatus::Done);
            // A run that was not stopped in time must hold the layers of both pens, not just those
            // finished when the request came.
            EXPECT_EQ(layerKinds(job.head()), "1:2 1:1 2:2 2:1");
        }
        EXPECT_TRUE(checkLinks(job.head()));
    }
}

// Pens 1 and 2 both fail to get their sweep raster, but one message covers the run. Unlike an
// exception at a poll, which ends in OutOfMemory and restores the old ring, this run is Done with
// memoryFailed set: the two pens keep their outlines, and pen 3, small enough, gets both layers.
TEST(RunProcessing, ARasterTooLargeIsReportedOnce) {
    OutputFixture fixture = OutputFixture::vector(
        {{1, {square(0, 0, 4e6)}}, {2, {square(0, 0, 5e6)}}, {3, {square(0, 0, 40)}}});
    for (const int pen : {1, 2, 3})
        fixture.record(pen).workMode = penOutlineAndSweep;
    platform::RecordingMessageService messages;
    LayerRing job;
    CountingStop never;
    const ProcessingResult result =
        runProcessing(fixture.source(), job, ProcessingChoices{}, never);
    EXPECT_EQ(result.status, RunStatus::Done);
    EXPECT_TRUE(result.memoryFailed);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("内存分配失败")});
    EXPECT_EQ(layerKinds(job.head()), "1:1 2:1 3:2 3:1");
}

// ---- documents ----

class DocumentRun : public testing::Test {
protected:
    void SetUp() override {
        // Removing the file first matters: one left by an earlier test would be verified instead
        // of created, and the pens would not start from known settings.
        std::filesystem::remove(regMsgPath());
        createOrVerifyRegMsg(regMsgPath(), "x"); // every pen draws outlines
    }

    std::string writePlot(const std::string& text) {
        // The name is the same each time, so a second plot in one test replaces the first.
        const std::filesystem::path path = m_dir / "a.plt";
        test::writeFile(path, text);
        return path.string();
    }

    std::filesystem::path m_dir = test::makeTempDir("run");
};

TEST_F(DocumentRun, RunsOnTheDrawingAViewHasTakenOver) {
    CBrenvoxDoc document;
    ASSERT_TRUE(platform::openDocumentFile(
        document, writePlot("SP1;PU0,0;PD400,0,400,400,0,400,0,0;SP2;PU0,0;PD40,40;SP0;")));
    CountingStop never;
    ProcessingChoices choices;
    // A freshly opened document keeps its drawing in the output job, the place where a run puts
    // its result. Running now would overwrite the drawing, so the run is refused until someone has
    // taken it over.
    EXPECT_EQ(runProcessing(document, *document.params(), choices, never).status,
              RunStatus::NotTakenOver);
    ASSERT_TRUE(document.outputJob().layers); // the drawing is still there

    // From here the held object has the drawing and the output job is free for results. The runs
    // below also take their parameters from it and not from the document.
    HeldDrawing held(document);
    const auto drawing = describe(held.workingLayers());
    const ProcessingResult result = runProcessing(document, held.params(), choices, never);
    ASSERT_EQ(result.status, RunStatus::Done);
    EXPECT_EQ(layerKinds(document.outputJob().layers.head()), "1:1 2:1");
    // The box covers both pens: the square of pen 1 spans 400 units, 10 mm, and the line of pen 2
    // lies within it.
    EXPECT_DOUBLE_EQ(result.job.widthMm, 10);
    // The held drawing is still as it was, which is what allows a second run to start from the
    // same data.
    EXPECT_EQ(describe(held.workingLayers()), drawing);

    // A second run replaces the first one's ring.
    choices.range = OutputRange::ByGroup;
    // Selection 1 picks pen 2, the second entry, so the list counts from 0. The output then holds
    // that pen alone, with nothing left over from the first run.
    choices.listSelection = 1;
    ASSERT_EQ(runProcessing(document, held.params(), choices, never).status, RunStatus::Done);
    EXPECT_EQ(layerKinds(document.outputJob().layers.head()), "2:1");
    EXPECT_EQ(result.previewPen, previewAllPens);
}

// The check for a loaded drawing comes before any work, so the stop request is not polled even
// once.
TEST_F(DocumentRun, AnEmptyDocumentRunsNothing) {
    CBrenvoxDoc document;
    CountingStop never;
    EXPECT_EQ(runProcessing(document, *document.params(), ProcessingChoices{}, never).status,
              RunStatus::NothingLoaded);
    EXPECT_EQ(never.polls, 0);
}

} // namespace
} // namespace brenvox
