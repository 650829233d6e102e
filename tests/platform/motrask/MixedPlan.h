// A plan of every kind of step at fixed places, for comparing .out files of two writers: the
// files tests/data/motrask/mixed-*-v1.out were written from it by the library's first writer.
#pragma once

#include "MachinePlan.h"

#include <cstdint>

namespace brenvox::test {

// Integer arithmetic only, so that the plan is the same on every platform.
inline motrask::MachinePlan mixedPlan(motrask::AnchorChoice anchor) {
    using motrask::PlanStep;
    motrask::MachinePlan plan;
    plan.anchor = anchor;
    uint32_t state = 12345;
    auto next = [&state](uint32_t range) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % range;
    };
    for (int i = 0; i < 400; ++i) {
        PlanStep step;
        const uint32_t kind = next(10);
        step.kind = kind < 2   ? PlanStep::Kind::Travel
                    : kind < 9 ? PlanStep::Kind::Cut
                               : PlanStep::Kind::Dot;
        step.x = static_cast<double>(next(200000)) / 1000.0 - 50.0;
        step.y = static_cast<double>(next(200000)) / 1000.0 - 50.0;
        if (kind % 3 == 0)
            step.y = plan.steps.empty() ? 0.0 : plan.steps.back().y; // an unchanged axis
        step.power = static_cast<double>(next(10001));
        step.speedMmPerS = 5.0 + static_cast<double>(next(4)) * 12.5;
        step.dotTimeMs = 1.0 + static_cast<double>(next(30));
        plan.steps.push_back(step);
    }
    plan.repetition.rows = 2;
    plan.repetition.columns = 2;
    plan.repetition.columnStepXMm = 210.0;
    plan.repetition.rowStepYMm = -205.5;
    return plan;
}

} // namespace brenvox::test
