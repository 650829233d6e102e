// The time estimate of a job against the simulated machine of the driver library: the same jobs
// handed to the library as the engraving output dialog hands them, and the machine time it
// reports.
#include "machine/JobTimeEstimate.h"
#include "machine/DriverLibrary.h"
#include "machine/MachineJob.h"
#include "machine/OutputProgress.h"

#include "model/Ring.h"
#include "platform/WindowMessages.h"
#include "support/Drawing.h"
#include "support/TestSupport.h"
#include "texts/ProgramTexts.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <array>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

namespace brenvox {
namespace {

// Static because QCoreApplication refers to argc and argv as long as it lives; the first caller
// creates it.
QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "machine_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Sets both speed entries to the same value, so it does not matter which of them a reader takes. A
// speed or dot time of 0 leaves the value to the machine's settings.
void setOutput(PenLayer& layer, uint8_t kind, float speedMmPerS, float dotTimeMs = 0.0f) {
    layer.outputKind = kind;
    layer.speed[0] = layer.speed[1] = speedMmPerS;
    layer.maxDepth = 6000;
    layer.minDepth = 500;
    // Copies the bytes of the float unchanged into the field. An assignment could convert the
    // value to the field's declared type and store a different bit pattern.
    std::memcpy(&layer.dotTime, &dotTimeMs, sizeof dotTimeMs);
}

// Returns one corner more than asked for, the last equal to the first. The remainder makes the
// closing angle the same number as the starting one, so the outline closes exactly and without
// rounding error: for 4 corners, i = 4 uses the angle of i = 0. `corners` must not be 0.
test::Corners polygon(double cx, double cy, double radius, int corners, double turn = 0.0) {
    test::Corners result;
    for (int i = 0; i <= corners; ++i) {
        const double angle = turn + 2.0 * std::numbers::pi * (i % corners) / corners;
        result.emplace_back(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
    }
    return result;
}

// Five corners, the last repeating the first, so the path is closed.
test::Corners square(double x, double y, double side) {
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}};
}

// Outlines: a square, a circle of 90 stretches and a triangle, in millimetres.
LayerRing outlines(float speed) {
    LayerRing ring = test::buildDrawing(
        {{1,
          {square(0, 0, 30), polygon(60, 15, 15, 90), {{90, 0}, {120, 0}, {105, 26}, {90, 0}}}}});
    setOutput(*ring.head(), 1, speed);
    return ring;
}

// A 5 x 5 grid of small squares, listed out of order.
LayerRing scatteredSquares() {
    std::vector<test::Corners> paths;
    for (int i = 0; i < 25; ++i) {
        const int k = (i * 7) % 25;
        // The remainder and the integer division are evaluated before the multiplication by 8.0,
        // so both give whole grid steps.
        paths.push_back(square(k % 5 * 8.0, k / 5 * 8.0, 4.0));
    }
    LayerRing ring = test::buildDrawing({{1, paths}});
    setOutput(*ring.head(), 1, 15.0f);
    return ring;
}

// Scan lines both ways, `pitch` apart: every other one ramps its grey level from 0 to 255
// (pieces of its power ramp), the others are full.
LayerRing sweep(int lines, double length, double pitch, float speed) {
    auto* layer = new PenLayer;
    layer->pen = 1;
    auto* path = new Path;
    for (int i = 0; i < lines; ++i) {
        auto* segment = new PathPoint;
        const double y = i * pitch;
        segment->start = {i % 2 ? length : 0.0, y, {0, 0}};
        segment->end = {i % 2 ? 0.0 : length, y, {0, 0}};
        segment->startAttribute = i % 2 ? 0 : 255;
        segment->endAttribute = 255;
        ringAppend(path->points, segment);
    }
    ringAppend(layer->paths, path);
    // From here the LayerRing holds the layer together with the path and segments linked into it.
    LayerRing ring(layer);
    setOutput(*layer, 2, speed);
    return ring;
}

// Places side * side dots row by row. With side 3 and pitch 1.0, dot 5 lies at (2, 1).
LayerRing dots(int side, double pitch, float dotTimeMs) {
    std::vector<test::Corners> paths;
    for (int i = 0; i < side * side; ++i)
        paths.push_back({{i % side * pitch, i / side * pitch}});
    LayerRing ring = test::buildDrawing({{1, paths}});
    // The paths have one corner each and are marked as dots here, after building, since the
    // corners alone carry no such flag.
    for (Path& path : ringOf(ring.head()->paths))
        path.dot = 1;
    setOutput(*ring.head(), 1, 10.0f, dotTimeMs);
    return ring;
}

// An outline and dots, both with the machine's defaults for speed and dot time.
LayerRing defaultsOnly() {
    LayerRing ring = test::buildDrawing(
        {{1, {square(0, 0, 20), polygon(40, 10, 8, 24)}}, {2, {{{5, 5}}, {{15, 15}}, {{5, 15}}}}});
    setOutput(*ring.head(), 1, 0.0f);
    for (Path& path : ringOf(ring.head()->next->paths))
        path.dot = 1;
    setOutput(*ring.head()->next, 1, 0.0f, 0.0f);
    return ring;
}

// Outline and sweep layers in one ring.
LayerRing mixed() {
    LayerRing ring = sweep(40, 25.0, 0.5, 120.0f);
    LayerRing outline = outlines(30.0f);
    // release() gives up the second ring before it is spliced in, so its nodes have one owner and
    // are not freed twice. The sweep stays in front of the outlines, an order the test of the time
    // left builds on.
    ringSplice(ring.headRef(), outline.release());
    return ring;
}

class JobTimeEstimateTest : public testing::Test {
protected:
    // The settings file and its variable are in place before the library is loaded, so the
    // simulated machine and the estimate start from the same values.
    void SetUp() override {
        application();
        m_folder = test::makeTempDir("estimate");
        m_config = (m_folder / "Motrask.conf").string();
        // Unequal axes and a wider corner than the defaults, so that the estimate must follow
        // the library's settings.
        test::writeFile(m_config, "acceleration = 1500\naccelerationY = 900\n"
                                  "junctionDeviation = 0.02\ntravelSpeed = 180\n"
                                  "defaultSpeed = 30\ndefaultDotTime = 15\n");
        setenv("MOTRASK_CONFIG", m_config.c_str(), 1);
        ASSERT_EQ(m_library.load(DriverFunctionSet::Output), DriverLoadStatus::Loaded);
        m_control = makeDriverControl();
    }
    // Stops and releases the library before the fixture's members are destroyed.
    void TearDown() override {
        m_library.release(DriverLibrary::StopFirst::Yes);
        unsetenv("MOTRASK_CONFIG");
    }

    // Runs the job on the simulated machine and returns its machine time; `total` the units
    // the library reported.
    std::optional<double> simulate(MachineJob& job, int64_t& total) {
        // Progress and window are local, so each job starts with a clean record, and the window is
        // destroyed before the progress its callback writes to. A job that is not sent, does not
        // finish within 60 s or ends with a failure gives no value, and `total` is then left
        // untouched.
        OutputProgress progress;
        platform::WindowMessageReceiver window([&](const platform::WindowMessage& message) {
            if (message.message == outputProgressMessage)
                progress.apply(message.first, message.second);
        });
        std::optional<FileJob> fileJob;
        if (startMachineJob(m_library, m_control, job, window.id(), fileJob, InterfaceSettings()) !=
            OutputStartResult::Sent)
            return std::nullopt;
        QElapsedTimer timer;
        timer.start();
        while (!progress.finished() && timer.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // A failed or stopped run has machine time for only a part of the job and must not be
        // compared with the estimate.
        if (!progress.finished() || progress.finishCode() != 0)
            return std::nullopt;
        total = progress.total();
        return m_library.machineSeconds();
    }

    std::filesystem::path m_folder;
    std::string m_config;
    DriverLibrary m_library;
    DriverControl m_control{};
};

// Fills the record from dialog texts in the same way as the output dialog. The job only borrows
// `layers`, so the ring must outlive both the estimate and the run.
MachineJob jobOf(PenLayer* layers, const OutputDialogTexts& texts, int32_t shortestPath = 0,
                 int position = 3) {
    MachineJob job;
    job.choice = OutputChoice::ToMachine;
    // Zeroed first, because the whole record goes to the library, including fields fillOutputJob
    // may leave alone.
    std::memset(&job.record, 0, sizeof job.record);
    fillOutputJob(texts, job.record);
    // Set after fillOutputJob, so that nothing in the texts can override it.
    job.record.target = MOTRASK_TARGET_MACHINE;
    job.layers = layers;
    job.shortestPath = shortestPath;
    job.dataCoordinatePosition = static_cast<DataCoordinatePosition>(position);
    return job;
}

// The values are texts because they pass through the same reading as typed input. The defaults
// describe a single copy without feeds or closure compensation, so a case names only what it
// changes.
OutputDialogTexts layout(const char* rows = "1", const char* columns = "1",
                         const char* rowSpacing = "0", const char* columnSpacing = "0",
                         const char* feedCount = "0", const char* feedLength = "0",
                         const char* closure = "0") {
    OutputDialogTexts texts;
    texts.rows = rows;
    texts.columns = columns;
    texts.rowSpacing = rowSpacing;
    texts.columnSpacing = columnSpacing;
    texts.feedCount = feedCount;
    texts.feedLength = feedLength;
    texts.closureCompensation = closure;
    // Selection 2 stands for port 3, the port whose motion settings the tests ask for.
    texts.portSelection = 2;
    return texts;
}

// The estimate is within 5 % of the machine time the simulated machine reports, and counts the
// units the library counts, on jobs of every kind the library takes.
TEST_F(JobTimeEstimateTest, MatchesTheSimulatedMachine) {
    struct Case {
        const char* name;
        std::function<LayerRing()> layers;
        OutputDialogTexts texts;
        int32_t shortestPath = 0;
        int position = 3;
    };
    // The cases cover both output kinds, dots, defaults, copies and feeds. The large array makes
    // 40 * 50 copies of 9 dots, or 18000 dots, and the copied sweep 6 * 7 copies of 10 lines, or
    // 420 lines.
    const Case cases[] = {
        {"outlines", [] { return outlines(25.0f); }, layout()},
        {"outlines at position 5", [] { return outlines(60.0f); }, layout(), 0, 5},
        {"shortest path with closure compensation", scatteredSquares,
         layout("1", "1", "0", "0", "0", "0", "0.5"), 1},
        {"shortened closure", scatteredSquares, layout("1", "1", "0", "0", "0", "0", "-0.8")},
        {"sweeps", [] { return sweep(60, 40.0, 0.2, 150.0f); }, layout()},
        // 1.5 mm lines ramped in pieces of 0.1 mm: the planner's look-ahead holds them back.
        {"short sweeps", [] { return sweep(200, 1.5, 0.1, 200.0f); }, layout()},
        {"dots", [] { return dots(15, 2.0, 20.0f); }, layout()},
        {"speed and dot time left to the machine", defaultsOnly, layout()},
        {"outlines and sweeps", mixed, layout()},
        {"copies and feeds", [] { return outlines(40.0f); },
         layout("3", "4", "40", "130", "2", "125")},
        {"a large array of dots", [] { return dots(3, 1.0, 5.0f); }, layout("40", "50", "4", "4")},
        {"copies of a sweep", [] { return sweep(10, 5.0, 0.5, 80.0f); },
         layout("6", "7", "8", "8", "3", "50")},
    };
    // Read from the library instead of being repeated here, so the estimate works with the
    // settings the machine really uses.
    const std::optional<MotraskMotion> motion = m_library.motionSettings(3);
    ASSERT_TRUE(motion);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerRing ring = c.layers();
        MachineJob job = jobOf(ring.head(), c.texts, c.shortestPath, c.position);
        const JobTimeEstimate estimate = estimateJobTime(job, machineMotionOf(*motion));
        int64_t total = 0;
        const std::optional<double> simulated = simulate(job, total);
        ASSERT_TRUE(simulated);
        // Without this, a machine time of 0 against an estimate of 0 would pass the next check.
        EXPECT_GT(*simulated, 0.0);
        // The margin is relative to the simulated time: for 40 s the estimate may lie between 38
        // and 42 s.
        EXPECT_NEAR(estimate.seconds(), *simulated, 0.05 * *simulated);
        // The count must be exact, because the time left is looked up by units done.
        EXPECT_EQ(estimate.units(), total);
        EXPECT_TRUE(ringLinksSound(ring.head()));
    }
}

// Checks both ends of the curve, that it never rises in between, and that progress counted in
// other units leads to the same point.
TEST_F(JobTimeEstimateTest, TimeLeftFollowsTheReportedProgress) {
    // A long sweep first, then fast outlines: time is not spread evenly over the units.
    LayerRing ring = mixed();
    MachineJob job = jobOf(ring.head(), layout());
    const JobTimeEstimate estimate =
        estimateJobTime(job, machineMotionOf(*m_library.motionSettings(3)));
    const int64_t units = estimate.units();
    // Keeps the step units / 10 below at 1 or more; with fewer than 10 units it would be 0 and the
    // loop would not end.
    ASSERT_GT(units, 10);
    EXPECT_DOUBLE_EQ(estimate.secondsLeft(0, units), estimate.seconds());
    EXPECT_DOUBLE_EQ(estimate.secondsLeft(units, units), 0.0);
    double previous = estimate.seconds();
    // Integer division can make the last step fall short of the end: 137 units give steps of 13
    // and a last value of 130. The end itself is checked above.
    for (int64_t done = 0; done <= units; done += units / 10) {
        const double left = estimate.secondsLeft(done, units);
        EXPECT_LE(left, previous);
        previous = left;
    }
    // A library counting in other units is followed by the fraction done.
    EXPECT_DOUBLE_EQ(estimate.secondsLeft(500, 1000), estimate.secondsLeft(units / 2.0, units));
    // Here the half is cut to a whole unit, 68 of 137, so the two may differ by part of a unit.
    // One average unit of time is allowed, plus a little for rounding.
    EXPECT_NEAR(estimate.secondsLeft(units / 2, units), estimate.secondsLeft(500, 1000),
                estimate.seconds() / static_cast<double>(units) + 1e-9);
}

// Settings that cannot be used are replaced one by one with the defaults of MachineMotion: not a
// number, a negative acceleration and a planner without blocks. A job without layers then takes no
// time, even with four copies asked for.
TEST(JobTimeEstimate, EmptyJobsAndUnusableSettings) {
    MachineJob job = jobOf(nullptr, layout("2", "2", "10", "10"));
    MotraskMotion motion{};
    motion.travelSpeed = std::nan("");
    motion.acceleration[1] = -1.0;
    motion.plannerBlocks = 0;
    const MachineMotion usable = machineMotionOf(motion);
    EXPECT_EQ(usable.travelSpeedMmPerS, MachineMotion().travelSpeedMmPerS);
    EXPECT_EQ(usable.accelerationMmPerS2[1], MachineMotion().accelerationMmPerS2[1]);
    EXPECT_EQ(usable.plannerBlocks, MachineMotion().plannerBlocks);
    const JobTimeEstimate estimate = estimateJobTime(job, usable);
    EXPECT_EQ(estimate.seconds(), 0.0);
    EXPECT_EQ(estimate.units(), 0);
    // A total of 0 must not lead to a division by zero.
    EXPECT_EQ(estimate.secondsLeft(0, 0), 0.0);
}

// Seconds are rounded before they are split, so 59.6 becomes 60 and carries over to 1 minute 00,
// while 3599.4 stays at 59 minutes 59. From one hour on the seconds are dropped: 3725 is 1 hour, 2
// minutes and 5 seconds and shows as 1 hour 02. Not a number is treated like less than a second.
TEST(JobTimeEstimate, DurationTexts) {
    const std::pair<double, const char*> cases[] = {
        {0.2, "不到1秒"},     {std::nan(""), "不到1秒"}, {0.6, "1秒"},
        {59.4, "59秒"},       {59.6, "1分00秒"},         {125.0, "2分05秒"},
        {3599.4, "59分59秒"}, {3600.0, "1小时00分"},     {3725.0, "1小时02分"},
    };
    for (const auto& [seconds, text] : cases) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(durationText(seconds), QString::fromUtf8(text));
    }
}

// The texts follow the interface language start-up chose.
TEST(JobTimeEstimate, DurationTextsInTheInterfaceLanguage) {
    struct Case {
        int32_t languageNumber;
        std::array<const char*, 4> texts; // 0.2 s, 59 s, 125 s, 3725 s
    };
    const Case cases[] = {
        {2, {"under 1 s", "59 s", "2 min 05 s", "1 h 02 min"}},
        {3, {"1秒未満", "59秒", "2分05秒", "1時間02分"}},
        {1, {"不到1秒", "59秒", "2分05秒", "1小时02分"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.languageNumber);
        setProgramTextLanguage(languageOfNumber(c.languageNumber));
        const double seconds[] = {0.2, 59.0, 125.0, 3725.0};
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(durationText(seconds[i]), QString::fromUtf8(c.texts[i]));
    }
    setProgramTextLanguage(TextLanguage::English);
    // The duration is put into the sentence as a finished text; 65 s gives 1 min 05 s.
    EXPECT_EQ(programText(ProgramText::TimeLeft).arg(durationText(65)), "1 min 05 s left");
    // The duration test above expects Chinese texts and would fail if it ran after this one with
    // English still set.
    setProgramTextLanguage(TextLanguage::Chinese);
}

} // namespace
} // namespace brenvox
