// How long a job will take on the machine, estimated from its output layers before it is sent.
#pragma once

#include "MachineJob.h"

#include "platform/motrask/Motrask.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace brenvox {

// What the machine runs a job with: its speeds and dot time for layers that leave them open,
// and how it moves (the axes' acceleration, corners, the planner's look-ahead). The defaults are
// those of our driver library's configuration; a library that says (MotraskMotionSettings)
// gives its own.
struct MachineMotion {
    double travelSpeedMmPerS = 100.0; // travels; also the most any axis moves
    double defaultSpeedMmPerS = 20.0; // for layers with speed 0
    double defaultDotTimeMs = 10.0;   // for dots without a dot time
    // X, Y and the feed axis, mm/s².
    double accelerationMmPerS2[3] = {1000.0, 1000.0, 1000.0};
    double junctionDeviationMm = 0.01;
    int32_t plannerBlocks = 15; // moves planned ahead
};

// The library's motion settings; values that are not usable (not finite, not positive) keep the
// defaults.
MachineMotion machineMotionOf(const MotraskMotion& motion);

// The estimate of one job, and how its time is spread over the progress the library reports.
class JobTimeEstimate {
public:
    // Machine seconds from the anchor back to the anchor.
    double seconds() const { return m_seconds; }
    // The units the driver library counts for the job (its steps: travels, cuts, pieces of a
    // sweep's power ramp, dots, feeds), over every copy and pass.
    int64_t units() const { return m_units; }

    // The machine seconds still to run when `done` of `total` units are reported done. A
    // library that counts other units than these is followed by the fraction done.
    double secondsLeft(int64_t done, int64_t total) const;

private:
    friend JobTimeEstimate estimateJobTime(const MachineJob& job, const MachineMotion& motion);
    double m_seconds = 0.0;
    int64_t m_units = 0;
    // (units done, seconds so far), ascending in both; the time between two samples is taken
    // to grow evenly with the units.
    std::vector<std::pair<int64_t, double>> m_profile;
};

// Estimates the job as our driver library runs it: the output layers become the steps it
// documents (outlines along their stretches, each sweep segment a travel and a cut in pieces of
// its power ramp, dots as a travel and a stand of the dot time, closure compensation, the
// nearest-first order of "最短路径"), repeated over the array's copies and the feed passes,
// and the travel back to the anchor at the end.
// The steps' moves are timed as a GRBL controller plans them: trapezoidal speed profiles at the
// axes' acceleration, corners at the speed the junction deviation allows, exit speeds low
// enough to stop within the moves the planner holds, travels at the travel speed, a full stop
// at each dot. Copies that repeat exactly (same moves, same planner state) are counted without
// being planned again, so an array costs about as much as a few of its copies.
//
// The job's ring is only read; it must not change while this runs (no processing run may be
// writing it).
JobTimeEstimate estimateJobTime(const MachineJob& job, const MachineMotion& motion);

// A duration for the operator: "45秒", "2分05秒", "1小时02分"; below one second "不到1秒"
// (in the interface language: "45 s", "2 min 05 s", ... in English).
QString durationText(double seconds);

} // namespace brenvox
