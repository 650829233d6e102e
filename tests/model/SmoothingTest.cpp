// Smoothing of short gently turning runs into curve points, and the choice of the maximum length.
#include "model/Smoothing.h"
#include "model/CleanUp.h"
#include "model/RingOps.h"
#include "support/Drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace brenvox {
namespace {

using test::buildDrawing;
using test::Corner;
using test::Corners;
using test::cornersOf;

// Corners of a polyline from `origin`, first heading `headingDegrees`, whose stretches have the
// given lengths and whose direction turns by the given angles (degrees) into the next stretch.
Corners polyline(Corner origin, const std::vector<double>& lengths,
                 const std::vector<double>& turnsDegrees, double headingDegrees = 0) {
    Corners corners{origin};
    double heading = headingDegrees * std::numbers::pi / 180;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        if (i > 0)
            heading += turnsDegrees[i - 1] * std::numbers::pi / 180;
        const Corner& last = corners.back();
        corners.emplace_back(last.first + lengths[i] * std::cos(heading),
                             last.second + lengths[i] * std::sin(heading));
    }
    return corners;
}

// The invariants every smoothing keeps: the ring is sound, each stretch starts where the one before
// ends, and the first and last corners of the path stay.
void expectSoundAndAnchored(const Path& path, const Corners& before) {
    EXPECT_TRUE(ringLinksSound(path.points));
    const PathPoint* point = path.points;
    do {
        EXPECT_EQ(point->next->start.x, point->end.x);
        EXPECT_EQ(point->next->start.y, point->end.y);
        point = point->next;
    } while (point->next != path.points);
    const Corners after = cornersOf(path);
    EXPECT_EQ(after.front(), before.front());
    EXPECT_EQ(after.back(), before.back());
}

// The point at t = 0 of a corner triple: the middle of the first side, from truncated corners,
// rounded by adding 0.5 and truncating.
Corner middle(const Corner& a, const Corner& b) {
    return {std::trunc((std::trunc(a.first) + std::trunc(b.first)) / 2 + 0.5),
            std::trunc((std::trunc(a.second) + std::trunc(b.second)) / 2 + 0.5)};
}

TEST(SmoothPath, ElevenStretchesTurningTenDegreesBecomeACurveButTheLastStays) {
    // The same arc in four orientations: headed west it crosses the direction where angles
    // wrap from pi to -pi, headed north or south the vertical where arcsin turns back.
    for (double heading : {-50.0, 40.0, 130.0, 220.0}) {
        SCOPED_TRACE(testing::Message() << "first heading " << heading);
        const Corners before = polyline({1000, 1000}, std::vector<double>(11, 30),
                                        std::vector<double>(10, 10), heading);
        LayerRing ring = buildDrawing({{1, {before}}});
        Path& path = *ring.head()->paths;
        ASSERT_EQ(smoothingMaxLength(path), 24); // 80 * 0.3: the box is below 40000

        EXPECT_TRUE(smoothPath(path, 24, 20, 41, 15));
        expectSoundAndAnchored(path, before);
        // The ten stretches of the run leave one curve point per corner triple (the step
        // 400 / 60 exceeds 1, so only t = 0): the middles of the first nine sides. The curve
        // ends at the corner where the last stretch, which was not part of the run, starts.
        Corners expected{before[0]};
        for (std::size_t i = 0; i < 9; ++i)
            expected.push_back(middle(before[i], before[i + 1]));
        expected.push_back(before[10]);
        expected.push_back(before[11]);
        EXPECT_EQ(cornersOf(path), expected);
    }
}

TEST(SmoothPath, ARunThatReachesTheEndEndsAtTheLastCorner) {
    // Stretches of 22, shorter than the maximum length 80: the last one, without a next, belongs
    // to the run as well.
    const Corners before =
        polyline({10, 10}, std::vector<double>(6, 22), std::vector<double>(5, 8));
    LayerRing ring = buildDrawing({{1, {before}}});
    Path& path = *ring.head()->paths;
    EXPECT_TRUE(smoothPath(path, 80, 20, 41, 15));
    expectSoundAndAnchored(path, before);
    Corners expected{before[0]};
    for (std::size_t i = 0; i < 5; ++i)
        expected.push_back(middle(before[i], before[i + 1]));
    expected.push_back(before[6]);
    EXPECT_EQ(cornersOf(path), expected);
}

TEST(SmoothPath, ACornerAboveTheMaximumAngleEndsTheRunAndStays) {
    // Two gentle stretches, a stretch that turns by 60 degrees into the next, two more.
    const Corners before = polyline({0, 0}, {30, 30, 30, 30, 30}, {5, 5, 60, 5});
    LayerRing ring = buildDrawing({{1, {before}}});
    Path& path = *ring.head()->paths;
    EXPECT_TRUE(smoothPath(path, 24, 20, 41, 15));
    expectSoundAndAnchored(path, before);
    // The run of the first two stretches leaves one curve point, then the path goes on from the
    // start of the third stretch through the corner unchanged. The fourth stretch alone is no
    // run: the fifth has no next and is longer than the maximum length.
    EXPECT_EQ(cornersOf(path), (Corners{before[0], middle(before[0], before[1]), before[2],
                                        before[3], before[4], before[5]}));
}

TEST(SmoothPath, SmallerMinimumLengthInsertsSeveralPointsPerCorner) {
    const Corners before = polyline({0, 0}, std::vector<double>(6, 30), std::vector<double>(5, 8));
    LayerRing ring = buildDrawing({{1, {before}}});
    Path& path = *ring.head()->paths;
    // Step 25 / 60: t = 0, 0.42, 0.83 for each of the four triples of the run of five.
    EXPECT_TRUE(smoothPath(path, 24, 5, 41, 15));
    expectSoundAndAnchored(path, before);
    const Corners after = cornersOf(path);
    ASSERT_EQ(after.size(), 1 + 4 * 3 + 2u);
    for (std::size_t i = 1; i <= 12; ++i) {
        EXPECT_EQ(after[i].first, std::trunc(after[i].first));
        EXPECT_EQ(after[i].second, std::trunc(after[i].second));
    }
    // Each triple's points run from the middle of its first side towards that of its second.
    EXPECT_EQ(after[1], middle(before[0], before[1]));
    EXPECT_EQ(after[4], middle(before[1], before[2]));
}

TEST(SmoothPath, RunsThatCannotFormLeaveThePathAlone) {
    struct Case {
        const char* name;
        Corners corners;
    };
    const std::vector<Case> cases = {
        {"two stretches", polyline({0, 0}, {30, 30}, {5})},
        {"stretches too short", polyline({0, 0}, {20, 20, 20, 20}, {5, 5, 5})},
        {"every turn a corner", polyline({0, 0}, {30, 30, 30, 30}, {50, 50, 50})},
        {"alternating long and sharp", polyline({0, 0}, {30, 30, 30, 30}, {30, 5, 30})},
        {"zero-length stretches", Corners{{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerRing ring = buildDrawing({{1, {c.corners}}});
        Path& path = *ring.head()->paths;
        EXPECT_FALSE(smoothPath(path, 24, 20, 41, 15));
        EXPECT_EQ(cornersOf(path), c.corners);
        EXPECT_TRUE(checkLinks(ring.head()));
    }
}

TEST(SmoothPath, OutOfRangeCoordinatesSaturateAndKeepThePathSound) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Corners arc = polyline({0, 0}, std::vector<double>(11, 30), std::vector<double>(10, 10));
    struct Case {
        const char* name;
        Corners corners;
        bool smoothed;
    };
    auto scaled = [&](double factor) {
        Corners corners = arc;
        for (Corner& corner : corners)
            corner = {corner.first * factor, corner.second * factor};
        return corners;
    };
    auto shifted = [&](double offset) {
        Corners corners = arc;
        for (Corner& corner : corners)
            corner.first += offset;
        return corners;
    };
    const std::vector<Case> cases = {
        // Squared lengths overflow to infinity and saturate, so the run forms; its corners
        // saturate when they are truncated.
        {"1e300 times", scaled(1e300), true},
        {"3e9 times", scaled(3e9), true},
        {"shifted by infinity", shifted(inf), false},
        {"shifted by NaN", shifted(nan), false},
        {"one corner infinite",
         [&] {
             Corners corners = arc;
             corners[5].second = -inf;
             return corners;
         }(),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerRing ring = buildDrawing({{1, {c.corners}}});
        Path& path = *ring.head()->paths;
        EXPECT_EQ(smoothPath(path, 24, 20, 41, 15), c.smoothed);
        EXPECT_TRUE(checkLinks(ring.head()));
        // Every corner is an original one or an inserted point: an integer within 32 bits.
        auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
        auto original = [&](const Corner& corner) {
            for (const Corner& o : c.corners) {
                if (same(o.first, corner.first) && same(o.second, corner.second))
                    return true;
            }
            return false;
        };
        auto inserted = [](const Corner& corner) {
            for (double v : {corner.first, corner.second}) {
                if (v != std::trunc(v) || v < std::numeric_limits<int32_t>::lowest() ||
                    v > std::numeric_limits<int32_t>::max())
                    return false;
            }
            return true;
        };
        const Corners after = cornersOf(path);
        EXPECT_TRUE(original(after.front()) && same(after.front().first, c.corners.front().first));
        EXPECT_TRUE(same(after.back().first, c.corners.back().first));
        EXPECT_TRUE(same(after.back().second, c.corners.back().second));
        for (const Corner& corner : after)
            EXPECT_TRUE(original(corner) || inserted(corner))
                << corner.first << ", " << corner.second;
        if (!c.smoothed) {
            EXPECT_EQ(after.size(), c.corners.size());
        }
        smoothDrawing(ring.head());
        EXPECT_TRUE(checkLinks(ring.head()));
        EXPECT_TRUE(test::boxesEnclosePoints(ring.head()));
    }
}

TEST(SmoothingMaxLength, FromStretchCountAndBoxArea) {
    struct Case {
        std::size_t stretches;
        double width;
        double height;
        int expected;
    };
    const std::vector<Case> cases = {
        {3, 100, 399.99, 24},    {11, 200, 200, 48},   {12, 200, 200, 96},
        {27, 1000, 331.999, 96}, {28, 1000, 332, 216}, {64, 2000, 2159.999, 216},
        {65, 2000, 2160, 350},   {65, 1, 1, 105},      {100, 1e300, 1e300, 350},
        {11, -200, 200, 48}, // an inverted box counts by its size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.stretches << " stretches, " << c.width << " x " << c.height);
        Path* path = makePath(0, 0, 1, 0);
        for (std::size_t i = 1; i < c.stretches; ++i)
            extendPath(*path, static_cast<double>(i + 1), 0);
        path->boxMin = {0, 0, {0, 0}};
        path->boxMax = {c.width, c.height, {0, 0}};
        EXPECT_EQ(smoothingMaxLength(*path), c.expected);
        freeRing(path);
    }
}

TEST(SmoothDrawing, SmoothsEveryPathAndFitsItsBox) {
    const Corners arc =
        polyline({0, 0}, std::vector<double>(11, 30), std::vector<double>(10, 10), -50);
    const Corners far =
        polyline({-5000, 7000}, std::vector<double>(40, 25), std::vector<double>(39, 4));
    LayerRing ring = buildDrawing({{1, {arc, {{5, 5}}}}, {3, {far}}});
    smoothDrawing(ring.head());
    EXPECT_TRUE(checkLinks(ring.head()));
    EXPECT_TRUE(test::boxesEnclosePoints(ring.head()));
    const auto layers = test::describe(ring.head());
    EXPECT_NE(layers[0].paths[0], arc);
    EXPECT_EQ(layers[0].paths[1], (Corners{{5, 5}, {5, 5}}));
    EXPECT_NE(layers[1].paths[0], far);
    // The boxes are exact after the fit, not merely enclosing.
    for (const PenLayer& layer : ringOf(ring.head())) {
        for (Path& path : ringOf(layer.paths)) {
            const Bounds before{path.boxMin.x, path.boxMin.y, path.boxMax.x, path.boxMax.y};
            fitPathBounds(path);
            EXPECT_EQ(path.boxMin.x, before.minX);
            EXPECT_EQ(path.boxMin.y, before.minY);
            EXPECT_EQ(path.boxMax.x, before.maxX);
            EXPECT_EQ(path.boxMax.y, before.maxY);
        }
    }
}

// The extent smoothDrawing returns is the one drawingBounds finds afterwards, to the bit (NaN
// where drawingBounds gives NaN), and reducing with it changes the drawing exactly as reducing
// with drawingBounds's own.
TEST(SmoothDrawing, ReturnsTheExtentDrawingBoundsGivesAfterwards) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Corners arc =
        polyline({100, 0}, std::vector<double>(11, 30), std::vector<double>(10, 10), -50);
    const Corners big =
        polyline({-9000, 7000}, std::vector<double>(40, 400), std::vector<double>(39, 4));
    struct Case {
        std::string name;
        std::vector<test::LayerSpec> layers;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"one dot", {{1, {{{5, 5}}}}}},
        {"two layers, oversized", {{1, {arc, {{5, 5}}}}, {3, {big, {{20000, -3}, {20001, -4}}}}}},
        {"NaN corners skipped", {{2, {{{nan, 3}, {4, nan}}, arc}}}},
        {"NaN only", {{2, {{{nan, nan}, {nan, nan}}}}}},
        {"infinite side", {{2, {{{0, 0}, {inf, 5}}, arc}}}},
    };
    auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerRing smoothed = buildDrawing(c.layers);
        const Bounds returned = smoothDrawing(smoothed.head());
        LayerRing reference = buildDrawing(c.layers);
        smoothDrawing(reference.head());
        const Bounds fitted = drawingBounds(reference.head());
        EXPECT_TRUE(same(returned.minX, fitted.minX));
        EXPECT_TRUE(same(returned.minY, fitted.minY));
        EXPECT_TRUE(same(returned.maxX, fitted.maxX));
        EXPECT_TRUE(same(returned.maxY, fitted.maxY));

        double resolution = 1016, referenceResolution = 1016;
        int32_t divisor = 1, referenceDivisor = 1;
        reduceOversize(smoothed.head(), returned, resolution, divisor);
        reduceOversize(reference.head(), referenceResolution, referenceDivisor);
        EXPECT_EQ(divisor, referenceDivisor);
        EXPECT_EQ(resolution, referenceResolution);
        const auto layers = test::describe(smoothed.head());
        const auto referenceLayers = test::describe(reference.head());
        ASSERT_EQ(layers.size(), referenceLayers.size());
        for (std::size_t i = 0; i < layers.size(); ++i) {
            ASSERT_EQ(layers[i].paths.size(), referenceLayers[i].paths.size());
            for (std::size_t k = 0; k < layers[i].paths.size(); ++k) {
                const Corners& got = layers[i].paths[k];
                const Corners& expected = referenceLayers[i].paths[k];
                ASSERT_EQ(got.size(), expected.size());
                for (std::size_t j = 0; j < got.size(); ++j) {
                    EXPECT_TRUE(same(got[j].first, expected[j].first));
                    EXPECT_TRUE(same(got[j].second, expected[j].second));
                }
            }
        }
    }
    // The oversized case is reduced, so that the comparison above covers the scaling.
    LayerRing oversized = buildDrawing(cases[2].layers);
    double resolution = 1016;
    int32_t divisor = 1;
    reduceOversize(oversized.head(), smoothDrawing(oversized.head()), resolution, divisor);
    EXPECT_GT(divisor, 1);
}

} // namespace
} // namespace brenvox
