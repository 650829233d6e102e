// Running a plan.
#include "Machine.h"

namespace motrask {

// Replays the steps of one copy on a sink for each pass, row and column, shifting them by the
// copy's offset and counting units for the caller.
JobSink::~JobSink() = default;

bool runPlan(const MachinePlan& plan, JobSink& sink, const std::atomic<bool>& stop,
             const std::function<void(int64_t)>& progress) {
    if (!sink.beginJob(plan.anchor))
        return false;
    const PlanRepetition& repetition = plan.repetition;
    int64_t done = 0;
    bool stopped = false;
    for (int32_t pass = 0; pass < repetition.passes && !stopped; ++pass) {
        for (int32_t row = 0; row < repetition.rows && !stopped; ++row) {
            for (int32_t column = 0; column < repetition.columns && !stopped; ++column) {
                // Both spacings add up, so the array may be skewed: column 2 at 10 mm and row 1 at
                // 3 mm in X give dx = 23.
                const double dx = column * repetition.columnStepXMm + row * repetition.rowStepXMm;
                const double dy = column * repetition.columnStepYMm + row * repetition.rowStepYMm;
                for (const PlanStep& step : plan.steps) {
                    if (stop.load(std::memory_order_relaxed)) {
                        // The break leaves only the step loop; the flag ends the three outer loops
                        // and skips the pass's feed.
                        stopped = true;
                        break;
                    }
                    // A feed's x is a length, not a position, so the copy offset must stay out of
                    // it.
                    const double x = step.kind == PlanStep::Kind::Feed ? step.x : step.x + dx;
                    const double y = step.y + dy;
                    switch (step.kind) {
                    case PlanStep::Kind::Travel:
                        sink.travel(x, y);
                        break;
                    case PlanStep::Kind::Cut:
                        sink.cut(x, y, step.power, step.speedMmPerS);
                        break;
                    case PlanStep::Kind::Dot:
                        sink.dot(x, y, step.power, step.dotTimeMs);
                        break;
                    case PlanStep::Kind::Feed:
                        sink.feed(step.x);
                        break;
                    }
                    progress(++done);
                }
            }
        }
        if (!stopped && repetition.feedAfterPass) {
            sink.feed(repetition.feedLengthMm);
            // The feed counts as a unit too: 5 steps, 6 copies and 2 passes with feeds end at 62.
            progress(++done);
        }
    }
    // Also reached after a stop, so a sink that began a job is told of its end.
    const bool complete = sink.endJob(stopped);
    return complete && !stopped;
}

} // namespace motrask
