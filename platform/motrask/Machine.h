// The inner interfaces: what runs a plan (a machine or a file) and what a machine also does.
#pragma once

#include "MachinePlan.h"
#include "Motrask.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace motrask {

// Receives the steps of a plan in the order they run, in controller coordinates from the
// anchor (copy offsets already added). Powers in hundredths of a percent.
class JobSink {
public:
    virtual ~JobSink();
    // False when the sink cannot take a job (a file that does not open); nothing else is called.
    virtual bool beginJob(AnchorChoice anchor) = 0;
    virtual void travel(double x, double y) = 0;
    virtual void cut(double x, double y, double power, double speedMmPerS) = 0;
    virtual void dot(double x, double y, double power, double timeMs) = 0;
    virtual void feed(double lengthMm) = 0;
    // True when everything was taken (a file written whole); `stopped` is set when the run was
    // stopped before its end.
    virtual bool endJob(bool stopped) = 0;
    // After a job that did not complete: why, as a sentence for the user (which file or device
    // and what went wrong); empty when the sink has nothing to say.
    virtual std::string failure() const { return {}; }
};

// A machine: runs jobs and the operations of the machine panel and the frame trace. The
// simulated machine is the default; a serial controller is the other implementation.
class MachineBackend : public JobSink {
public:
    // Moves one axis (1 to 6 X to W, 7 the feed axis) by `distanceMm`; X and Y fire the laser at
    // `power` when `laserOn`. False for an axis outside 1 to 7 or a distance that is not finite.
    virtual bool axisMove(int32_t axis, double distanceMm, bool laserOn, double power,
                          double speedMmPerS) = 0;
    // QX_SetPos: false for a code it does not know.
    virtual bool setPosition(int32_t code, int32_t pointNumber) = 0;
    virtual bool requestPoints() = 0;
    virtual bool readPoints(MachinePointTable& table) = 0;
    // Ends a series of panel operations (writes the picture of what they did).
    virtual void endOperations() = 0;
};

// Runs the plan on the sink: passes, rows, columns, steps. Calls `progress` with the units
// done after every step (the caller thins it out) and checks `stop` before each step. Returns
// the sink's endJob result, false when stopped.
bool runPlan(const MachinePlan& plan, JobSink& sink, const std::atomic<bool>& stop,
             const std::function<void(int64_t)>& progress);

} // namespace motrask
