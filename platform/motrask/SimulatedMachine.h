// The simulated machine, the library's default back end: positions, stored points, a picture.
#pragma once

#include "Configuration.h"
#include "Machine.h"
#include "MachinePicture.h"
#include "MachineTime.h"

#include <array>
#include <optional>
#include <string>

namespace motrask {

// Keeps the positions of X, Y, Z, U, V, W and the feed axis (millimetres from the machine
// origin), the stored anchor point and home point, and draws every laser-on move into the
// picture of the current run. Axes mirrored by the configuration run the other way on the
// bed, as on a machine whose motors are wired so.
//
// A job's moves also run on a machine clock (MachineTime.h): its time in machine time, as a
// controller with the configuration's speeds and accelerations would take for it, from the
// anchor back to the anchor: a job that runs to its end travels back there, as the .out files
// do (the way to the stored anchor before a job is not part of it). Dots stop the machine and
// stand for their dot time; feeds move the feed axis at the travel speed.
class SimulatedMachine : public MachineBackend {
public:
    static constexpr int axisCount = 7; // X, Y, Z, U, V, W, feed

    // Settings for the next run: mirror switches, picture file and scale, motion limits.
    void configure(const Configuration& configuration);

    bool beginJob(AnchorChoice anchor) override;
    void travel(double x, double y) override;
    void cut(double x, double y, double power, double speedMmPerS) override;
    void dot(double x, double y, double power, double timeMs) override;
    void feed(double lengthMm) override;
    bool endJob(bool stopped) override;

    bool axisMove(int32_t axis, double distanceMm, bool laserOn, double power,
                  double speedMmPerS) override;
    bool setPosition(int32_t code, int32_t pointNumber) override;
    bool requestPoints() override;
    bool readPoints(MachinePointTable& table) override;
    void endOperations() override;

    // The machine time in seconds of the last job that ended (a stopped job: up to the stop);
    // none before the first job.
    std::optional<double> lastJobSeconds() const { return m_lastJobSeconds; }

    const std::array<double, axisCount>& positions() const { return m_positions; }
    const std::array<double, 6>& anchorPoint() const { return m_anchor; }
    const std::array<double, 6>& homePoint() const { return m_home; }

private:
    void moveTo(double x, double y, double power);
    void writePicture();

    std::array<double, axisCount> m_positions{};
    std::array<double, 6> m_anchor{};
    std::array<double, 6> m_home{};
    double m_originX = 0.0; // the job's anchor in machine coordinates
    double m_originY = 0.0;
    bool m_pointsRequested = false;
    bool m_mirrorX = false;
    bool m_mirrorY = false;
    std::string m_picturePath;
    double m_pictureScale = 4.0;
    MachinePicture m_picture;
    MotionLimits m_limits;
    MachineClock m_clock{MotionLimits()};
    std::optional<double> m_lastJobSeconds;
};

} // namespace motrask
