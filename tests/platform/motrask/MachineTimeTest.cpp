// The machine time of the simulated machine: trapezoidal moves, corners, the planner's
// look-ahead, dwells, and the configuration they come from.
#include "OutputLayers.h"

#include "Configuration.h"
#include "JobPlan.h"
#include "Machine.h"
#include "MachineTime.h"
#include "SimulatedMachine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace brenvox::test {
namespace {

using motrask::MachineClock;
using motrask::MotionLimits;
using motrask::trapezoidSeconds;

MotionLimits limits(double rate, double acceleration, int blocks = 15) {
    MotionLimits result;
    for (int i = 0; i < MotionLimits::axisCount; ++i) {
        result.maxRateMmPerS[i] = rate;
        result.accelerationMmPerS2[i] = acceleration;
    }
    result.plannerBlocks = blocks;
    return result;
}

// A move from v0 to v1 with the cruise in between, by the textbook formulas.
double stopToStop(double length, double speed, double acceleration) {
    const double ramp = speed * speed / acceleration; // both ramps together
    if (ramp <= length)
        return 2.0 * speed / acceleration + (length - ramp) / speed;
    return 2.0 * std::sqrt(length / acceleration);
}

TEST(MachineTime, TrapezoidAndTriangleProfiles) {
    struct Case {
        const char* name;
        double length, entry, exit, nominal, acceleration, seconds;
    };
    const Case cases[] = {
        // 1.25 mm to reach 50 mm/s at 1000 mm/s², 97.5 mm at speed, 1.25 mm to stop.
        {"trapezoid from rest to rest", 100.0, 0.0, 0.0, 50.0, 1000.0, 0.05 + 1.95 + 0.05},
        // 5 mm each way to reach 100 mm/s: 1 mm peaks at sqrt(1000) mm/s after 0.5 mm.
        {"triangle", 1.0, 0.0, 0.0, 100.0, 1000.0, 2.0 * std::sqrt(1.0 / 1000.0)},
        {"cruise only", 10.0, 20.0, 20.0, 20.0, 1000.0, 0.5},
        // From 10 to 20 mm/s takes 0.15 mm and 0.01 s; the rest cruises.
        {"accelerate then cruise", 10.0, 10.0, 20.0, 20.0, 1000.0, 0.01 + 9.85 / 20.0},
        {"no length", 0.0, 0.0, 0.0, 50.0, 1000.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(trapezoidSeconds(c.length, c.entry * c.entry, c.exit * c.exit,
                                     c.nominal * c.nominal, c.acceleration),
                    c.seconds, 1e-9);
    }
}

// Corners as the planner takes them: straight on at speed, a reversal from rest, a right angle
// at the speed of the circle the junction deviation allows, a diagonal with both axes' limits.
TEST(MachineTime, CornersFollowTheJunctionDeviation) {
    const double a = 1000.0, v = 50.0;
    struct Case {
        const char* name;
        std::vector<std::array<double, 2>> moves;
        double seconds;
    };
    // A right angle: sin(45°) / (1 - sin(45°)) with the velocity changing along the diagonal,
    // where both axes together allow a x sqrt(2).
    const double sinHalf = std::sin(std::numbers::pi / 4.0);
    const double cornerSq = a * std::numbers::sqrt2 * 0.01 * sinHalf / (1.0 - sinHalf);
    const double toCorner = (v - std::sqrt(cornerSq)) / a;
    const double rampToCorner = (v * v - cornerSq) / (2.0 * a) + v * v / (2.0 * a);
    const double rightAngle = 2.0 * (toCorner + v / a + (20.0 - rampToCorner) / v);
    const Case cases[] = {
        {"ten pieces of one line", std::vector<std::array<double, 2>>(10, {2.0, 0.0}),
         stopToStop(20.0, v, a)},
        {"a reversal stops", {{20.0, 0.0}, {-20.0, 0.0}}, 2.0 * stopToStop(20.0, v, a)},
        {"a right angle", {{20.0, 0.0}, {0.0, 20.0}}, rightAngle},
        // Along the diagonal each axis may accelerate at a: the move at a x sqrt(2).
        {"a diagonal",
         {{20.0, 20.0}},
         stopToStop(20.0 * std::numbers::sqrt2, v, a * std::numbers::sqrt2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MachineClock clock(limits(100.0, a));
        for (const auto& [dx, dy] : c.moves)
            clock.move(dx, dy, 0.0, v);
        EXPECT_NEAR(clock.finish(), c.seconds, 1e-9);
        EXPECT_EQ(clock.blocks(), static_cast<int64_t>(c.moves.size()));
    }
}

TEST(MachineTime, TravelsRunAtTheAxesRatesAndCutsNeverFaster) {
    MachineClock travel(limits(100.0, 1000.0));
    travel.move(30.0, 40.0, 0.0, 0.0); // 50 mm; X alone could go 166 mm/s, Y 125: Y limits
    EXPECT_NEAR(travel.finish(), stopToStop(50.0, 125.0, 1000.0 / 0.8), 1e-9);
    MachineClock cut(limits(100.0, 1000.0));
    cut.move(50.0, 0.0, 0.0, 400.0);
    EXPECT_NEAR(cut.finish(), stopToStop(50.0, 100.0, 1000.0), 1e-9);
}

// Short moves at a high speed: the planner must always be able to stop at the end of what it
// holds, so 0.1 mm pieces with 15 blocks planned never go faster than stopping within 1.4 mm
// allows; a longer look-ahead reaches the nominal speed.
TEST(MachineTime, LookAheadLimitsShortMoves) {
    const double a = 1000.0, v = 200.0;
    auto run = [&](int blocks) {
        MachineClock clock(limits(1000.0, a, blocks));
        for (int i = 0; i < 2000; ++i)
            clock.move(0.1, 0.0, 0.0, v);
        return clock.finish();
    };
    // 14 pieces to reach that speed and 14 to stop; every piece between enters and leaves at
    // it and peaks halfway, where it could still stop 1.45 mm further on.
    const double limitSq = 2.0 * a * 14 * 0.1;
    const double ramps = 2.0 * std::sqrt(limitSq) / a;
    const double peak = std::sqrt(limitSq + a * 0.1);
    EXPECT_NEAR(run(15), ramps + 1972 * 2.0 * (peak - std::sqrt(limitSq)) / a, 1e-9);
    EXPECT_GT(run(15), 200.0 / peak);
    EXPECT_NEAR(run(1024), stopToStop(200.0, v, a), 1e-6);
    // One block planned: every piece stops.
    EXPECT_NEAR(run(1), 2000 * stopToStop(0.1, v, a), 1e-6);
}

TEST(MachineTime, DwellsStopTheMachine) {
    MachineClock clock(limits(100.0, 1000.0));
    clock.move(20.0, 0.0, 0.0, 50.0);
    clock.dwell(0.25);
    clock.move(20.0, 0.0, 0.0, 50.0);
    clock.move(0.0, 0.0, 0.0, 50.0); // goes nowhere: no block
    EXPECT_NEAR(clock.finish(), 2.0 * stopToStop(20.0, 50.0, 1000.0) + 0.25, 1e-9);
    EXPECT_EQ(clock.blocks(), 2);
}

TEST(MachineTime, ConfigurationGivesTheMotion) {
    struct Case {
        const char* name;
        const char* text;
        double x, y, feed, deviation;
        int blocks;
    };
    const Case cases[] = {
        {"defaults", "", 1000, 1000, 1000, 0.01, 15},
        {"one value for all", "acceleration = 2500\n", 2500, 2500, 2500, 0.01, 15},
        {"an axis of its own before or after",
         "accelerationY=800\nacceleration=3000\n"
         "accelerationFeed = 200\n",
         3000, 800, 200, 0.01, 15},
        {"unreadable values are passed over",
         "acceleration = fast\naccelerationX = -5\n"
         "junctionDeviation = -1\nplannerBlocks = 0\n",
         1000, 1000, 1000, 0.01, 15},
        {"corners and look-ahead", "junctionDeviation = 0.02\nplannerBlocks = 36\n", 1000, 1000,
         1000, 0.02, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        motrask::Configuration configuration;
        motrask::applyConfigurationText(c.text, configuration);
        const MotionLimits motion = configuration.motionLimits();
        EXPECT_EQ(motion.accelerationMmPerS2[0], c.x);
        EXPECT_EQ(motion.accelerationMmPerS2[1], c.y);
        EXPECT_EQ(motion.accelerationMmPerS2[2], c.feed);
        EXPECT_EQ(motion.junctionDeviationMm, c.deviation);
        EXPECT_EQ(motion.plannerBlocks, c.blocks);
        EXPECT_EQ(motion.maxRateMmPerS[0], configuration.travelSpeedMmPerS);
    }
}

// A job on the simulated machine: a square outline at 10 mm/s reached by a travel, and a dot.
TEST(MachineTime, SimulatedMachineTimesItsJobs) {
    LayerRing ring = buildDrawing({{1, {{{10, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 0}}}}});
    setOutput(*ring.head(), MOTRASK_KIND_OUTLINE, 10.0f, 5000, 0);
    OutputJob job;
    std::memset(&job, 0, sizeof job);
    job.rows = job.columns = 1;
    job.layers = driverLayers(ring.head());
    DriverControl control;
    std::memset(&control, 0, sizeof control);
    control.dataCoordinatePosition = 1; // x to the right, y downwards: y runs -y on the machine
    motrask::Configuration configuration;
    motrask::applyConfigurationText("acceleration = 500\ntravelSpeed = 50\n", configuration);
    motrask::MachinePlan plan;
    ASSERT_EQ(motrask::planJob(job, control, configuration, plan), motrask::PlanStatus::Planned);

    motrask::SimulatedMachine machine;
    EXPECT_FALSE(machine.lastJobSeconds());
    machine.configure(configuration);
    const std::atomic<bool> stop{false};
    ASSERT_TRUE(motrask::runPlan(plan, machine, stop, [](int64_t) {}));
    ASSERT_TRUE(machine.lastJobSeconds());
    // The same moves on a clock of their own: the travel to the square's corner at the travel
    // speed, its four sides at the layer's speed (y downwards in the data is -y), the travel
    // back.
    MachineClock clock(limits(50.0, 500.0));
    clock.move(10.0, 0.0, 0.0, 0.0);
    for (const auto& [dx, dy] :
         std::vector<std::array<double, 2>>{{10, 0}, {0, -10}, {-10, 0}, {0, 10}})
        clock.move(dx, dy, 0.0, 10.0);
    clock.stop();                     // the laser is turned off
    clock.move(-10.0, 0.0, 0.0, 0.0); // back to the anchor
    const double expected = clock.finish();
    EXPECT_NEAR(*machine.lastJobSeconds(), expected, 1e-12);
    // Four sides of 10 mm at 10 mm/s take at least 4 s, the corners little more.
    EXPECT_GT(expected, 4.0 + 2 * 10.0 / 50.0);
    EXPECT_LT(expected, 4.5 + 2 * (10.0 / 50.0 + 0.2));
    EXPECT_EQ(machine.positions()[0], 0.0);
    EXPECT_EQ(machine.positions()[1], 0.0);
}

} // namespace
} // namespace brenvox::test
