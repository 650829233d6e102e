// What the machine is to do: the steps of one copy of a job and how the copies repeat.
#pragma once

#include <cstdint>
#include <vector>

namespace motrask {

// Controller coordinates: millimetres from the anchor point along the controller's own axes,
// X to the right and Y upwards as the controller counts them (a machine whose axes are mirrored
// runs them the other way round). Powers are hundredths of a percent, 0 to 10000.
struct PlanStep {
    enum class Kind : uint8_t {
        Travel, // move with the laser off
        Cut,    // straight move at `speedMmPerS` with the laser at `power`
        Dot,    // fire at (x, y) at `power` for `dotTimeMs`, without moving
        Feed,   // move the material by `x` millimetres on the feed axis
    };
    Kind kind = Kind::Travel;
    double x = 0.0;
    double y = 0.0;
    double power = 0.0;
    double speedMmPerS = 0.0;
    double dotTimeMs = 0.0;
};

// How the steps of one copy repeat: `columns` x `rows` copies shifted by the spacings (already
// in controller axes, signs included), the whole array run `passes` times, each pass followed by
// a feed of `feedLengthMm` on the feed axis when `feedAfterPass` is set.
struct PlanRepetition {
    int32_t rows = 1;
    int32_t columns = 1;
    double columnStepXMm = 0.0;
    double columnStepYMm = 0.0;
    double rowStepXMm = 0.0;
    double rowStepYMm = 0.0;
    int32_t passes = 1;
    bool feedAfterPass = false;
    double feedLengthMm = 0.0;
};

// Where the job's anchor is: the machine's current point, or its stored anchor point.
enum class AnchorChoice : uint8_t { Current, Stored };

struct MachinePlan {
    std::vector<PlanStep> steps; // one copy
    PlanRepetition repetition;
    AnchorChoice anchor = AnchorChoice::Stored;

    // Steps of one copy times copies times passes, plus one feed per pass when feeding.
    int64_t totalUnits() const;
};

} // namespace motrask
