// Compensation of closed paths through the library's polygon offset.
#include "output/Compensation.h"

#include "output/StopRequest.h"

#include "support/Drawing.h"

#include "model/RingOps.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brenvox {
namespace {

using test::Corners;

// Twice the signed area of the corners of a closed path.
double doubleArea(const Path& path) {
    // Sums the cross products of start and end, which gives twice the area only if the path is
    // closed. square10 yields 0 + 100 + 100 + 0 = 200. The sign follows the direction of travel,
    // so callers take the absolute value.
    double sum = 0;
    for (const PathPoint& s : ringOf(path.points))
        sum += s.start.x * s.end.y - s.end.x * s.start.y;
    return sum;
}

// The first stretch's prev is the last one in the ring, so this compares the two ends of the path.
// The comparison is exact on purpose: a rounding gap would make the path count as open in a later
// compensation. The path must have at least one stretch.
bool closedExactly(const Path& path) {
    return path.points->start.x == path.points->prev->end.x &&
           path.points->start.y == path.points->prev->end.y;
}

// The first corner is repeated at the end to close the path: five corners make four stretches.
const Corners square10 = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
const Corners triangle = {{0, 0}, {30, 0}, {15, 20}, {0, 0}};

TEST(CompensateLayer, OffsetsASquareByThousandthsOfAUnit) {
    LayerRing ring = test::buildDrawing({{1, {square10}}});
    ASSERT_TRUE(compensateLayer(ring.head(), 1000.0)); // one unit outwards
    const Path& path = *ring.head()->paths;
    EXPECT_TRUE(checkLinks(ring.head()));
    EXPECT_TRUE(closedExactly(path));
    EXPECT_EQ(ringSize(path.points), 4u);
    EXPECT_NEAR(path.boxMin.x, -1, 1e-6);
    EXPECT_NEAR(path.boxMin.y, -1, 1e-6);
    EXPECT_NEAR(path.boxMax.x, 11, 1e-6);
    EXPECT_NEAR(path.boxMax.y, 11, 1e-6);
    // One unit on each side turns the side of 10 into 12, and 12 * 12 = 144.
    EXPECT_NEAR(std::fabs(doubleArea(path)), 2 * 144.0, 1e-4);
    EXPECT_TRUE(test::boxesEnclosePoints(ring.head()));

    // Works on the path the first call has already grown, so the side goes from 12 to 12 - 4 = 8
    // and the area to 64, not to the 36 that the original square would give.
    ASSERT_TRUE(compensateLayer(ring.head(), -2000.0)); // two units inwards
    EXPECT_NEAR(std::fabs(doubleArea(*ring.head()->paths)), 2 * 64.0, 1e-4);
}

TEST(CompensateLayer, GrowsAClosedTriangleAndKeepsEveryCorner) {
    // The triangle's corners at the base are sharp enough to be squared off by the library:
    // every corner it returns is kept, more than the path had stretches.
    const Corners sharp = {{0, 0}, {100, 0}, {50, 5}, {0, 0}};
    LayerRing ring = test::buildDrawing({{1, {triangle, sharp}}});
    // Measured beforehand because compensateLayer rewrites the path in place.
    const double before = std::fabs(doubleArea(*ring.head()->paths));
    ASSERT_TRUE(compensateLayer(ring.head(), 500.0));
    EXPECT_TRUE(checkLinks(ring.head()));
    const Path& grown = *ring.head()->paths;
    EXPECT_TRUE(closedExactly(grown));
    EXPECT_GT(std::fabs(doubleArea(grown)), before);
    EXPECT_TRUE(test::boxesEnclosePoints(ring.head()));
    // The base angles are about 5.7 degrees. Extended to a point, such a corner would lie roughly
    // 10 units from the original one at a distance of 0.5, far beyond the limit of 4 * 0.5 = 2
    // checked below.
    const Path& squared = *ring.head()->paths->next;
    EXPECT_TRUE(closedExactly(squared));
    EXPECT_GT(ringSize(squared.points), 3u);
    // The squared-off corners reach no further than four times the distance.
    EXPECT_GE(squared.boxMin.x, -2.0 - 1e-9);
    EXPECT_LE(squared.boxMax.x, 102.0 + 1e-9);
}

TEST(CompensateLayer, LeavesOpenAndDegeneratePathsAlone) {
    const Corners open = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Corners twoStretches = {{0, 0}, {10, 0}, {0, 0}};
    // Misses its start by a thousandth of a unit, which is enough to count as open. The path
    // before it is closed but encloses no area.
    const Corners nearlyClosed = {{0, 0}, {10, 0}, {10, 10}, {0, 0.001}};
    LayerRing ring = test::buildDrawing({{1, {open, twoStretches, nearlyClosed}}});
    ASSERT_TRUE(compensateLayer(ring.head(), 1000.0));
    EXPECT_EQ(test::describe(ring.head()),
              (std::vector<test::LayerSpec>{{1, {open, twoStretches, nearlyClosed}}}));
    LayerRing unchanged = test::buildDrawing({{1, {square10}}});
    // A distance of zero still reports success and leaves the corners exactly as they were.
    ASSERT_TRUE(compensateLayer(unchanged.head(), 0.0));
    EXPECT_EQ(test::describe(unchanged.head()), (std::vector<test::LayerSpec>{{1, {square10}}}));
}

TEST(CompensateLayer, RepeatedCornersAreCollectedOnce) {
    // A square whose second corner repeats: the offset sees four corners, not five.
    const Corners repeated = {{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    LayerRing ring = test::buildDrawing({{1, {repeated}}});
    ASSERT_TRUE(compensateLayer(ring.head(), 1000.0));
    // The path went in with five stretches, one of them without length, so the ring also has to
    // lose a stretch.
    EXPECT_EQ(ringSize(ring.head()->paths->points), 4u);
    EXPECT_NEAR(ring.head()->paths->boxMax.x, 11, 1e-6);
}

TEST(CompensateLayer, KeepsTheAttributesOfReusedStretches) {
    LayerRing ring = test::buildDrawing({{1, {square10}}});
    // The square has as many corners after the offset as before, so the existing stretches can
    // take the new coordinates. Marks on two different stretches show that each stays in its place
    // in the ring.
    ring.head()->paths->points->state = 3;
    ring.head()->paths->points->next->endAttribute = 9;
    ASSERT_TRUE(compensateLayer(ring.head(), 1000.0));
    EXPECT_EQ(ring.head()->paths->points->state, 3);
    EXPECT_EQ(ring.head()->paths->points->next->endAttribute, 9);
}

TEST(CompensateLayer, APathThatShrinksToNothingGoes) {
    LayerRing ring = test::buildDrawing({{1, {square10, square10}}, {2, {square10}}});
    // The large triangle has an inscribed circle of radius about 29 and survives six units
    // inwards; the squares, with a radius of 5, do not.
    ringAppend(ring.head()->paths, test::buildPath({{0, 0}, {100, 0}, {100, 100}, {0, 0}}));
    ASSERT_TRUE(compensateLayer(ring.head(), -6000.0));
    EXPECT_TRUE(checkLinks(ring.head()));
    EXPECT_EQ(ringSize(ring.head()->paths), 1u); // only the large triangle is left
    // Only the path is removed; the emptied layer stays in the ring.
    EXPECT_EQ(ring.head()->next->paths, nullptr);
}

TEST(CompensateLayer, StopsBetweenPaths) {
    // Asks for the stop at the second poll. The expected result relies on one poll ahead of each
    // path, so an additional poll would move the point where work ends.
    class StopAtSecond : public StopRequest {
        int m_polls = 0;
        void polled() override {
            if (++m_polls == 2)
                requestStop();
        }
    } stop;
    LayerRing ring = test::buildDrawing({{1, {square10, square10}}});
    // A stop is reported as false and nothing is rolled back: the first path stays grown and the
    // second keeps its old box.
    EXPECT_FALSE(compensateLayer(ring.head(), 1000.0, &stop));
    EXPECT_NEAR(ring.head()->paths->boxMax.x, 11, 1e-6);
    EXPECT_EQ(ring.head()->paths->next->boxMax.x, 10);
    EXPECT_TRUE(checkLinks(ring.head()));
}

} // namespace
} // namespace brenvox
