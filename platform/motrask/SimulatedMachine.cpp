// The simulated machine.
#include "SimulatedMachine.h"

#include <cmath>
#include <cstring>

namespace motrask {

void SimulatedMachine::configure(const Configuration& configuration) {
    m_mirrorX = configuration.mirrorX;
    m_mirrorY = configuration.mirrorY;
    m_picturePath = configuration.picturePath;
    m_pictureScale = configuration.pictureScalePxPerMm;
    // Lines collected so far were mirrored under the old switches, so they are dropped rather than
    // mixed with new ones.
    m_picture.clear();
    // Reaches the clock only at the next `beginJob`, which builds a new one from these limits.
    m_limits = configuration.motionLimits();
}

// Fixes the origin that the job's coordinates are relative to. With the stored anchor the machine
// is put there directly, without clock time or a picture line; otherwise the job starts where the
// machine stands.
bool SimulatedMachine::beginJob(AnchorChoice anchor) {
    if (anchor == AnchorChoice::Stored) {
        m_originX = m_anchor[0];
        m_originY = m_anchor[1];
        m_positions[0] = m_originX;
        m_positions[1] = m_originY;
    } else {
        m_originX = m_positions[0];
        m_originY = m_positions[1];
    }
    m_clock = MachineClock(m_limits);
    return true;
}

// Takes machine coordinates, not job coordinates. The position changes even with the laser off; a
// line is drawn only for a power above 0. Mirroring touches the picture alone: with mirrorX a move
// from 10 to 20 is drawn from -10 to -20 while m_positions[0] becomes 20.
void SimulatedMachine::moveTo(double x, double y, double power) {
    const double fromX = m_positions[0];
    const double fromY = m_positions[1];
    m_positions[0] = x;
    m_positions[1] = y;
    if (power <= 0.0)
        return;
    const double sx = m_mirrorX ? -1.0 : 1.0;
    const double sy = m_mirrorY ? -1.0 : 1.0;
    m_picture.add({static_cast<float>(sx * fromX), static_cast<float>(sy * fromY),
                   static_cast<float>(sx * x), static_cast<float>(sy * y),
                   static_cast<float>(power)});
}

void SimulatedMachine::travel(double x, double y) {
    // The clock wants a distance, so this must run before `moveTo` changes the position. With the
    // origin at 10, the machine at 15 and x = 20, the target is 30 and the distance 15.
    m_clock.move(m_originX + x - m_positions[0], m_originY + y - m_positions[1], 0.0, 0.0);
    moveTo(m_originX + x, m_originY + y, 0.0);
}

void SimulatedMachine::cut(double x, double y, double power, double speedMmPerS) {
    m_clock.move(m_originX + x - m_positions[0], m_originY + y - m_positions[1], 0.0, speedMmPerS);
    moveTo(m_originX + x, m_originY + y, power);
}

void SimulatedMachine::dot(double x, double y, double power, double timeMs) {
    m_clock.move(m_originX + x - m_positions[0], m_originY + y - m_positions[1], 0.0, 0.0);
    m_clock.dwell(timeMs / 1000.0);
    // Goes there with the laser off first, so that the second call draws a line of no length at
    // the spot instead of one from the previous position.
    moveTo(m_originX + x, m_originY + y, 0.0);
    moveTo(m_originX + x, m_originY + y, power);
}

void SimulatedMachine::feed(double lengthMm) {
    m_clock.move(0.0, 0.0, lengthMm, 0.0);
    m_positions[6] += lengthMm;
}

bool SimulatedMachine::endJob(bool stopped) {
    // Back to the anchor with the laser off, as a controller running the job's .out file goes:
    // turning the laser off (M5) first stops the machine.
    if (!stopped) {
        m_clock.stop();
        travel(0.0, 0.0);
    }
    // Taken after the way back, so that its time is included. A stopped job stays where it was and
    // counts up to there.
    m_lastJobSeconds = m_clock.finish();
    writePicture();
    return true;
}

bool SimulatedMachine::axisMove(int32_t axis, double distanceMm, bool laserOn, double power,
                                double) {
    // Axes count from 1. A distance that is not finite is refused because it would spoil the
    // position sum for good.
    if (axis < 1 || axis > axisCount || !std::isfinite(distanceMm))
        return false;
    if (axis <= 2) {
        double x = m_positions[0];
        double y = m_positions[1];
        (axis == 1 ? x : y) += distanceMm;
        // X and Y moves may draw; the other axes only change their position. Neither adds time to
        // the job clock.
        moveTo(x, y, laserOn ? power : 0.0);
    } else {
        m_positions[axis - 1] += distanceMm;
    }
    return true;
}

bool SimulatedMachine::setPosition(int32_t code, int32_t) {
    if (code == MOTRASK_SETPOS_ANCHOR) {
        // Copies the first six of the seven positions; the feed axis is not part of a stored
        // point.
        std::memcpy(m_anchor.data(), m_positions.data(), sizeof m_anchor);
        return true;
    }
    switch (code) {
    case MOTRASK_SETPOS_HOME_ORIGIN:
        m_home.fill(0.0);
        return true;
    case MOTRASK_SETPOS_HOME_ANCHOR:
        m_home = m_anchor;
        return true;
    case MOTRASK_SETPOS_HOME_CURRENT:
        std::memcpy(m_home.data(), m_positions.data(), sizeof m_home);
        return true;
    default:
        break;
    }
    // Six consecutive codes, one for each stored axis: MOTRASK_SETPOS_HOME_X + 2 sets only the
    // third home coordinate, Z.
    if (code >= MOTRASK_SETPOS_HOME_X && code < MOTRASK_SETPOS_HOME_X + 6) {
        const int axis = code - MOTRASK_SETPOS_HOME_X;
        m_home[axis] = m_positions[axis];
        return true;
    }
    return false;
}

bool SimulatedMachine::requestPoints() {
    m_pointsRequested = true;
    return true;
}

bool SimulatedMachine::readPoints(MachinePointTable& table) {
    if (!m_pointsRequested)
        return false;
    // One request answers one read; a further read fails until `requestPoints` is called again.
    m_pointsRequested = false;
    std::memset(&table, 0, sizeof table);
    for (MachinePointRecord& record : table.records)
        record.kind = MOTRASK_POINT_NONE;
    table.records[0].kind = MOTRASK_POINT_HOME;
    std::memcpy(table.records[0].coordinates, m_home.data(), sizeof m_home);
    table.records[1].kind = MOTRASK_POINT_ANCHOR;
    std::memcpy(table.records[1].coordinates, m_anchor.data(), sizeof m_anchor);
    return true;
}

void SimulatedMachine::endOperations() {
    writePicture();
}

void SimulatedMachine::writePicture() {
    if (!m_picturePath.empty())
        m_picture.write(m_picturePath, m_pictureScale);
    // Cleared whether or not a file was written, so the next run starts with an empty picture.
    m_picture.clear();
}

} // namespace motrask
