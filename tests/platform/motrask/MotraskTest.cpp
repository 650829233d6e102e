// The driver library's inner pieces: taking a job, the plan, .out files, frame commands, the
// simulated machine.
#include "MixedPlan.h"
#include "OutputLayers.h"

#include "Configuration.h"
#include "FrameCommands.h"
#include "GcodeFile.h"
#include "GcodeProgram.h"
#include "JobPlan.h"
#include "Machine.h"
#include "SimulatedMachine.h"

#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace brenvox::test {
namespace {

using motrask::AnchorChoice;
using motrask::Configuration;
using motrask::MachinePlan;
using motrask::PlanStatus;
using motrask::PlanStep;
using Kind = PlanStep::Kind;

// Zeroed bytes leave every field that a test does not set at 0, so a test only writes the fields
// it is about. Rows and columns are the exception: they are set to 1, which stands for a single
// copy.
OutputJob emptyJob() {
    OutputJob job;
    std::memset(&job, 0, sizeof job);
    job.rows = job.columns = 1;
    return job;
}

// The position, 1 to 9, decides the signs that turn data coordinates into machine coordinates.
// Most tests use 1, where x keeps its sign and y is negated, so a data point (4, 2) is expected at
// (4, -2).
DriverControl controlAt(int position, int shortestPath = 0) {
    DriverControl control;
    std::memset(&control, 0, sizeof control);
    control.dataCoordinatePosition = position;
    control.shortestPath = shortestPath;
    return control;
}

// Plans the layers and returns the result. The job comes in by value, so setting its layers here
// leaves the caller's job as it was and one job can be planned again with other rings. A refused
// job is recorded as a failure without ending the test, so callers that index the steps assert
// their number first. Tests that expect a refusal call planJob themselves.
MachinePlan plan(PenLayer* layers, int position = 1, OutputJob job = emptyJob(),
                 int shortestPath = 0, const Configuration& configuration = {}) {
    job.layers = driverLayers(layers);
    MachinePlan result;
    EXPECT_EQ(motrask::planJob(job, controlAt(position, shortestPath), configuration, result),
              PlanStatus::Planned);
    return result;
}

// A cut starts where the step before it ended, so its end point is all a step holds. A closed
// square therefore gives four ends, and its starting corner shows up only as the last of them.
std::vector<std::pair<double, double>> cutEnds(const MachinePlan& plan) {
    std::vector<std::pair<double, double>> ends;
    for (const PlanStep& step : plan.steps)
        if (step.kind == Kind::Cut)
            ends.emplace_back(step.x, step.y);
    return ends;
}

// The first corner is repeated at the end, which makes the path closed: five points, four cuts.
// The closure compensation test depends on that, since a path whose ends differ is left alone.
LayerRing outlineSquare(double size = 10.0) {
    LayerRing ring = buildDrawing({{1, {{{0, 0}, {size, 0}, {size, size}, {0, size}, {0, 0}}}}});
    setOutput(*ring.head(), MOTRASK_KIND_OUTLINE, 10.0f, 5000, 0);
    return ring;
}

// Rings from another component may be empty, hollow or damaged; taking them never fails and
// takes what can be run.
TEST(JobPlan, TakesEmptyHollowAndDamagedRings) {
    // Each ring is made by a function rather than stored, because a case may damage its ring and
    // the loop needs a fresh one that it owns and can repair.
    struct Case {
        const char* name;
        std::function<LayerRing()> build;
        std::size_t cuts;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases = {
        {"empty ring", [] { return LayerRing(); }, 0},
        {"layer without paths",
         [] {
             LayerRing ring(new PenLayer);
             setOutput(*ring.head(), MOTRASK_KIND_OUTLINE, 1, 0, 0);
             return ring;
         },
         0},
        {"path without points",
         [] {
             LayerRing ring(new PenLayer);
             setOutput(*ring.head(), MOTRASK_KIND_OUTLINE, 1, 0, 0);
             ringAppend(ring.head()->paths, new Path);
             return ring;
         },
         0},
        {"NaN corner splits the path",
         [nan] {
             // The corner without a number breaks the path in two: (0, 0) to (1, 0) and (3, 3) to
             // (4, 3) are cut. Merely dropping the corner would join (1, 0) to (3, 3) with a third
             // cut that the drawing never had.
             LayerRing ring = buildDrawing({{1, {{{0, 0}, {1, 0}, {nan, 2}, {3, 3}, {4, 3}}}}});
             setOutput(*ring.head(), MOTRASK_KIND_OUTLINE, 1, 0, 0);
             return ring;
         },
         2},
        {"kind 0 gives nothing",
         [] {
             // Without setOutput the layer keeps kind 0, so even a sound path with two points must
             // give no cut.
             LayerRing ring = buildDrawing({{1, {{{0, 0}, {1, 0}}}}});
             return ring;
         },
         0},
        {"open point ring ends the walk",
         [] {
             LayerRing ring = outlineSquare();
             // The head's prev is the last point, so only the link from the last point back to the
             // first is removed. All five points can still be reached from the head, and the four
             // cuts of the square must still come out.
             PathPoint* head = ring.head()->paths->points;
             head->prev->next = nullptr; // left open by another component
             return ring;
         },
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerRing ring = c.build();
        const MachinePlan result = plan(ring.head());
        EXPECT_EQ(cutEnds(result).size(), c.cuts);
        // The ring has to be whole again before its owner is destroyed at the end of this pass.
        // Only the forward link was cleared, so the last point is still found through prev.
        if (c.name == std::string("open point ring ends the walk")) {
            PathPoint* head = ring.head()->paths->points;
            head->prev->next = head;
        }
    }
}

// The reference position decides which way the data axes run: the drawing comes out the right
// way round in controller axes (X right, Y up).
TEST(JobPlan, DataAxesFollowThePosition) {
    for (int position = 1; position <= 9; ++position) {
        SCOPED_TRACE(position);
        // A stretch from (1, 2) to (4, 2) in data millimetres.
        LayerRing ring = buildDrawing({{1, {{{1, 2}, {4, 2}}}}});
        setOutput(*ring.head(), MOTRASK_KIND_OUTLINE, 1, 0, 0);
        const MachinePlan result = plan(ring.head(), position);
        // One travel to the start of the stretch and one cut to its end. The check is an assertion
        // because the lines below index both steps.
        ASSERT_EQ(result.steps.size(), 2u);
        // Positions 3, 6 and 9 count x leftwards, and positions 1 to 3 count y downwards. Position
        // 9 gives (9 - 1) % 3 = 2 and (9 - 1) / 3 = 2, so x is negated and y is kept; position 1
        // gives 0 and 0, so only y is negated.
        const double xSign = (position - 1) % 3 == 2 ? -1.0 : 1.0;
        const double ySign = (position - 1) / 3 == 0 ? -1.0 : 1.0;
        EXPECT_EQ(result.steps[0].kind, Kind::Travel);
        EXPECT_DOUBLE_EQ(result.steps[0].x, xSign * 1);
        EXPECT_DOUBLE_EQ(result.steps[0].y, ySign * 2);
        EXPECT_DOUBLE_EQ(result.steps[1].x, xSign * 4);
    }
}

TEST(JobPlan, SweepRampsPowerBetweenGreyLevelsAndKeepsSinglePixels) {
    PenLayer* layer = newSweepLayer(3);
    LayerRing ring(layer);
    // The larger power comes first: level 255 is to give 8000 and level 0 no less than 2000.
    setOutput(*layer, MOTRASK_KIND_SWEEP, 50.0f, 8000, 2000);
    addSegment(*layer->paths, 0, 0, 10, 0, 0, 255);   // a ramp
    addSegment(*layer->paths, 0, 1, 10, 1, 255, 255); // uniform
    addSegment(*layer->paths, 5, 2, 5, 2, 128, 128);  // one pixel
    const MachinePlan result = plan(ring.head());

    std::vector<PlanStep> ramp, uniform, dots;
    for (const PlanStep& step : result.steps) {
        // Position 1 negates y, so the ramp in row 0 may end up at -0.0, which still compares
        // equal to 0.0. The uniform row lies at -1 and falls into the other list.
        if (step.kind == Kind::Cut)
            (step.y == 0.0 ? ramp : uniform).push_back(step);
        if (step.kind == Kind::Dot)
            dots.push_back(step);
    }
    // A grey ramp is cut in 32 pieces of constant power. The power has to rise from each piece to
    // the next, stay within 2000 to 8000, and the last piece must end exactly at x = 10 so that no
    // part of the row is lost.
    ASSERT_EQ(ramp.size(), 32u);
    for (std::size_t i = 1; i < ramp.size(); ++i)
        EXPECT_GT(ramp[i].power, ramp[i - 1].power);
    EXPECT_GE(ramp.front().power, 2000.0);
    EXPECT_LE(ramp.back().power, 8000.0);
    EXPECT_DOUBLE_EQ(ramp.back().x, 10.0);
    // Equal levels at both ends need no splitting: the whole row is one cut at the layer's full
    // power and speed.
    ASSERT_EQ(uniform.size(), 1u);
    EXPECT_DOUBLE_EQ(uniform[0].power, 8000.0);
    EXPECT_DOUBLE_EQ(uniform[0].speedMmPerS, 50.0);
    // A segment that starts and ends at the same point has no length to cut, so it becomes a dot.
    // Its power still follows the grey level between the layer's two powers.
    ASSERT_EQ(dots.size(), 1u);
    EXPECT_DOUBLE_EQ(dots[0].power, motrask::powerForLevel(2000, 8000, 128));
}

TEST(JobPlan, DefaultsFillWhatTheLayerLeavesOpen) {
    LayerRing ring = buildDrawing({{1, {{{0, 0}, {1, 0}}, {{5, 5}}}}});
    // Speed and both powers are 0 here, which the plan takes as not set and replaces from the
    // configuration.
    setOutput(*ring.head(), MOTRASK_KIND_OUTLINE, 0.0f, 0, 0);
    // A path of one point has nothing to cut. The flag makes it a dot, so the plan is travel, cut,
    // travel, dot, and the dot is step 3.
    Path* dot = ring.head()->paths->next;
    dot->dot = 1;
    Configuration configuration;
    configuration.defaultSpeedMmPerS = 7.0;
    configuration.defaultMaxPower = 4321;
    configuration.defaultDotTimeMs = 12.5;
    const MachinePlan result = plan(ring.head(), 1, emptyJob(), 0, configuration);
    ASSERT_EQ(result.steps.size(), 4u);
    EXPECT_EQ(result.steps[1].kind, Kind::Cut);
    EXPECT_DOUBLE_EQ(result.steps[1].speedMmPerS, 7.0);
    EXPECT_DOUBLE_EQ(result.steps[1].power, 4321.0);
    EXPECT_EQ(result.steps[3].kind, Kind::Dot);
    EXPECT_DOUBLE_EQ(result.steps[3].dotTimeMs, 12.5);

    // A dot time of the layer is the bits of a float in milliseconds.
    const float dotTime = 3.0f;
    // The bits are copied, since an assignment would convert the value to the field's own type.
    // The plan below uses a default configuration, so the 3 ms can only come from the layer if the
    // earlier 12.5 ms is not to appear.
    std::memcpy(&ring.head()->dotTime, &dotTime, sizeof dotTime);
    EXPECT_DOUBLE_EQ(plan(ring.head()).steps[3].dotTimeMs, 3.0);
}

TEST(JobPlan, ClosureCompensationExtendsOrShortensClosedPaths) {
    LayerRing ring = outlineSquare();
    OutputJob job = emptyJob();
    job.closureCompensationMm = 0.5;
    // The square closes at (0, 0). With 0.5 mm the path overruns its start along the first side,
    // which adds a fifth cut ending at (0.5, 0).
    auto ends = cutEnds(plan(ring.head(), 1, job));
    ASSERT_EQ(ends.size(), 5u);
    EXPECT_DOUBLE_EQ(ends.back().first, 0.5);
    EXPECT_DOUBLE_EQ(ends.back().second, 0.0);

    // A negative value stops short of the closing point instead. The last side runs from (0, 10)
    // to (0, 0) in the data and now ends at (0, 0.5), which is y = -0.5 on the machine, with no
    // cut added.
    job.closureCompensationMm = -0.5;
    ends = cutEnds(plan(ring.head(), 1, job));
    ASSERT_EQ(ends.size(), 4u);
    EXPECT_DOUBLE_EQ(ends.back().first, 0.0);
    EXPECT_DOUBLE_EQ(ends.back().second, -0.5); // y = 0.5 down from the top

    // An open path is not touched; a value beyond 1 counts as 1.
    LayerRing open = buildDrawing({{1, {{{0, 0}, {10, 0}, {10, 10}}}}});
    setOutput(*open.head(), MOTRASK_KIND_OUTLINE, 1, 0, 0);
    job.closureCompensationMm = 5.0;
    EXPECT_EQ(cutEnds(plan(open.head(), 1, job)).size(), 2u);
    job.closureCompensationMm = 5.0;
    // The request of 5 mm is limited to 1 mm, so the overrun along the first side ends at x = 1.
    ends = cutEnds(plan(ring.head(), 1, job));
    EXPECT_DOUBLE_EQ(ends.back().first, 1.0);
}

TEST(JobPlan, ShortestPathTakesTheNearestPathNext) {
    LayerRing ring =
        buildDrawing({{1, {{{50, 0}, {51, 0}}, {{1, 0}, {2, 0}}, {{20, 0}, {21, 0}}}}});
    setOutput(*ring.head(), MOTRASK_KIND_OUTLINE, 1, 0, 0);
    // Each of these paths is reached by one travel, so the x of the travels gives the order in
    // which the paths are run.
    auto starts = [](const MachinePlan& p) {
        std::vector<double> xs;
        for (const PlanStep& step : p.steps)
            if (step.kind == Kind::Travel)
                xs.push_back(step.x);
        return xs;
    };
    EXPECT_EQ(starts(plan(ring.head(), 1, emptyJob(), 0)), (std::vector<double>{50, 1, 20}));
    // The search starts at the origin and goes on from the end of the path just run. The start at
    // x = 1 is nearest; from its end at 2 the start at 20 is 18 mm away and the one at 50 is 48 mm
    // away, so 50 comes last.
    EXPECT_EQ(starts(plan(ring.head(), 1, emptyJob(), 1)), (std::vector<double>{1, 20, 50}));
    // The job's rings keep their drawing order.
    EXPECT_EQ(describe(ring.head())[0].paths[0][0].first, 50.0);
}

// The nearest-first order equals the plain search over all remaining paths, ties going to the
// earlier path, on random drawings with clusters, duplicates and far outliers.
TEST(JobPlan, ShortestPathMatchesTheExhaustiveSearch) {
    // A fixed seed gives the same drawings on every run with one standard library, so a failing
    // round can be repeated.
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::uniform_real_distribution<double> place(round % 2 ? 0.0 : -50.0, 100.0);
        std::vector<Corners> paths;
        // The drawings grow from 1 path to 1 + 19 x 17 = 324 paths, so the single path and sizes
        // where a shortcut in the search matters are both covered.
        const int count = 1 + round * 17;
        for (int i = 0; i < count; ++i) {
            // Rounding to whole millimetres makes equal starts and equal distances likely, which
            // is what tests the rule for ties. Every seventh path, from the fourth on, is put far
            // out at x = 10000, where the search has to cross a wide gap.
            const double x = i % 7 == 3 ? 1e4 : std::round(place(random));
            // Dividing by 1, 2 or 3 in turn squeezes the drawing in y, so the paths do not always
            // spread evenly over both axes.
            const double y = std::round(place(random) / (round % 3 + 1));
            paths.push_back({{x, y}, {x + 1, y + 2}});
        }
        LayerRing ring = buildDrawing({{1, paths}});
        setOutput(*ring.head(), MOTRASK_KIND_OUTLINE, 1, 0, 0);
        std::vector<std::pair<double, double>> order;
        for (const PlanStep& step : plan(ring.head(), 1, emptyJob(), 1).steps)
            if (step.kind == Kind::Cut)
                order.emplace_back(step.x, -step.y - 2); // back to the path's start
        std::vector<bool> taken(paths.size());
        std::vector<std::pair<double, double>> expected;
        // The laser is at the anchor, the origin of the plan, before the first path.
        double atX = 0, atY = 0;
        for (std::size_t n = 0; n < paths.size(); ++n) {
            std::size_t best = paths.size();
            double bestDistance = 0;
            for (std::size_t i = 0; i < paths.size(); ++i) {
                const double d = std::hypot(paths[i][0].first - atX, paths[i][0].second - atY);
                // The count of paths serves as "none chosen yet". The strict comparison keeps the
                // earlier path when two are equally near, and the planner has to break ties the
                // same way.
                if (!taken[i] && (best == paths.size() || d < bestDistance)) {
                    best = i;
                    bestDistance = d;
                }
            }
            taken[best] = true;
            expected.emplace_back(paths[best][0].first + 1, paths[best][0].second);
            // The next distance is measured from where this path ends, not from where it starts.
            atX = paths[best][1].first;
            atY = paths[best][1].second;
        }
        // The coordinates are small whole numbers, which doubles hold exactly, so the two orders
        // can be compared without a tolerance.
        EXPECT_EQ(order, expected);
    }
}

// Keeps what runPlan sends, in the order it arrives, with every copy and pass already carried out.
// Feeds go to a list of their own, so their place among the steps is not recorded.
class RecordingSink : public motrask::JobSink {
public:
    std::vector<PlanStep> steps;
    std::vector<double> feeds;
    AnchorChoice anchor = AnchorChoice::Stored;
    bool stopped = false;

    bool beginJob(AnchorChoice a) override {
        anchor = a;
        return true;
    }
    void travel(double x, double y) override { steps.push_back({Kind::Travel, x, y}); }
    void cut(double x, double y, double power, double speed) override {
        steps.push_back({Kind::Cut, x, y, power, speed});
    }
    void dot(double x, double y, double power, double time) override {
        // The 0 fills the speed, which a dot does not have, so that the time lands in the field
        // after it.
        steps.push_back({Kind::Dot, x, y, power, 0, time});
    }
    void feed(double length) override { feeds.push_back(length); }
    bool endJob(bool s) override {
        stopped = s;
        return true;
    }
};

TEST(JobPlan, ArraysAndFeedingRepeatTheCopy) {
    LayerRing ring = buildDrawing({{1, {{{1, 1}, {2, 1}}}}});
    setOutput(*ring.head(), MOTRASK_KIND_OUTLINE, 1, 0, 0);
    OutputJob job = emptyJob();
    job.arrayFlag = 1;
    job.rows = 2;
    job.columns = 3;
    job.columnSpacingMm = 10;
    job.rowSpacingMm = 20;
    job.feedCount = 2;
    job.feedLengthMm = 300;
    job.anchorMode = MOTRASK_ANCHOR_CURRENT;
    const MachinePlan result = plan(ring.head(), 9, job);
    // One copy is a travel and a cut. Two rows of three columns make 6 copies, or 12 steps, and
    // the feed after them counts as one more unit; two passes give 26.
    EXPECT_EQ(result.totalUnits(), (2 * 6 + 1) * 2);
    EXPECT_EQ(result.anchor, AnchorChoice::Current);

    RecordingSink sink;
    std::atomic<bool> stop{false};
    int64_t lastProgress = 0;
    EXPECT_TRUE(motrask::runPlan(result, sink, stop, [&](int64_t done) { lastProgress = done; }));
    EXPECT_EQ(lastProgress, result.totalUnits());
    EXPECT_EQ(sink.feeds, (std::vector<double>{300, 300}));
    // The feeds are kept apart, so of the 26 units 24 are steps. The columns are the inner loop:
    // step 2 begins the second column, and step 6 the first column of the second row.
    ASSERT_EQ(sink.steps.size(), 24u);
    // Position 9 counts x leftwards and y upwards: the copies go left and up.
    EXPECT_DOUBLE_EQ(sink.steps[2].x, -1 - 10);
    EXPECT_DOUBLE_EQ(sink.steps[6].y, 1 + 20);

    // Stopped at once: nothing runs and the run reports it.
    stop = true;
    // The stop flag is already set when the run begins. No step may reach the sink, but endJob
    // must still be called with true, because that is how a sink learns that the job was broken
    // off.
    RecordingSink stoppedSink;
    EXPECT_FALSE(motrask::runPlan(result, stoppedSink, stop, [](int64_t) {}));
    EXPECT_TRUE(stoppedSink.steps.empty());
    EXPECT_TRUE(stoppedSink.stopped);
}

TEST(JobPlan, RefusesJobsBeyondTheUnitLimit) {
    LayerRing ring = outlineSquare();
    OutputJob job = emptyJob();
    job.arrayFlag = 1;
    // A million rows and a million columns are 10^12 copies of five steps each. The refusal has to
    // come from the count alone, since such a job could never be run through.
    job.rows = job.columns = 1'000'000;
    job.layers = driverLayers(ring.head());
    MachinePlan result;
    EXPECT_EQ(motrask::planJob(job, controlAt(1), Configuration{}, result), PlanStatus::TooLarge);
    // A refused job must leave no steps behind that a caller could run by mistake.
    EXPECT_TRUE(result.steps.empty());
}

// The caller passes two rings to fill, and they have to outlive any use of the layers. On return
// the outline ring holds both layers and the sweep ring is empty.
MachinePlan sampleJobPlan(LayerRing& outline, LayerRing& sweep, int position = 1) {
    // An outline square with a dot, a sweep layer with a ramp: the three kinds of output.
    outline = outlineSquare(10.0);
    Path* dot = buildPath({{5, 5}});
    dot->dot = 1;
    ringAppend(outline.head()->paths, dot);
    PenLayer* sweepLayer = newSweepLayer(2);
    setOutput(*sweepLayer, MOTRASK_KIND_SWEEP, 100.0f, 9000, 1000);
    addSegment(*sweepLayer->paths, 0, 2, 10, 2, 30, 200);
    addSegment(*sweepLayer->paths, 10, 3, 0, 3, 255, 255);
    sweep.reset(sweepLayer);
    // The sweep ring gives up its layer before the layer joins the outline ring, so that it has
    // one owner and is freed once.
    ringSplice(outline.headRef(), sweep.release());
    OutputJob job = emptyJob();
    job.anchorMode = MOTRASK_ANCHOR_CURRENT;
    return plan(outline.head(), position, job);
}

// Runs the plan into a file in a new temporary folder and returns its path. The writer is a sink
// like any other, so copies, passes and feeds reach it already expanded. It is destroyed on
// return, before a caller opens the file.
std::string writeOut(const MachinePlan& plan, const std::string& name,
                     const Configuration& configuration = {}) {
    const std::string path = (makeTempDir("out") / name).string();
    motrask::GcodeWriter writer(path, configuration);
    std::atomic<bool> stop{false};
    EXPECT_TRUE(motrask::runPlan(plan, writer, stop, [](int64_t) {}));
    return path;
}

// A file read back runs what was written: every copy and pass, the feeds on the configured
// axis (the positions after a feed are the plan's again), the anchor.
TEST(GcodeFile, ReadsBackWhatItWrote) {
    for (const char* feedAxis : {"Y", "A", "X"}) {
        for (const AnchorChoice anchor : {AnchorChoice::Current, AnchorChoice::Stored}) {
            SCOPED_TRACE(std::string(feedAxis) +
                         (anchor == AnchorChoice::Current ? " current" : " stored"));
            LayerRing outline, sweep;
            MachinePlan written = sampleJobPlan(outline, sweep);
            written.anchor = anchor;
            // Two passes of two columns with a feed after each pass, so the file has to hold four
            // copies and two feeds.
            written.repetition.passes = 2;
            written.repetition.feedAfterPass = true;
            written.repetition.feedLengthMm = 12.5;
            written.repetition.columns = 2;
            written.repetition.columnStepXMm = 20;
            Configuration configuration;
            configuration.feedAxis = feedAxis;
            const std::string path = writeOut(written, "job.out", configuration);
            const std::string bytes = readFile(path);
            // Searching backwards from position 0 can only match at the very start, so this checks
            // that the file begins with the signature.
            EXPECT_EQ(bytes.rfind(motrask::gcodeSignature, 0), 0u);
            // Feeding must not be written as a G92 offset, because GRBL keeps such an offset after
            // the program has ended and the next job would start displaced.
            EXPECT_EQ(bytes.find("G92"), std::string::npos);

            // The plan run into memory gives the steps the file is compared with. The file holds
            // each copy and pass written out, so the short plan itself could not be compared with
            // it.
            RecordingSink expanded;
            std::atomic<bool> stop{false};
            motrask::runPlan(written, expanded, stop, [](int64_t) {});
            MachinePlan read;
            // The reader gets a default configuration, not the writer's, so it has to recognise
            // the feeds on A or X from the file itself.
            ASSERT_EQ(
                motrask::readGcode({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()},
                                   Configuration{}, read),
                motrask::GcodeReadStatus::Read);
            EXPECT_EQ(read.anchor, anchor);
            std::vector<PlanStep> steps;
            std::vector<double> feeds;
            for (const PlanStep& step : read.steps) {
                // A feed read back is a step of its own kind with its length in x. It is taken out
                // before the positions are compared, as the recording sink keeps its feeds apart
                // too.
                if (step.kind == Kind::Feed)
                    feeds.push_back(step.x);
                else
                    steps.push_back(step);
            }
            EXPECT_EQ(feeds, expanded.feeds);
            // Travels that do not move are not kept, and the file ends with a return to the
            // anchor.
            auto moving = [](const std::vector<PlanStep>& all) {
                std::vector<PlanStep> kept;
                double x = 0, y = 0;
                for (const PlanStep& step : all) {
                    // Follows the position from the anchor and drops a travel to where the machine
                    // already is. Both lists go through it, so a travel that one side leaves out
                    // as needless does not count as a difference.
                    if (step.kind == Kind::Travel && step.x == x && step.y == y)
                        continue;
                    kept.push_back(step);
                    x = step.x;
                    y = step.y;
                }
                return kept;
            };
            steps = moving(steps);
            ASSERT_FALSE(steps.empty());
            EXPECT_EQ(steps.back().kind, Kind::Travel);
            // The return to the anchor is added by the file and was never a step of the plan, so
            // it is removed once its kind has been checked.
            steps.pop_back();
            const std::vector<PlanStep> expected = moving(expanded.steps);
            ASSERT_EQ(steps.size(), expected.size());
            for (std::size_t i = 0; i < steps.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(steps[i].kind, expected[i].kind);
                // The file holds whole micrometres, so a position may be off by its rounding.
                EXPECT_NEAR(steps[i].x, expected[i].x, 1e-3);
                EXPECT_NEAR(steps[i].y, expected[i].y, 1e-3);
                if (steps[i].kind != Kind::Travel) {
                    // S is a whole number of 1000: 5 hundredths of a percent either way.
                    EXPECT_NEAR(steps[i].power, expected[i].power, 5.0 + 1e-9);
                }
            }
        }
    }
}

TEST(GcodeFile, FilesOfOthersRunNothing) {
    // The last text begins with a zero byte and therefore needs its length given; built from the
    // characters alone, the string would be empty and repeat the first case.
    for (const std::string& text :
         {std::string(), std::string("G1 X10 Y10 S1000\n"), std::string("; Motrask .out"),
          std::string("\x00\xff; Motrask .out 1\n", 17)}) {
        MachinePlan read;
        // A step left over from before shows that a refused file also clears the plan it was to be
        // read into.
        read.steps.push_back({});
        EXPECT_EQ(motrask::readGcode({reinterpret_cast<const uint8_t*>(text.data()), text.size()},
                                     Configuration{}, read),
                  motrask::GcodeReadStatus::NotOurs);
        EXPECT_TRUE(read.steps.empty());
    }
}

// The project's G-code check: bCNC's parser (an independent sender) computes every motion of a
// file, and the check adds GRBL 1.1's laser-mode rules.
QJsonObject checkGcode(const std::string& path) {
    // Runs the checker as a separate program and returns the JSON it prints. HOME is set to
    // homeDir(), so settings kept under the home folder are looked for there. If the run fails,
    // the failure is recorded and the object returned may be empty.
    QProcess python;
    QStringList environment = QProcess::systemEnvironment();
    environment << QStringLiteral("HOME=%1").arg(QString::fromStdString(homeDir().string()));
    python.setEnvironment(environment);
    python.start(QStringLiteral(BRENVOX_BCNC_PYTHON),
                 {QStringLiteral(BRENVOX_BCNC_CHECK), QString::fromStdString(path)});
    EXPECT_TRUE(python.waitForFinished(60000));
    EXPECT_EQ(python.exitCode(), 0) << "the bcnc package's CNC module did not run: "
                                    << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

std::string errorsOf(const QJsonObject& check) {
    return QJsonDocument(check["errors"].toArray()).toJson().toStdString();
}

// The moves on which the laser fires, as the check computed them.
std::vector<PlanStep> firingMoves(const QJsonObject& check) {
    std::vector<PlanStep> cuts;
    for (const QJsonValue value : check["moves"].toArray()) {
        const QJsonObject move = value.toObject();
        // Puts the checker's numbers into the plan's units. S runs to 1000 and power to 10000, so
        // S500 is 5000; F is in millimetres per minute, so F600 is 10 mm/s.
        if (move["fires"].toBool())
            cuts.push_back({Kind::Cut, move["to"][0].toDouble(), move["to"][1].toDouble(),
                            move["s"].toDouble() * 10, move["feed"].toDouble() / 60});
    }
    return cuts;
}

// The .out files are G-code that a stock GRBL 1.1 controller in laser mode runs as the job
// says: no word it refuses, every cut and every dot fires, no G0 fires, no offset is left set.
TEST(GcodeFile, GrblInLaserModeRunsTheOutFileAsTheJobSays) {
    for (const int feedCount : {0, 2}) {
        SCOPED_TRACE(feedCount);
        LayerRing outline, sweep;
        MachinePlan written = sampleJobPlan(outline, sweep);
        // Without feeding there is still one pass. With two feeds there are two passes, each
        // followed by its feed.
        written.repetition.passes = std::max(feedCount, 1);
        written.repetition.feedAfterPass = feedCount > 0;
        written.repetition.feedLengthMm = 30;
        const std::string path = writeOut(written, "checked.out");
        const QJsonObject result = checkGcode(path);
        EXPECT_EQ(result["errors"].toArray().size(), 0) << errorsOf(result);

        for (const QJsonValue value : result["moves"].toArray()) {
            const QJsonObject move = value.toObject();
            // G0 is the rapid move of a travel. If it fired, the laser would mark the material
            // between the cuts.
            if (move["g"].toInt() == 0) {
                EXPECT_FALSE(move["fires"].toBool()) << "a rapid with the laser on";
            }
        }
        // Each pass after a feed runs 30 mm further along Y, the default feed axis.
        std::vector<PlanStep> cutsWritten;
        std::size_t dots = 0;
        for (int pass = 0; pass < written.repetition.passes; ++pass) {
            for (PlanStep step : written.steps) {
                // The step is a copy, so the plan itself is not shifted. Pass 0 stays in place and
                // pass 1 is expected 30 mm higher, because the fed axis keeps its new position.
                step.y += 30.0 * pass;
                // A ramp piece whose power rounds to the previous S is still its own move.
                if (step.kind == Kind::Cut)
                    cutsWritten.push_back(step);
                // The comparison counts as 1 or 0, which adds up the dots of every pass.
                dots += step.kind == Kind::Dot;
            }
        }
        const std::vector<PlanStep> cutsSeen = firingMoves(result);
        ASSERT_EQ(cutsSeen.size(), cutsWritten.size());
        for (std::size_t i = 0; i < cutsSeen.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(cutsSeen[i].x, cutsWritten[i].x, 1e-3);
            EXPECT_NEAR(cutsSeen[i].y, cutsWritten[i].y, 1e-3);
            EXPECT_NEAR(cutsSeen[i].power, cutsWritten[i].power, 5.0 + 1e-9);
            EXPECT_NEAR(cutsSeen[i].speedMmPerS, cutsWritten[i].speedMmPerS, 1e-3);
        }
        const QJsonArray dwells = result["dwells"].toArray();
        ASSERT_EQ(static_cast<std::size_t>(dwells.size()), dots);
        for (const QJsonValue value : dwells)
            EXPECT_TRUE(value.toObject()["fires"].toBool());
        // The first dwell is the dot of the first pass, drawn at (5, 5), so it lies at (5, -5) on
        // the machine.
        const QJsonObject dwell = dwells[0].toObject();
        EXPECT_NEAR(dwell["at"][0].toDouble(), 5.0, 1e-9);
        EXPECT_NEAR(dwell["at"][1].toDouble(), -5.0, 1e-9);
        // The dot time is kept in milliseconds, while G4 takes its P word in seconds.
        EXPECT_DOUBLE_EQ(dwell["seconds"].toDouble(), Configuration{}.defaultDotTimeMs / 1000);
    }
}

// The check finds what stock GRBL does not do as the file intends: a dot in G0 mode (the laser
// stays off during the dwell), the A word, a G92 offset left set at the end.
TEST(GcodeFile, CheckFindsWhatGrblWouldNotRun) {
    struct Case {
        const char* name;
        const char* text;
        int errors;
        bool dwellFires;
    };
    // In laser mode GRBL scales the power with the speed under M4, so a standing dot gets none; M3
    // keeps the power constant, but only outside G0. The dot therefore needs both G1 and M3. The
    // cases about A and G92 end with a dwell of no length, so that each text has exactly one dwell
    // to look up.
    const Case cases[] = {
        {"dot in G0", "G0 X5 Y5\nM3 S600\nG4 P0.01\nM5\n", 0, false},
        {"dot in G1 with dynamic power", "G0 X5 Y5\nG1 M4 S600\nG4 P0.01\nM5\n", 0, false},
        {"dot in G1 with constant power", "G0 X5 Y5\nG1 M3 S600\nG4 P0.01\nM5\n", 0, true},
        {"feed on A", "G91 G0 A30\nG90\nG4 P0\n", 1, false},
        {"G92 left set", "G92 X0 Y0\nG1 X1 S10 F100\nM2\nG4 P0\n", 1, false},
        {"G92 cleared", "G92 X0 Y0\nG1 X1 S10 F100\nG92.1\nG4 P0\n", 0, false},
    };
    const auto folder = makeTempDir("check");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder / "case.out").string();
        writeFile(path, c.text);
        const QJsonObject result = checkGcode(path);
        EXPECT_EQ(result["errors"].toArray().size(), c.errors) << errorsOf(result);
        // The next line takes the first dwell, so there has to be one.
        ASSERT_EQ(result["dwells"].toArray().size(), 1);
        EXPECT_EQ(result["dwells"][0]["fires"].toBool(), c.dwellFires);
    }
}

// The numbers of the G-code: millimetres rounded to whole micrometres half away from zero (as
// llround rounds), and written with at most three decimals, no trailing zeros.
TEST(GcodeNumbers, MicrometresRoundAndPrintExactly) {
    // Works out the text in a slower, plainer way for comparison. Taking the magnitude as an
    // unsigned number also covers the smallest int64_t, whose negative does not fit in an int64_t.
    auto expectedText = [](int64_t micrometres) {
        const uint64_t magnitude = micrometres < 0 ? 0 - static_cast<uint64_t>(micrometres)
                                                   : static_cast<uint64_t>(micrometres);
        std::string text = (micrometres < 0 ? "-" : "") + std::to_string(magnitude / 1000);
        // Adding 1000 and cutting off the first digit keeps the leading zeros: 3 becomes 1003 and
        // then "003". For 12500 the remainder 500 gives "500", the zeros at the end go, and the
        // result is "12.5".
        std::string decimals = std::to_string(1000 + magnitude % 1000).substr(1);
        while (!decimals.empty() && decimals.back() == '0')
            decimals.pop_back();
        return decimals.empty() ? text : text + "." + decimals;
    };
    auto text = [](int64_t micrometres) {
        // The longest text, that of the smallest int64_t, has 21 characters: a sign, 16 digits,
        // the point and three decimals. The formatter returns the end of what it wrote, so the
        // string is built from the two pointers and needs no closing zero.
        char out[32];
        return std::string(out, motrask::formatMicrometres(micrometres, out));
    };
    for (const int64_t value :
         {int64_t(0), int64_t(1), int64_t(-1), int64_t(10), int64_t(-20), int64_t(999),
          int64_t(1000), int64_t(-1000), int64_t(1001), int64_t(12500), int64_t(-3),
          int64_t(1'000'000'000'000), int64_t(-1'000'000'000'000),
          std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(text(value), expectedText(value));
    }
    // These texts are written out by hand, so a mistake shared by the formatter and the expected
    // text would still show.
    EXPECT_EQ(text(12500), "12.5");
    EXPECT_EQ(text(-3), "-0.003");
    EXPECT_EQ(text(7000), "7");

    std::mt19937_64 random(3);
    for (int i = 0; i < 20000; ++i) {
        // The factor runs from 2^-10 to 2^29, which covers values below a micrometre as well as
        // hundreds of kilometres. All stay under the limit of 10^9 mm, so plain llround gives the
        // right answer for comparison.
        const double millimetres = std::ldexp(std::uniform_real_distribution<double>(-1, 1)(random),
                                              int(random() % 40) - 10);
        // Every fourth value lies on a half micrometre, where the rounding direction shows.
        const double value =
            i % 4 == 0 ? (std::round(millimetres * 1000.0) + 0.5) / 1000.0 : millimetres;
        SCOPED_TRACE(value);
        const int64_t micrometres = motrask::micrometresOf(value);
        ASSERT_EQ(micrometres, std::llround(value * 1000.0));
        ASSERT_EQ(text(micrometres), expectedText(micrometres));
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Values that llround could not represent have fixed results: no number gives 0, and an
    // infinite one is held at 10^12 micrometres with its sign.
    EXPECT_EQ(motrask::micrometresOf(nan), 0);
    EXPECT_EQ(motrask::micrometresOf(inf), 1'000'000'000'000);
    EXPECT_EQ(motrask::micrometresOf(-inf), -1'000'000'000'000);
    // Minus half a micrometre goes away from zero to -1, whereas 0.4999 of a micrometre falls to
    // 0.
    EXPECT_EQ(motrask::micrometresOf(-0.0005), -1);
    EXPECT_EQ(motrask::micrometresOf(0.0004999), 0);
}

// The modal writer describes the same motion as the library's first writer did: the laser-on
// paths of the old and new files of one plan are the same; only the dots, which the first
// writer left in G0, now fire.
TEST(GcodeFile, SameLaserPathsAsTheFirstWriter) {
    for (const AnchorChoice anchor : {AnchorChoice::Current, AnchorChoice::Stored}) {
        const char* name = anchor == AnchorChoice::Current ? "current" : "stored";
        SCOPED_TRACE(name);
        const QJsonObject old =
            checkGcode(std::string(BRENVOX_MOTRASK_DATA) + "/mixed-" + name + "-v1.out");
        // The same plan as the stored file's, written now with the default configuration. Only the
        // anchor differs between the two rounds.
        const std::string path = writeOut(mixedPlan(anchor), "mixed.out");
        const QJsonObject now = checkGcode(path);
        EXPECT_EQ(now["errors"].toArray().size(), 0) << errorsOf(now);
        const std::vector<PlanStep> before = firingMoves(old), after = firingMoves(now);
        ASSERT_EQ(before.size(), after.size());
        // Guards against two nearly empty lists that agree. About seven in ten of the plan's 400
        // steps are cuts and the plan has four copies, so some 1100 firing moves are expected.
        ASSERT_GT(after.size(), 1000u);
        for (std::size_t i = 0; i < after.size(); ++i) {
            SCOPED_TRACE(i);
            // The two files may round a coordinate to neighbouring micrometres. The extra
            // thousandth of a micrometre covers the error of the subtraction; power and speed have
            // to agree exactly.
            EXPECT_NEAR(after[i].x, before[i].x, 1.001e-3);
            EXPECT_NEAR(after[i].y, before[i].y, 1.001e-3);
            EXPECT_DOUBLE_EQ(after[i].power, before[i].power);
            EXPECT_DOUBLE_EQ(after[i].speedMmPerS, before[i].speedMmPerS);
        }
        const QJsonArray oldDwells = old["dwells"].toArray(), newDwells = now["dwells"].toArray();
        ASSERT_EQ(oldDwells.size(), newDwells.size());
        for (qsizetype i = 0; i < newDwells.size(); ++i) {
            EXPECT_FALSE(oldDwells[i]["fires"].toBool());
            EXPECT_TRUE(newDwells[i]["fires"].toBool());
            EXPECT_NEAR(newDwells[i]["at"][0].toDouble(), oldDwells[i]["at"][0].toDouble(),
                        1.001e-3);
        }
        // Fewer bytes for the same motion.
        EXPECT_LT(
            readFile(path).size() * 10,
            readFile(std::string(BRENVOX_MOTRASK_DATA) + "/mixed-" + name + "-v1.out").size() * 7);
    }
}

TEST(FrameCommands, DecodesTheFrameTrace) {
    // 100 x 50 mm at 33.333 mm/s, cutting at 10 % and 30 %.
    const std::vector<uint8_t> bytes = {0xC5, 0x02, 0x00, 0x00, 0x02, 0x04, 0x35, 0xC0, 0x01, 0x0C,
                                        0x66, 0xC0, 0x02, 0x26, 0x33, 0xD2, 0x00, 0x03, 0x00, 0x00,
                                        0x06, 0x0D, 0x20, 0xD2, 0x01, 0x03, 0x00, 0x00, 0x03, 0x06,
                                        0x50, 0xD2, 0x00, 0x03, 0x7F, 0x7F, 0x79, 0x72, 0x60, 0xD2,
                                        0x01, 0x03, 0x7F, 0x7F, 0x7C, 0x79, 0x30};
    const motrask::FrameProgram program = motrask::decodeFrameCommands(bytes);
    EXPECT_TRUE(program.wellFormed);
    // A speed or power that was not found counts as 0, so the check fails instead of reading an
    // empty optional.
    EXPECT_DOUBLE_EQ(program.speedMmPerS.value_or(0), 33.333);
    EXPECT_NEAR(program.maxPower.value_or(0), 3000, 1);
    ASSERT_EQ(program.moves.size(), 4u);
    // The four moves go round the frame and back to its start: 100 mm on the first axis, 50 mm on
    // the second, then the same lengths back. The axis therefore alternates between 0 and 1.
    const int64_t expected[] = {100000, 50000, -100000, -50000};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(program.moves[i].micrometres, expected[i]);
        EXPECT_EQ(program.moves[i].axis, i % 2);
        EXPECT_TRUE(program.moves[i].cut);
    }

    for (const std::vector<uint8_t>& bad :
         {std::vector<uint8_t>{0xC5, 0x02, 0x00}, std::vector<uint8_t>{0xD2, 0x00, 0x03, 0x80},
          std::vector<uint8_t>{0x41}, std::vector<uint8_t>{0xD2, 0x05, 0x03, 0, 0, 0, 0, 0}}) {
        // Damaged input is reported through the flag, so a caller has to look at it before using
        // the moves.
        EXPECT_FALSE(motrask::decodeFrameCommands(bad).wellFormed);
    }
}

TEST(Configuration, ReadsKeysAndPassesOverTheRest) {
    Configuration configuration;
    motrask::applyConfigurationText("# defaults\n defaultSpeed = 12.5\nmirrorX=yes\n"
                                    "defaultMaxPower = 20000\nunknown = 1\nlog=/tmp/x.log # here\n"
                                    "defaultMinPower=7000\n",
                                    configuration);
    EXPECT_DOUBLE_EQ(configuration.defaultSpeedMmPerS, 12.5);
    EXPECT_TRUE(configuration.mirrorX);
    // The value ends before the comment sign, and the blank in front of it is dropped too.
    EXPECT_EQ(configuration.logPath, "/tmp/x.log");
    EXPECT_EQ(configuration.defaultMinPower, 7000);
    EXPECT_EQ(configuration.defaultMaxPower, 7000); // 20000 is out of range; raised to the minimum

    // Applied on top of the first text, so keys that are not named here keep their values. The two
    // pieces around the second port join into one line that holds the device and its speed.
    motrask::applyConfigurationText("feedAxis = A\nport3 = /dev/ttyUSB0\nport5=/dev/ttyACM1 "
                                    "250000\nport9 = /dev/x\nrequireLaserMode = no\n",
                                    configuration);
    EXPECT_EQ(configuration.feedAxis, "A");
    EXPECT_FALSE(configuration.requireLaserMode);
    EXPECT_EQ(configuration.serialPort(1), nullptr); // the simulated machine
    ASSERT_NE(configuration.serialPort(3), nullptr);
    EXPECT_EQ(configuration.serialPort(3)->device, "/dev/ttyUSB0");
    // A port given without a speed gets 115200 baud.
    EXPECT_EQ(configuration.serialPort(3)->baud, 115200);
    ASSERT_NE(configuration.serialPort(5), nullptr);
    EXPECT_EQ(configuration.serialPort(5)->baud, 250000);
    // The entry for port 9 is passed over like an unknown key, so asking for it gives nothing.
    EXPECT_EQ(configuration.serialPort(9), nullptr);
}

TEST(SimulatedMachine, StoresAndReportsPoints) {
    motrask::SimulatedMachine machine;
    MachinePointTable table;
    EXPECT_FALSE(machine.readPoints(table)); // nothing requested
    // Axes count from 1, while coordinates count from 0: axis 1 is read back as coordinate 0 and
    // axis 3 as coordinate 2. There is no axis 8, so that move is refused.
    EXPECT_TRUE(machine.axisMove(1, 12.5, false, 0, 10));
    EXPECT_TRUE(machine.axisMove(3, -2.0, false, 0, 10));
    EXPECT_FALSE(machine.axisMove(8, 1.0, false, 0, 10));
    // Stores the point reached so far, (12.5, 0, -2), as the anchor. The move of Y to 4 comes
    // afterwards and must not change it.
    EXPECT_TRUE(machine.setPosition(MOTRASK_SETPOS_ANCHOR, 1));
    EXPECT_TRUE(machine.axisMove(2, 4.0, true, 5000, 10));
    // Only Y is taken over from the current point, so the home point becomes (0, 4) although X
    // stands at 12.5.
    EXPECT_TRUE(machine.setPosition(MOTRASK_SETPOS_HOME_X + 1, 1)); // only Y of the current point
    EXPECT_FALSE(machine.setPosition(1, 1));
    // The points have to be requested before they can be read; the same read failed at the start
    // of the test.
    ASSERT_TRUE(machine.requestPoints());
    ASSERT_TRUE(machine.readPoints(table));
    EXPECT_EQ(table.records[0].kind, MOTRASK_POINT_HOME);
    EXPECT_EQ(table.records[0].number, 0);
    EXPECT_DOUBLE_EQ(table.records[0].coordinates[0], 0.0);
    EXPECT_DOUBLE_EQ(table.records[0].coordinates[1], 4.0);
    EXPECT_EQ(table.records[1].kind, MOTRASK_POINT_ANCHOR);
    EXPECT_DOUBLE_EQ(table.records[1].coordinates[0], 12.5);
    EXPECT_DOUBLE_EQ(table.records[1].coordinates[2], -2.0);
    // A record of kind none follows the two points that are in use.
    EXPECT_EQ(table.records[2].kind, MOTRASK_POINT_NONE);

    // A job at the stored anchor starts there; the current point moves with the job.
    machine.beginJob(AnchorChoice::Stored);
    machine.cut(1.0, 1.0, 100, 1);
    // Job coordinates count from the anchor at (12.5, 0), so a cut to (1, 1) ends at (13.5, 1).
    // Had the job started from the current point, Y would be 5.
    EXPECT_DOUBLE_EQ(machine.positions()[0], 13.5);
    EXPECT_DOUBLE_EQ(machine.positions()[1], 1.0);
    EXPECT_TRUE(machine.setPosition(MOTRASK_SETPOS_HOME_CURRENT, 1));
    EXPECT_DOUBLE_EQ(machine.homePoint()[0], 13.5);
}

} // namespace
} // namespace brenvox::test
