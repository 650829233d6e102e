// A GRBL 1.1 laser controller on a serial device: the library's second machine back end.
#pragma once

#include "Configuration.h"
#include "FrameCommands.h"
#include "GcodeProgram.h"
#include "GrblLink.h"
#include "Machine.h"

#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace motrask {

// Runs jobs and panel operations on the controller behind one serial device. Each job and each
// operation opens the device, checks the controller, does its work and closes the device again,
// so that nothing of the link stays open between them and a second job finds the port free.
//
// A job streams the lines of GcodeProgram (the same G-code as a .out file, with the spindle
// maximum the controller reports as $30) and is refused when the controller's laser mode is off
// ($32=0) unless the configuration's requireLaserMode is off. Nothing fires the laser outside a
// job and the frame trace: connecting sends no motion, the panel's axis moves are jogs ($J=)
// with the laser off, a stop or a failure resets the controller (laser off at once).
//
// Runs on the library's job thread; the host's stop and hold requests reach it through the
// GrblRequests it is given.
class SerialMachine : public MachineBackend, public GcodeLineOutput {
public:
    SerialMachine(const Configuration::SerialPortSetting& port, const Configuration& configuration,
                  GrblRequests& requests);
    ~SerialMachine() override;

    bool beginJob(AnchorChoice anchor) override;
    void travel(double x, double y) override;
    void cut(double x, double y, double power, double speedMmPerS) override;
    void dot(double x, double y, double power, double timeMs) override;
    void feed(double lengthMm) override;
    bool endJob(bool stopped) override;
    std::string failure() const override;

    bool axisMove(int32_t axis, double distanceMm, bool laserOn, double power,
                  double speedMmPerS) override;
    bool setPosition(int32_t code, int32_t pointNumber) override;
    bool requestPoints() override;
    bool readPoints(MachinePointTable& table) override;
    void endOperations() override {}

    // The frame trace: the moves relative to the current point, cut at `power` (laser on,
    // dynamic power) or travelled, at `speedMmPerS`.
    bool traceFrame(const FrameProgram& program, double power, double speedMmPerS);

    // Called with the steps acknowledged by the controller so far (the job's progress).
    std::function<void(int64_t)> onProgress;
    // Called about once a second while a job runs with the seconds it still needs: the time of
    // the steps the machine has not run yet at their speeds (travels at the controller's
    // maximum rate, $110 and $111), scaled by how much longer than that the steps it ran took
    // (acceleration). Where the machine is comes from its status reports, among the steps
    // streamed since the last report.
    std::function<void(double)> onTimeLeft;
    // The plan that is about to run on this machine, for the time it needs; it must outlive
    // the job.
    void expectPlan(const MachinePlan& plan) { m_plan = &plan; }

    // Figures of the last job's stream.
    int64_t linesSent() const { return m_link.linesSent(); }
    std::size_t mostBytesInFlight() const { return m_link.mostBytesInFlight(); }
    // The points of the last requestPoints: G28 (home) and G54 (anchor) in machine coordinates.
    std::optional<std::array<double, 3>> homePoint, anchorPoint;

    // The G-code program's lines, streamed to the controller.
    void line(std::string_view text) override;

private:
    bool open(bool needLaserMode);
    void step();
    // After a step's lines: its move from where the last step left the controller, and the time
    // it takes at `speedMmPerS` (0: the maximum rate) plus `dwellS`.
    void recordStep(double speedMmPerS, double dwellS);
    void statusReport(const GrblStatus& status);
    // The reported position in the job's frame (millimetres from the anchor), when known.
    std::optional<std::array<double, 2>> jobPosition(const GrblStatus& status) const;

    Configuration::SerialPortSetting m_port;
    Configuration m_configuration;
    GrblLink m_link;
    std::unique_ptr<GcodeProgram> m_program;
    int64_t m_unit = 0;
    std::string m_failure;

    // The time left: the steps streamed that the machine has not been seen to pass, oldest
    // first, each a move in the job's frame.
    struct StepAhead {
        int64_t unit;
        double fromX, fromY, toX, toY; // millimetres from the anchor
        double seconds;                // at its speed, without acceleration
    };
    const MachinePlan* m_plan = nullptr;
    std::deque<StepAhead> m_ahead;
    double m_rapidMmPerS = 0.0;  // the controller's maximum rate on X and Y
    double m_totalSeconds = 0.0; // of the whole plan at the steps' speeds
    double m_passedSeconds = 0.0;
    double m_currentFraction = 0.0; // of the front step, where the machine was last seen
    double m_runSeconds = 0.0;      // while the controller reported Run
    int64_t m_acknowledged = 0;
    double m_lastX = 0.0, m_lastY = 0.0; // where the last step left the controller
    bool m_relativeJob = true;
    bool m_workFrame = false; // the controller reports work positions (WPos)
    std::optional<std::array<double, 3>> m_workOffset;
    std::optional<std::array<double, 2>> m_origin; // where the anchor is in the reported frame
    std::string m_lastState;
    std::chrono::steady_clock::time_point m_lastReport, m_lastTimeLeft;
};

} // namespace motrask
