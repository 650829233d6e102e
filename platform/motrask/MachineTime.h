// The machine time of a run: its moves planned as a GRBL 1.1 controller plans them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace motrask {

// The motion limits of a machine, per axis: X, Y and the feed axis (a feed on X or Y runs on
// that axis's limits).
struct MotionLimits {
    static constexpr int axisCount = 3;
    // The most each axis moves, in mm/s (a controller's $110, $111): travels run at it and cuts
    // never faster. A move's rate is the largest that keeps every axis within its own.
    double maxRateMmPerS[axisCount] = {100.0, 100.0, 100.0};
    // Each axis's acceleration in mm/s² ($120, $121); a move's is again the largest that keeps
    // every axis within its own, so a diagonal accelerates faster than either axis alone.
    double accelerationMmPerS2[axisCount] = {1000.0, 1000.0, 1000.0};
    // How far the path may deviate from a corner at the speed the corner is taken at, in mm
    // ($11): the speed through a corner follows from it and the acceleration.
    double junctionDeviationMm = 0.01;
    // Blocks the controller plans ahead: a move's exit speed is at most what still lets the
    // machine stop at the end of the last block buffered after it (GRBL on an ATmega328p holds
    // 16 blocks of which 15 are planned).
    int32_t plannerBlocks = 15;
};

// Adds up the time of a run's moves. Each move is one planner block with a trapezoidal speed
// profile: it enters at its junction speed, accelerates at the move's acceleration towards its
// nominal speed, and decelerates to its exit speed. Junction speeds follow GRBL's planner:
//
// - at a corner of angle theta between two moves, at most the speed of a circle tangent to both
//   moves whose nearest point lies the junction deviation from the corner,
//   v^2 = a * deviation * sin(theta/2) / (1 - sin(theta/2)), with a the acceleration along the
//   direction in which the velocity changes; a straight continuation is not limited, a reversal
//   stops;
// - never above the nominal speed of either move;
// - low enough that the machine can still stop within the blocks that follow it in the planner
//   buffer, and reachable from the speed it entered the previous move at.
//
// The host is taken to keep the buffer full (lines arrive faster than the machine runs them);
// the serial line's bandwidth is not modelled. A dwell or a spindle change empties the buffer:
// the machine stops there and the next move starts from rest, as does the first move.
//
// A move is finished (its time known) when the buffer is full behind it, up to
// `plannerBlocks` - 1 moves after the newest; `seconds` counts finished moves and dwells,
// `finish` all of them.
class MachineClock {
public:
    explicit MachineClock(const MotionLimits& limits);

    // A straight move by (dx, dy) on X and Y and `dFeed` on the feed axis. `speedMmPerS` 0 is a
    // travel at the axes' maximum rates; a cut's speed is limited by them. Moves that go nowhere
    // are not blocks and take no time.
    void move(double dx, double dy, double dFeed, double speedMmPerS);
    // The machine comes to a stand (the planner buffer empties).
    void stop();
    // Stops, then stands for `seconds`.
    void dwell(double seconds);
    // Stops; the time of everything so far.
    double finish();
    // The time of the moves and dwells finished so far.
    double seconds() const { return m_seconds; }

    // Moves added so far (blocks, not counting moves that go nowhere).
    int64_t blocks() const { return m_blockCount; }

private:
    struct Block {
        double lengthMm = 0.0;
        double accelerationMmPerS2 = 0.0;
        double nominalSpeedSq = 0.0;
        double maxEntrySpeedSq = 0.0;
    };
    // Finishes the oldest pending block, planning its exit over the pending blocks after it
    // with the machine stopped at the end of the last one.
    void finishOldest();

    MotionLimits m_limits;
    std::deque<Block> m_pending;
    double m_entrySpeedSq = 0.0; // of the oldest pending block
    bool m_standing = true;      // the buffer is empty: the next move starts from rest
    double m_previousUnit[MotionLimits::axisCount] = {};
    double m_previousNominalSpeed = 0.0;
    double m_seconds = 0.0;
    int64_t m_blockCount = 0;
};

// The time of one block with a trapezoidal (or, when it is too short to reach its nominal
// speed, triangular) profile; speeds squared in mm²/s².
double trapezoidSeconds(double lengthMm, double entrySpeedSq, double exitSpeedSq,
                        double nominalSpeedSq, double accelerationMmPerS2);

} // namespace motrask
