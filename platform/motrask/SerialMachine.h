// A GRBL 1.1 laser controller on a serial device: the library's second machine back end.
#pragma once

#include "Configuration.h"
#include "FrameCommands.h"
#include "GcodeProgram.h"
#include "GrblLink.h"
#include "Machine.h"

#include <array>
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

    Configuration::SerialPortSetting m_port;
    Configuration m_configuration;
    GrblLink m_link;
    std::unique_ptr<GcodeProgram> m_program;
    int64_t m_unit = 0;
    std::string m_failure;
};

} // namespace motrask
