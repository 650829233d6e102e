// The turn between stretches as the smoothing measures it.
#include "StretchTurn.h"

#include <cmath>
#include <numbers>

namespace brenvox {

namespace {

// The angle constants as the smoothing has always used them (truncated, not the exact values);
// they decide borderline turns, so they stay as they are.
constexpr double pi = 3.1415926535;
constexpr double twoPi = 6.283185307;
constexpr double degreesPerRadian = 57.29577951471995;

// How far from the limit, in degrees, the dot product decides. The measured turn differs from
// the true angle between the stretches by the truncated constants (below 3e-10 radians), by
// the arcsine of a rise over a length rounded in its last bit (below 3e-8 radians for each
// direction, the most near a vertical stretch) and by the conversion to degrees (below 2e-9
// degrees): together below 4e-6 degrees, which this exceeds 25 times.
constexpr double marginDegrees = 1e-4;

// Squared lengths within which neither way of measuring overflows, underflows or loses
// precision (and the product of two of them stays a normal number).
constexpr double shortestSquared = 1e-100;
constexpr double longestSquared = 1e100;

} // namespace

double stretchDirection(const PathPoint& stretch) {
    const double dx = stretch.end.x - stretch.start.x;
    const double dy = stretch.end.y - stretch.start.y;
    if (dx == 0.0 && dy == 0.0)
        return 0.0;
    // The exact length, not the truncated square: a stretch shorter than one unit would
    // otherwise divide by zero or leave the range of arcsin.
    double sine = dy / std::sqrt(dx * dx + dy * dy);
    // Rounding can leave the ratio a hair outside [-1, 1]; NaN passes on as NaN.
    if (sine > 1.0)
        sine = 1.0;
    else if (sine < -1.0)
        sine = -1.0;
    double angle = std::asin(sine);
    if (dx < 0.0 && dy >= 0.0)
        angle = pi - angle;
    else if (dx < 0.0 && dy < 0.0)
        angle = -pi - angle;
    return angle;
}

double stretchTurnDegrees(const PathPoint& from, const PathPoint& into) {
    double turn = std::fabs(stretchDirection(from) - stretchDirection(into));
    if (turn > pi)
        turn = twoPi - turn;
    return turn * degreesPerRadian;
}

TurnLimit::TurnLimit(double degrees)
    : m_degrees(degrees)
    , m_quick(degrees >= 1.0 && degrees <= 179.0)
    , m_cosInside(std::cos((degrees - marginDegrees) * std::numbers::pi / 180.0))
    , m_cosOutside(std::cos((degrees + marginDegrees) * std::numbers::pi / 180.0)) {}

bool TurnLimit::admits(const PathPoint& from, const PathPoint& into) const {
    if (m_quick) {
        const double ax = from.end.x - from.start.x;
        const double ay = from.end.y - from.start.y;
        const double bx = into.end.x - into.start.x;
        const double by = into.end.y - into.start.y;
        const double a = ax * ax + ay * ay;
        const double b = bx * bx + by * by;
        // The comparisons fail for NaN, which then takes the measured way.
        if (a >= shortestSquared && a <= longestSquared && b >= shortestSquared &&
            b <= longestSquared) {
            const double cosine = (ax * bx + ay * by) / std::sqrt(a * b);
            if (cosine > m_cosInside)
                return true;
            if (cosine < m_cosOutside)
                return false;
        }
    }
    return stretchTurnDegrees(from, into) <= m_degrees;
}

} // namespace brenvox
