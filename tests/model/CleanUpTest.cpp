// Normalisation, pruning of single positions, joining, reversing, bounds and oversize reduction.
#include "model/CleanUp.h"
#include "model/RingOps.h"
#include "support/Drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace brenvox {
namespace {

using test::buildDrawing;
using test::Corner;
using test::Corners;
using test::describe;
using test::LayerSpec;

// The paths of a one-layer drawing by corners.
std::vector<Corners> pathsOf(const LayerRing& ring) {
    // at() throws when the drawing has no layer. Further layers are ignored.
    return describe(ring.head()).at(0).paths;
}

TEST(NormaliseDrawing, MovesToOriginAndTurnsYOver) {
    LayerRing ring = buildDrawing({{1, {{{100, 50}, {300, 250}}}}});
    // The mark is set by hand so that the check below can show that normalising resets it.
    ring.head()->paths->dot = 1;
    const DrawingSize size = normaliseDrawing(ring.head(), 0, 0);
    EXPECT_EQ(size.width, 200);
    EXPECT_EQ(size.height, 200);
    // x becomes x - 100, from the smallest x, and y becomes 250 - y, from the largest: {100, 50}
    // goes to {0, 200}.
    EXPECT_EQ(pathsOf(ring)[0], (Corners{{0, 200}, {200, 0}}));
    const Path& path = *ring.head()->paths;
    EXPECT_EQ(path.dot, 0);
    EXPECT_EQ(path.boxMin.x, 0);
    EXPECT_EQ(path.boxMin.y, 0);
    EXPECT_EQ(path.boxMax.x, 200);
    EXPECT_EQ(path.boxMax.y, 200);
}

TEST(NormaliseDrawing, SpansAllLayersAndAppliesOffsets) {
    LayerRing ring =
        buildDrawing({{1, {{{10, 10}, {20, 30}}}}, {2, {{{-10, 0}, {0, 5}, {5, 40}}}}});
    // The extent covers both layers, x from -10 to 20 and y from 0 to 40. The offsets move the
    // corners but do not count towards the size.
    const DrawingSize size = normaliseDrawing(ring.head(), 100, 1000);
    EXPECT_EQ(size.width, 30);
    EXPECT_EQ(size.height, 40);
    const auto layers = describe(ring.head());
    // {10, 10} becomes 10 + 10 + 100 = 120 and 40 - 10 + 1000 = 1030. Using the extent of its own
    // layer instead of the common one would shift the layers against each other.
    EXPECT_EQ(layers[0].paths[0], (Corners{{120, 1030}, {130, 1010}}));
    EXPECT_EQ(layers[1].paths[0], (Corners{{100, 1040}, {110, 1035}, {115, 1000}}));
    EXPECT_TRUE(test::boxesEnclosePoints(ring.head()));
    EXPECT_TRUE(checkLinks(ring.head()));
}

TEST(NormaliseDrawing, TwiceWithZeroOffsetsChangesNothing) {
    LayerRing ring = buildDrawing({{1, {{{3, 7}, {-20, 9}}, {{5, 5}}}}});
    normaliseDrawing(ring.head(), 0, 0);
    const auto once = describe(ring.head());
    // Turning y over twice restores the first result.
    normaliseDrawing(ring.head(), 0, 0);
    normaliseDrawing(ring.head(), 0, 0);
    // The dot at {5, 5} shows the turning: its y is 4 after the first run, 0 after the second and
    // 4 again after the third.
    EXPECT_EQ(describe(ring.head())[0].paths, once[0].paths);
}

TEST(DropIsolatedPositions, RemovesSinglePositionsButNeverALayersOnlyPath) {
    struct Case {
        std::string name;
        std::vector<Corners> before;
        std::vector<Corners> after;
    };
    const Corners line{{0, 0}, {5, 5}};
    // A path counts as a single position when its only stretch has equal ends, and it goes as long
    // as the layer has another path. Removal runs from the front, which is why the later of two
    // dots survives. A dot given as one corner reads back as two equal corners, the start and end
    // of its stretch.
    const std::vector<Case> cases = {
        {"first two dots of three paths", {{{1, 1}}, {{2, 2}}, line}, {line}},
        {"only path stays", {{{1, 1}}}, {{{1, 1}, {1, 1}}}},
        {"two dots keep the last", {{{1, 1}}, {{2, 2}}}, {{{2, 2}, {2, 2}}}},
        {"dot at the end", {line, {{3, 3}}}, {line}},
        {"zero first stretch of a longer path stays",
         {{{0, 0}, {0, 0}, {4, 4}}, line},
         {{{0, 0}, {0, 0}, {4, 4}}, line}},
        {"zero stretch differs in y", {{{1, 1}, {1, 2}}, line}, {{{1, 1}, {1, 2}}, line}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second layer begins with a dot, so its first path has to be replaced there as well,
        // whatever happened in the first layer.
        LayerRing ring = buildDrawing({{1, c.before}, {2, {{{7, 7}}, line}}});
        dropIsolatedPositions(ring.head());
        EXPECT_TRUE(checkLinks(ring.head()));
        const auto layers = describe(ring.head());
        EXPECT_EQ(layers[0].paths, c.after);
        EXPECT_EQ(layers[1].paths, (std::vector<Corners>{line}));
    }
}

TEST(ReversePath, ReversesStretchesAndKeepsBox) {
    LayerRing ring = buildDrawing({{1, {{{0, 0}, {10, 0}, {10, 5}, {-3, 8}}}}});
    Path& path = *ring.head()->paths;
    // These are copies, since reversePath works on the path in place and a reference would only
    // compare the box with itself.
    const PointRecord boxMin = path.boxMin;
    const PointRecord boxMax = path.boxMax;
    reversePath(path);
    EXPECT_TRUE(checkLinks(ring.head()));
    // Both the order of the stretches and the start and end of each one must be swapped; doing
    // only one of these would break the run of corners.
    EXPECT_EQ(pathsOf(ring)[0], (Corners{{-3, 8}, {10, 5}, {10, 0}, {0, 0}}));
    EXPECT_EQ(path.boxMin.x, boxMin.x);
    EXPECT_EQ(path.boxMin.y, boxMin.y);
    EXPECT_EQ(path.boxMax.x, boxMax.x);
    EXPECT_EQ(path.boxMax.y, boxMax.y);
    reversePath(path);
    EXPECT_EQ(pathsOf(ring)[0], (Corners{{0, 0}, {10, 0}, {10, 5}, {-3, 8}}));
}

// One layer's paths before joining and after it, with a tolerance of 0.01.
struct JoinCase {
    std::string name;
    std::vector<Corners> before;
    std::vector<Corners> after;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the case, so it must stay in the namespace of JoinCase.
void PrintTo(const JoinCase& c, std::ostream* os) {
    *os << c.name;
}

class JoinPathsTest : public testing::TestWithParam<JoinCase> {};

TEST_P(JoinPathsTest, JoinsNeighboursWhoseEndsMeet) {
    const JoinCase& c = GetParam();
    LayerRing ring = buildDrawing({{1, c.before}});
    joinPaths(ring.head(), 0.01);
    EXPECT_TRUE(checkLinks(ring.head()));
    EXPECT_TRUE(test::boxesEnclosePoints(ring.head()));
    // The comparison is exact, so it also fixes which of two nearly equal corners survives a join
    // and in which direction the joined path runs.
    EXPECT_EQ(pathsOf(ring), c.after);
    // Joining again finds nothing more to do.
    joinPaths(ring.head(), 0.01);
    EXPECT_EQ(pathsOf(ring), c.after);
}

// The tolerance applies to x and y separately: {10.009, -0.009} joins {10, 0} although it lies
// about 0.0127 away, whereas a difference of exactly 0.01 does not join. The joined corner keeps
// the end of the earlier stretch, here {10, 0}. When two starts meet, the second path is reversed
// and put in front. A nearly closed path has its start moved onto its end. The names become part
// of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, JoinPathsTest,
    testing::Values(
        JoinCase{"AThenB", {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}}, {{{0, 0}, {10, 0}, {10, 10}}}},
        JoinCase{"BThenA", {{{10, 0}, {10, 10}}, {{0, 0}, {10, 0}}}, {{{0, 0}, {10, 0}, {10, 10}}}},
        JoinCase{"StartsMeetReversesSecond",
                 {{{0, 0}, {10, 0}}, {{0, 0}, {0, 10}}},
                 {{{0, 10}, {0, 0}, {10, 0}}}},
        JoinCase{"EndsMeetReversesSecond",
                 {{{0, 0}, {10, 0}}, {{5, 5}, {10, 0}}},
                 {{{0, 0}, {10, 0}, {5, 5}}}},
        JoinCase{"WithinToleranceTakesTheEarlierEnd",
                 {{{0, 0}, {10, 0}}, {{10.009, -0.009}, {10, 10}}},
                 {{{0, 0}, {10, 0}, {10, 10}}}},
        JoinCase{"ToleranceIsExclusive",
                 {{{-10, 0}, {0, 0}}, {{0.01, 0}, {0, 10}}},
                 {{{-10, 0}, {0, 0}}, {{0.01, 0}, {0, 10}}}},
        JoinCase{"NearlyClosedIsClosedExactly",
                 {{{0, 0}, {10, 0}, {10, 10}, {0.005, 0.005}}},
                 {{{0.005, 0.005}, {10, 0}, {10, 10}, {0.005, 0.005}}}},
        JoinCase{"ChainOfThreeBecomesOneClosedPath",
                 {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 10}, {0, 0}}},
                 {{{0, 0}, {10, 0}, {10, 10}, {0, 0}}}},
        JoinCase{"OpenPathAfterClosedPathIsNotJoined",
                 {{{0, 0}, {5, 0}, {0, 0}}, {{0, 0}, {0, 7}}},
                 {{{0, 0}, {5, 0}, {0, 0}}, {{0, 0}, {0, 7}}}},
        JoinCase{"LastIsNotJoinedToFirst",
                 {{{0, 0}, {1, 1}}, {{5, 5}, {6, 6}}, {{7, 7}, {0, 0}}},
                 {{{0, 0}, {1, 1}}, {{5, 5}, {6, 6}}, {{7, 7}, {0, 0}}}},
        JoinCase{"NothingMatches",
                 {{{0, 0}, {1, 0}}, {{3, 3}, {4, 4}}},
                 {{{0, 0}, {1, 0}}, {{3, 3}, {4, 4}}}}),
    [](const testing::TestParamInfo<JoinCase>& info) { return info.param.name; });

TEST(JoinPaths, HeadMovesWhenTheHeadIsAppendedToItsSuccessor) {
    LayerRing ring = buildDrawing({{1, {{{10, 0}, {10, 10}}, {{0, 0}, {10, 0}}, {{50, 50}}}}});
    // The second path ends at {10, 0}, where the first one starts, so the first is appended to the
    // second. The pointer is taken beforehand to identify the object that must remain.
    Path* survivor = ring.head()->paths->next;
    joinPaths(ring.head(), 0.01);
    // The layer's head pointed to the path that was merged away, so it has to move to the
    // survivor.
    EXPECT_EQ(ring.head()->paths, survivor);
    EXPECT_EQ(ringSize(ring.head()->paths), 2u);
    const Path& joined = *ring.head()->paths;
    // The joined box must span both parts: the smallest x comes from the survivor and the largest
    // y from the path appended to it.
    EXPECT_EQ(joined.boxMin.x, 0);
    EXPECT_EQ(joined.boxMax.y, 10);
}

TEST(Bounds, FitAndDrawingBoundsAreExactExtents) {
    // Coordinates all below -20 and beyond ten digits: the extents must still be exact.
    LayerRing ring = buildDrawing(
        {{1, {{{-500, -400}, {-300, -100}}}}, {2, {{{-2e10, -30}, {-25, 3e10}}, {{-50, -60}}}}});
    Path& first = *ring.head()->paths;
    // Had drawingBounds relied on the stored box, its zeros would have given a maxX of 0 instead
    // of -25.
    first.boxMin.x = first.boxMax.x = first.boxMin.y = first.boxMax.y = 0; // stale box
    const Bounds bounds = drawingBounds(ring.head());
    EXPECT_EQ(bounds.minX, -2e10);
    EXPECT_EQ(bounds.minY, -400);
    EXPECT_EQ(bounds.maxX, -25);
    EXPECT_EQ(bounds.maxY, 3e10);
    // The call also refits the box of each path, so the stale values are replaced as a side
    // effect.
    EXPECT_EQ(first.boxMin.x, -500);
    EXPECT_EQ(first.boxMax.y, -100);
    EXPECT_TRUE(test::boxesEnclosePoints(ring.head()));
}

TEST(Bounds, NaNCoordinatesDoNotHideTheOthers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    LayerRing ring = buildDrawing({{1, {{{nan, 4}, {2, nan}, {-1, 9}}}}});
    const Bounds bounds = drawingBounds(ring.head());
    // The coordinates are judged one by one: {2, nan} still supplies the largest x, and {nan, 4}
    // the smallest y. The first x is NaN, so an extent that starts from it must give way to the
    // first real number.
    EXPECT_EQ(bounds.minX, -1);
    EXPECT_EQ(bounds.maxX, 2);
    EXPECT_EQ(bounds.minY, 4);
    EXPECT_EQ(bounds.maxY, 9);
}

// The extents are those of std::fmin and std::fmax over the corners in order, to the sign of a
// zero; NaN only where every value is NaN.
TEST(Bounds, AsTheLibraryMinimumAndMaximumToTheSignOfZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Corners> paths = {
        {{-0.0, 0.0}, {0.0, -0.0}},
        {{0.0, -0.0}, {-0.0, 0.0}, {0.0, 0.0}},
        {{nan, -0.0}, {0.0, nan}, {-0.0, 0.0}},
        {{nan, nan}, {nan, nan}},
        {{nan, 1}, {nan, -0.0}},
        {{3, 3}, {-0.0, 5}, {0.0, -0.0}, {-2, 0.0}},
    };
    // 0.0 == -0.0 holds, so the sign bit is compared as well. NaN equals nothing, itself included,
    // and needs its own branch.
    auto sameValue = [](double a, double b) {
        return std::isnan(a) ? std::isnan(b) : a == b && std::signbit(a) == std::signbit(b);
    };
    for (const Corners& corners : paths) {
        LayerRing ring = buildDrawing({{1, {corners}}});
        const Bounds bounds = drawingBounds(ring.head());
        // Both extents start from the first corner, and the loop visits that corner again without
        // effect. If it is NaN, fmin and fmax return the other operand as soon as a number turns
        // up.
        Bounds expected{corners[0].first, corners[0].second, corners[0].first, corners[0].second};
        for (const Corner& corner : corners) {
            // The standard does not fix which zero fmin returns for 0.0 and -0.0, so the expected
            // sign is computed with the library and not written down as a constant.
            expected.minX = std::fmin(expected.minX, corner.first);
            expected.maxX = std::fmax(expected.maxX, corner.first);
            expected.minY = std::fmin(expected.minY, corner.second);
            expected.maxY = std::fmax(expected.maxY, corner.second);
        }
        EXPECT_TRUE(sameValue(bounds.minX, expected.minX)) << bounds.minX;
        EXPECT_TRUE(sameValue(bounds.maxX, expected.maxX)) << bounds.maxX;
        EXPECT_TRUE(sameValue(bounds.minY, expected.minY)) << bounds.minY;
        EXPECT_TRUE(sameValue(bounds.maxY, expected.maxY)) << bounds.maxY;
    }
}

TEST(ReduceOversize, ReducesByTheIntegerDivisorAtTheLimit) {
    struct Case {
        double width;
        double height;
        int32_t divisor; // 1: unchanged
    };
    // Width times height decides, and the limit itself counts as oversize: 20000 x 10000 is
    // 200000000 and is reduced, while 20000 x 9999.99 is 199999800 and is not. A side of 0 makes
    // the product 0, however long the other side is.
    for (const Case& c :
         {Case{20000, 10000, 2}, Case{20000, 9999.99, 1}, Case{1e5, 1e5, 35}, Case{0, 1e12, 1}}) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        LayerRing ring = buildDrawing({{1, {{{0, 0}, {c.width, c.height}}}}});
        double resolution = 1016;
        int32_t scaleDivisor = 1;
        reduceOversize(ring.head(), resolution, scaleDivisor);
        EXPECT_EQ(scaleDivisor, c.divisor);
        // Resolution and coordinates shrink by the same divisor, so their ratio stays: 20000 at
        // 1016 becomes 10000 at 508. The comparison allows for rounding, because dividing by 35
        // and multiplying by its reciprocal can differ in the last bit.
        EXPECT_DOUBLE_EQ(resolution, 1016.0 / c.divisor);
        // The corners below are compared exactly, so they must be scaled by the reciprocal too and
        // not divided.
        const double factor = 1.0 / c.divisor;
        EXPECT_EQ(pathsOf(ring)[0], (Corners{{0, 0}, {c.width * factor, c.height * factor}}));
        EXPECT_TRUE(test::boxesEnclosePoints(ring.head()));
    }
}

TEST(ReduceOversize, OutOfRangeCoordinatesGiveTheLargestDivisorOrNothing) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr int32_t largest = std::numeric_limits<int32_t>::max();
    struct Case {
        std::string name;
        Corners corners;
        int32_t divisor; // 1: unchanged
    };
    // The product of the sides settles each case. 1e300 times 1e300 overflows to infinity, as does
    // infinity times 5, and both give the largest divisor. Infinity times 0 is NaN, like any
    // product with a NaN side, and then nothing changes.
    const std::vector<Case> cases = {
        {"area overflows", {{0, 0}, {1e300, 1e300}}, largest},
        {"infinite side", {{0, 0}, {inf, 5}}, largest},
        {"infinite times empty side", {{0, 0}, {inf, 0}}, 1},
        {"NaN only", {{nan, nan}, {nan, nan}}, 1},
        {"NaN height", {{0, nan}, {1e9, nan}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerRing ring = buildDrawing({{1, {c.corners}}});
        double resolution = 1016;
        int32_t scaleDivisor = 1;
        reduceOversize(ring.head(), resolution, scaleDivisor);
        EXPECT_EQ(scaleDivisor, c.divisor);
        // Unlike the test above this one compares exactly, so the expected value multiplies by the
        // reciprocal.
        EXPECT_EQ(resolution, c.divisor == 1 ? 1016 : 1016 * (1.0 / c.divisor));
        EXPECT_TRUE(checkLinks(ring.head()));
        EXPECT_TRUE(test::boxesEnclosePoints(ring.head()));
        const Corners after = pathsOf(ring)[0];
        // The unchanged cases are passed over, since several hold NaN, which would not compare
        // equal to itself. An infinite x remains infinite after scaling, so the comparison works
        // for it as well.
        if (c.divisor == largest) {
            EXPECT_EQ(after[1].first, c.corners[1].first * (1.0 / largest));
        }
    }
}

} // namespace
} // namespace brenvox
