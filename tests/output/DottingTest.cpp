// Dotting: paths below the range in both directions become dots at their box centre.
#include "output/Dotting.h"

#include "support/Drawing.h"

#include "model/RingOps.h"

#include <gtest/gtest.h>

namespace brenvox {
namespace {

using test::Corners;

struct DotCase {
    const char* name;
    Corners corners;
    int64_t range;
    bool dotted;
    double x, y; // the dot, when dotted
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// message instead of the struct's raw bytes.
void PrintTo(const DotCase& c, std::ostream* os) {
    *os << c.name;
}

class ApplyDots : public testing::TestWithParam<DotCase> {};

TEST_P(ApplyDots, ShrinksSmallPathsToTheirCentre) {
    const DotCase& c = GetParam();
    LayerRing ring = test::buildDrawing({{1, {c.corners}}});
    // The reference is held across applyDots, so the Path has to be changed in place; its points
    // are read anew afterwards.
    Path& path = *ring.head()->paths;
    path.closed = 1;
    // A non-zero attribute, like the closed flag set above, lets the checks for 0 further down
    // show that the dot was really reset.
    path.points->startAttribute = 7;
    applyDots(*ring.head(), c.range);
    EXPECT_TRUE(checkLinks(ring.head()));
    if (!c.dotted) {
        EXPECT_EQ(test::cornersOf(path), c.corners);
        EXPECT_EQ(path.dot, 0);
        EXPECT_EQ(path.closed, 1);
        return;
    }
    ASSERT_EQ(ringSize(path.points), 1u);
    const PathPoint& dot = *path.points;
    EXPECT_EQ(dot.start.x, c.x);
    EXPECT_EQ(dot.start.y, c.y);
    EXPECT_EQ(dot.end.x, c.x);
    EXPECT_EQ(dot.end.y, c.y);
    EXPECT_EQ(dot.startAttribute, 0);
    EXPECT_EQ(path.boxMin.x, c.x);
    EXPECT_EQ(path.boxMax.x, c.x);
    EXPECT_EQ(path.boxMin.y, c.y);
    EXPECT_EQ(path.boxMax.y, c.y);
    EXPECT_EQ(path.dot, 1);
    EXPECT_EQ(path.closed, 0);
}

// The extents are 3 and 2, whose integer halves are both 1, so the dot falls at (10 + 1, 20 + 1) =
// (11, 21).
const Corners box3x2 = {{10, 20}, {13, 20}, {13, 22}, {10, 22}, {10, 20}};

// Both extents must lie strictly below the range: 3 x 2 shrinks at range 4 but not at 3, and 4 x 1
// stays at range 4 because of its width. A single point has extents of 0, below even a range of 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyDots,
    testing::Values(DotCase{"Box3x2Range4", box3x2, 4, true, 11, 21},
                    DotCase{"Box4x1Range4", {{0, 0}, {4, 0}, {4, 1}, {0, 0}}, 4, false, 0, 0},
                    DotCase{"Box3x2Range3", box3x2, 3, false, 0, 0},
                    DotCase{"RangeZero", box3x2, 0, false, 0, 0},
                    // Extents 3.4 and 1.25 truncate to 3 and 1; their integer halves are 1 and 0.
                    DotCase{"FractionalBox", {{10.5, 20.25}, {13.9, 21.5}}, 4, true, 11.5, 20.25},
                    DotCase{"ADot", {{5, 5}}, 1, true, 5, 5}),
    [](const testing::TestParamInfo<DotCase>& info) { return std::string(info.param.name); });

TEST(ApplyDots, TreatsEveryPathOfTheLayer) {
    LayerRing ring = test::buildDrawing({{1, {box3x2, {{0, 0}, {100, 0}}, box3x2}}});
    applyDots(*ring.head(), 4);
    std::vector<int> dots;
    for (const Path& path : ringOf(ring.head()->paths))
        dots.push_back(path.dot);
    EXPECT_EQ(dots, (std::vector<int>{1, 0, 1}));
    EXPECT_TRUE(test::boxesEnclosePoints(ring.head()));
}

} // namespace
} // namespace brenvox
