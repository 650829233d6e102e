// Taking a job's data: the output layers of an OutputJob become the steps of a machine plan.
#pragma once

#include "Configuration.h"
#include "MachinePlan.h"
#include "Motrask.h"

namespace motrask {

enum class PlanStatus {
    Planned,  // the plan holds the job (possibly no step at all)
    TooLarge, // the job would run more than the configuration's maxUnits steps
};

// Reads the job's rings and fields once; nothing of the job is kept. The rings are only read
// and may be empty, hold layers without paths, paths without points, non-finite coordinates, or
// be open (a null link ends a walk like a return to the head).
//
// Data coordinates are millimetres from the reference point `control.dataCoordinatePosition`
// (1 to 9, another value counts as 3) of the drawing's box: x grows leftwards for the right
// column and rightwards otherwise; y grows downwards for the top row and upwards otherwise. The
// plan holds them in controller axes, so that the drawing comes out the right way round on a
// machine whose axes are not mirrored.
//
// Layers: kind 1 cuts along every path, kind 2 cuts every stretch as one scan segment with the
// power ramped between its grey levels, kind 0 and other kinds give nothing. Paths whose `dot`
// is 1 fire one dot at their first point in any kind. Closed outline paths are extended
// (compensation > 0) along their start or shortened (< 0) at their end by the closure
// compensation. With `control.shortestPath` the paths of each layer are taken nearest first.
PlanStatus planJob(const OutputJob& job, const DriverControl& control,
                   const Configuration& configuration, MachinePlan& plan);

// The power of a grey level between a layer's minimum and maximum power.
double powerForLevel(double minPower, double maxPower, int level);

} // namespace motrask
