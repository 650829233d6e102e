// How much a path turns from one stretch into the next, as the smoothing measures it.
#pragma once

#include "PenLayer.h"

namespace brenvox {

// The direction of a stretch in radians, in (-pi, pi]: the angle of its end seen from its start,
// from the arcsine of its rise over its length (0 for a stretch that goes nowhere). The angle
// constants are the smoothing's own truncated ones.
double stretchDirection(const PathPoint& stretch);

// The turn in degrees from one stretch into the next: the difference of their directions,
// folded into [0, 180]. NaN when a coordinate is not finite.
double stretchTurnDegrees(const PathPoint& from, const PathPoint& into);

// Whether the turn between two stretches is at most a limit, exactly as comparing
// stretchTurnDegrees with the limit decides it, but mostly without computing it: the angle
// between the two stretches from their dot product decides wherever it lies clearly (by far more
// than the rounding of either way) on one side of the limit; only near the limit, and for
// stretches of no length, of extreme lengths or with coordinates that are not finite, are the
// directions computed.
class TurnLimit {
public:
    explicit TurnLimit(double degrees);
    bool admits(const PathPoint& from, const PathPoint& into) const;

private:
    double m_degrees;
    bool m_quick;        // the limit lies where the dot product can decide
    double m_cosInside;  // a cosine above this is a turn clearly below the limit
    double m_cosOutside; // a cosine below this is a turn clearly above it
};

} // namespace brenvox
