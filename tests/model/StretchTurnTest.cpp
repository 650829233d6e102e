// The turn limit decides as the measured turn does, also right at the limit.
#include "model/StretchTurn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

namespace brenvox {
namespace {

PathPoint stretch(double x1, double y1, double x2, double y2) {
    PathPoint point;
    point.start = {x1, y1, {0, 0}};
    point.end = {x2, y2, {0, 0}};
    return point;
}

// A stretch of the given length and heading (degrees) from (x, y).
PathPoint heading(double x, double y, double length, double degrees) {
    const double radians = degrees * std::numbers::pi / 180.0;
    return stretch(x, y, x + length * std::cos(radians), y + length * std::sin(radians));
}

void expectSameDecision(const PathPoint& from, const PathPoint& into, double degrees) {
    const TurnLimit limit(degrees);
    ASSERT_EQ(limit.admits(from, into), stretchTurnDegrees(from, into) <= degrees)
        << "limit " << degrees << ", measured turn " << stretchTurnDegrees(from, into) << ", from ("
        << from.start.x << ", " << from.start.y << ")-(" << from.end.x << ", " << from.end.y
        << ") into (" << into.start.x << ", " << into.start.y << ")-(" << into.end.x << ", "
        << into.end.y << ")";
}

TEST(StretchTurn, MeasuresTheTurnInDegrees) {
    struct Case {
        PathPoint from;
        PathPoint into;
        double degrees;
    };
    const std::vector<Case> cases = {
        {stretch(0, 0, 10, 0), stretch(10, 0, 20, 0), 0},
        {stretch(0, 0, 10, 0), stretch(10, 0, 10, 10), 90},
        {stretch(0, 0, 10, 0), stretch(10, 0, 0, 0), 180},
        {stretch(0, 0, -10, 1), stretch(-10, 1, -20, -1), 17.0205},
        {stretch(5, 5, 5, 5), stretch(5, 5, 5, 10), 90}, // no length: direction 0
    };
    for (const Case& c : cases)
        EXPECT_NEAR(stretchTurnDegrees(c.from, c.into), c.degrees, 1e-3);
    EXPECT_TRUE(std::isnan(stretchTurnDegrees(
        stretch(0, 0, std::numeric_limits<double>::quiet_NaN(), 1), stretch(0, 0, 1, 1))));
}

// Pairs turning by the limit itself and by steps of a millionth of a degree up to a tenth of a
// degree around it, at every heading around the circle (through the quadrant edges where the
// measured direction changes its formula) and at lengths from a thousandth to a million.
TEST(StretchTurn, LimitDecidesAsTheMeasuredTurnAroundTheLimit) {
    const std::vector<double> offsets = {0,     1e-12, -1e-12, 1e-9, -1e-9, 1e-6,
                                         -1e-6, 1e-5,  -1e-5,  1e-4, -1e-4, 2e-4,
                                         -2e-4, 1e-3,  -1e-3,  0.1,  -0.1};
    for (const double limit : {15.0, 41.0, 1.0, 90.0, 179.0, 0.5, 179.5}) {
        for (double start = -180; start <= 180; start += 7.5) {
            for (const double length : {1e-3, 1.0, 29.5, 1e6}) {
                for (const double offset : offsets) {
                    for (const double sign : {1.0, -1.0}) {
                        const PathPoint from = heading(3, -4, length, start);
                        const PathPoint into = heading(from.end.x, from.end.y, length * 1.7,
                                                       start + sign * (limit + offset));
                        expectSameDecision(from, into, limit);
                    }
                }
            }
        }
    }
}

// Random pairs of all sizes and directions, axis-parallel and nearly vertical stretches, and
// stretches of no length, of extreme length or with coordinates that are not finite.
TEST(StretchTurn, LimitDecidesAsTheMeasuredTurnEverywhere) {
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> exponent(-6.0, 6.0);
    for (int i = 0; i < 200000; ++i) {
        const double scale = std::pow(10.0, exponent(random));
        const PathPoint from = stretch(0, 0, unit(random) * scale, unit(random) * scale);
        const PathPoint into =
            stretch(from.end.x, from.end.y, from.end.x + unit(random) * scale * 3,
                    from.end.y + unit(random) * scale * 3);
        for (const double limit : {15.0, 41.0})
            expectSameDecision(from, into, limit);
    }
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const std::vector<PathPoint> special = {
        stretch(0, 0, 0, 0),        stretch(0, 0, 1e-200, 1e-200), stretch(0, 0, tiny, 0),
        stretch(0, 0, 1e200, 1),    stretch(0, 0, -1e160, 1e160),  stretch(0, 0, inf, 0),
        stretch(0, 0, nan, 1),      stretch(0, 0, 1, 0),           stretch(0, 0, 0, 1),
        stretch(0, 0, -1, 0),       stretch(0, 0, 0, -1),          stretch(0, 0, -1, -0.0),
        stretch(0, 0, 1e-9, 1),     stretch(0, 0, -1e-9, -1),      stretch(0, 0, 1, 0.2679492),
        stretch(0, 0, -20, 17.385), stretch(0, 0, 1e-60, 1e-60),   stretch(0, 0, 3e50, -4e50),
    };
    for (const PathPoint& from : special) {
        for (const PathPoint& into : special) {
            for (const double limit : {15.0, 41.0, 45.0, 90.0, 0.0, 180.0, 1e9, -1.0, nan})
                expectSameDecision(from, into, limit);
        }
    }
}

} // namespace
} // namespace brenvox
