// The machine time of a run.
#include "MachineTime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace motrask {

namespace {

constexpr int axes = MotionLimits::axisCount;
// The slowest feed a controller runs (1 mm/min), so that no move takes for ever.
constexpr double minimumSpeedMmPerS = 1.0 / 60.0;
constexpr double unlimited = std::numeric_limits<double>::infinity();

// The largest value along `unit` that keeps every axis within its own limit.
double limitAlong(const double (&limits)[axes], const double (&unit)[axes]) {
    double limit = unlimited;
    for (int i = 0; i < axes; ++i)
        if (unit[i] != 0.0)
            limit = std::min(limit, std::abs(limits[i] / unit[i]));
    return limit;
}

double positiveOr(double value, double fallback) {
    return std::isfinite(value) && value > 0.0 ? value : fallback;
}

} // namespace

double trapezoidSeconds(double lengthMm, double entrySpeedSq, double exitSpeedSq,
                        double nominalSpeedSq, double accelerationMmPerS2) {
    if (!(lengthMm > 0.0))
        return 0.0;
    const double a = accelerationMmPerS2;
    const double nominal = std::sqrt(nominalSpeedSq);
    const double entry = std::sqrt(std::min(entrySpeedSq, nominalSpeedSq));
    const double exit = std::sqrt(std::min(exitSpeedSq, nominalSpeedSq));
    const double accelerating = (nominalSpeedSq - entry * entry) / (2.0 * a);
    const double decelerating = (nominalSpeedSq - exit * exit) / (2.0 * a);
    if (accelerating + decelerating <= lengthMm)
        return (nominal - entry) / a + (nominal - exit) / a +
               (lengthMm - accelerating - decelerating) / nominal;
    // Too short to reach the nominal speed: accelerate to a peak, then decelerate at once. The
    // planner never asks for more than the length allows, so the peak is at least both ends.
    const double peakSq = (2.0 * a * lengthMm + entry * entry + exit * exit) / 2.0;
    const double peak = std::sqrt(std::max({peakSq, entry * entry, exit * exit}));
    return (peak - entry) / a + (peak - exit) / a;
}

MachineClock::MachineClock(const MotionLimits& limits)
    : m_limits(limits) {
    for (int i = 0; i < axes; ++i) {
        m_limits.maxRateMmPerS[i] = positiveOr(m_limits.maxRateMmPerS[i], 100.0);
        m_limits.accelerationMmPerS2[i] = positiveOr(m_limits.accelerationMmPerS2[i], 1000.0);
    }
    if (!(std::isfinite(m_limits.junctionDeviationMm) && m_limits.junctionDeviationMm >= 0.0))
        m_limits.junctionDeviationMm = 0.01;
    m_limits.plannerBlocks = std::clamp(m_limits.plannerBlocks, 1, 1024);
}

void MachineClock::move(double dx, double dy, double dFeed, double speedMmPerS) {
    const double delta[axes] = {dx, dy, dFeed};
    const double length = std::sqrt(dx * dx + dy * dy + dFeed * dFeed);
    if (!(length > 0.0) || !std::isfinite(length))
        return;
    double unit[axes];
    for (int i = 0; i < axes; ++i)
        unit[i] = delta[i] / length;

    Block block;
    block.lengthMm = length;
    block.accelerationMmPerS2 = limitAlong(m_limits.accelerationMmPerS2, unit);
    const double rapid = limitAlong(m_limits.maxRateMmPerS, unit);
    const double nominal = speedMmPerS > 0.0 && std::isfinite(speedMmPerS)
                               ? std::max(std::min(speedMmPerS, rapid), minimumSpeedMmPerS)
                               : rapid;
    block.nominalSpeedSq = nominal * nominal;

    if (m_standing) {
        block.maxEntrySpeedSq = 0.0;
    } else {
        // cos theta of the angle between the moves as the planner counts it: 1 for a reversal,
        // -1 for going straight on.
        double cosTheta = 0.0;
        double change[axes];
        for (int i = 0; i < axes; ++i) {
            cosTheta -= m_previousUnit[i] * unit[i];
            change[i] = unit[i] - m_previousUnit[i];
        }
        double junctionSq = 0.0;
        if (cosTheta > 0.999999) {
            junctionSq = 0.0;
        } else if (cosTheta < -0.999999) {
            junctionSq = unlimited;
        } else {
            const double changeLength =
                std::sqrt(change[0] * change[0] + change[1] * change[1] + change[2] * change[2]);
            for (double& c : change)
                c /= changeLength;
            const double acceleration = limitAlong(m_limits.accelerationMmPerS2, change);
            const double sinHalf = std::sqrt(0.5 * (1.0 - cosTheta));
            junctionSq = acceleration * m_limits.junctionDeviationMm * sinHalf / (1.0 - sinHalf);
        }
        const double slower = std::min(nominal, m_previousNominalSpeed);
        block.maxEntrySpeedSq = std::min(junctionSq, slower * slower);
    }
    std::copy(unit, unit + axes, m_previousUnit);
    m_previousNominalSpeed = nominal;
    m_standing = false;
    m_pending.push_back(block);
    ++m_blockCount;
    // The oldest block is run once the buffer is full: its exit cannot wait for more blocks.
    while (m_pending.size() >= static_cast<std::size_t>(m_limits.plannerBlocks))
        finishOldest();
}

void MachineClock::finishOldest() {
    // The reverse pass: the machine stands at the end of the newest block; each block's entry
    // is at most its junction limit and what it can decelerate from within its length.
    double nextEntrySq = 0.0;
    for (std::size_t k = m_pending.size() - 1; k >= 1; --k) {
        const Block& block = m_pending[k];
        nextEntrySq = std::min(block.maxEntrySpeedSq,
                               nextEntrySq + 2.0 * block.accelerationMmPerS2 * block.lengthMm);
    }
    // The forward pass for the oldest: its exit is also what it can accelerate to.
    const Block& oldest = m_pending.front();
    const double exitSq =
        std::min(nextEntrySq, m_entrySpeedSq + 2.0 * oldest.accelerationMmPerS2 * oldest.lengthMm);
    m_seconds += trapezoidSeconds(oldest.lengthMm, m_entrySpeedSq, exitSq, oldest.nominalSpeedSq,
                                  oldest.accelerationMmPerS2);
    m_entrySpeedSq = exitSq;
    m_pending.pop_front();
}

void MachineClock::stop() {
    while (!m_pending.empty())
        finishOldest();
    m_entrySpeedSq = 0.0;
    m_standing = true;
}

void MachineClock::dwell(double seconds) {
    stop();
    if (std::isfinite(seconds) && seconds > 0.0)
        m_seconds += seconds;
}

double MachineClock::finish() {
    stop();
    return m_seconds;
}

} // namespace motrask
