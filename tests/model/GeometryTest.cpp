// Turning about a pivot, the scan-line fill against a point-in-polygon test, raster comparison.
#include "model/Geometry.h"
#include "model/RingOps.h"
#include "support/Drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace brenvox {
namespace {

using test::buildDrawing;
using test::Corners;
using test::describe;

// ---- turnAboutPivot ----

struct TurnCase {
    std::string name;
    IntPoint pivot, first, second;
    std::vector<IntPoint> points, expected;
};

class TurnAboutPivot : public testing::TestWithParam<TurnCase> {};

TEST_P(TurnAboutPivot, MovesIntegerPoints) {
    const TurnCase& c = GetParam();
    std::vector<IntPoint> points = c.points;
    turnAboutPivot(c.pivot, nullptr, c.first, c.second, points);
    ASSERT_EQ(points.size(), c.expected.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(points[i].x, c.expected[i].x);
        EXPECT_EQ(points[i].y, c.expected[i].y);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TurnAboutPivot,
    testing::Values(
        TurnCase{"QuarterTurn", {0, 0}, {10, 0}, {0, 10}, {{10, 0}, {0, 5}}, {{0, 10}, {-5, 0}}},
        TurnCase{"QuarterTurnAboutOffsetPivot",
                 {5, 5},
                 {15, 5},
                 {5, 15},
                 {{15, 5}, {5, 5}},
                 {{5, 15}, {5, 5}}},
        TurnCase{"BackQuarterTurn", {0, 0}, {0, 10}, {10, 0}, {{0, 10}}, {{10, 0}}},
        TurnCase{"DiagonalQuarterTurnIsExact", {0, 0}, {10, 10}, {-10, 10}, {{3, 4}}, {{-4, 3}}},
        // Opposite on the pivot's horizontal: a mirror about x = pivot.x and nothing else.
        TurnCase{"HorizontalOppositeMirrors",
                 {0, 0},
                 {10, 0},
                 {-10, 0},
                 {{3, 4}, {-7, -2}},
                 {{-3, 4}, {7, -2}}},
        TurnCase{"HorizontalOppositeMirrorsAboutPivot", {5, 1}, {9, 1}, {2, 1}, {{8, 3}}, {{2, 3}}},
        // Opposite on another line: the mirror, then the half turn between the directions.
        TurnCase{"VerticalOppositeFlipsVertically", {0, 0}, {0, 10}, {0, -4}, {{3, 4}}, {{3, -4}}},
        TurnCase{"SameDirectionKeepsEverything", {0, 0}, {10, 5}, {20, 10}, {{3, 4}}, {{3, 4}}},
        TurnCase{"FirstPointOnPivotKeepsEverything", {2, 2}, {2, 2}, {5, 9}, {{3, 4}}, {{3, 4}}},
        TurnCase{"SecondPointOnPivotKeepsEverything", {2, 2}, {5, 9}, {2, 2}, {{3, 4}}, {{3, 4}}},
        TurnCase{"MirrorSaturates",
                 {std::numeric_limits<int32_t>::max(), 0},
                 {std::numeric_limits<int32_t>::max(), 1},
                 {std::numeric_limits<int32_t>::max(), 1},
                 {{0, 0}},
                 {{0, 0}}},
        TurnCase{"MirrorOfExtremeSaturates",
                 {1000000000, 0},
                 {1000000010, 0},
                 {999999990, 0},
                 {{-2000000000, 0}},
                 {{std::numeric_limits<int32_t>::max(), 0}}}),
    [](const testing::TestParamInfo<TurnCase>& info) { return info.param.name; });

TEST(TurnAboutPivotPaths, TurnsStretchesAndRefitsBoxes) {
    LayerRing drawing = buildDrawing({{1, {{{0, 0}, {10, 0}, {10, 4}}}}, {2, {{{2, 2}}}}});
    turnAboutPivot({0, 0}, drawing.head(), {10, 0}, {0, 10}, {});
    const auto layers = describe(drawing.head());
    const Corners expected = {{0, 0}, {0, 10}, {-4, 10}};
    ASSERT_EQ(layers[0].paths[0].size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(layers[0].paths[0][i].first, expected[i].first, 1e-12);
        EXPECT_NEAR(layers[0].paths[0][i].second, expected[i].second, 1e-12);
    }
    const Path& path = *drawing.head()->paths;
    EXPECT_NEAR(path.boxMin.x, -4, 1e-12);
    EXPECT_NEAR(path.boxMax.x, 0, 1e-12);
    EXPECT_NEAR(path.boxMin.y, 0, 1e-12);
    EXPECT_NEAR(path.boxMax.y, 10, 1e-12);
    EXPECT_NEAR(layers[1].paths[0][0].first, -2, 1e-12);
    EXPECT_NEAR(layers[1].paths[0][0].second, 2, 1e-12);
    EXPECT_TRUE(checkLinks(drawing.head()));
}

TEST(TurnAboutPivotPaths, MirrorSwapsBoxSides) {
    LayerRing drawing = buildDrawing({{1, {{{1, 0}, {4, 3}}}}});
    turnAboutPivot({0, 0}, drawing.head(), {10, 0}, {-10, 0}, {});
    const Path& path = *drawing.head()->paths;
    EXPECT_EQ(path.points->start.x, -1);
    EXPECT_EQ(path.points->end.x, -4);
    EXPECT_EQ(path.boxMin.x, -4);
    EXPECT_EQ(path.boxMax.x, -1);
    EXPECT_EQ(path.boxMin.y, 0);
    EXPECT_EQ(path.boxMax.y, 3);
}

TEST(TurnAboutPivotPaths, RandomTurnsKeepDistancesAndTightBoxes) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(-500, 500);
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        Corners corners;
        for (int i = 0; i < 6; ++i)
            corners.emplace_back(coordinate(random), coordinate(random));
        LayerRing drawing = buildDrawing({{1, {corners}}});
        const IntPoint pivot{coordinate(random), coordinate(random)};
        const IntPoint first{coordinate(random), coordinate(random)};
        const IntPoint second{coordinate(random), coordinate(random)};
        turnAboutPivot(pivot, drawing.head(), first, second, {});
        ASSERT_TRUE(checkLinks(drawing.head()));
        ASSERT_TRUE(test::boxesEnclosePoints(drawing.head()));
        const Corners turned = describe(drawing.head())[0].paths[0];
        double minX = turned[0].first, maxX = minX;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const double before =
                std::hypot(corners[i].first - pivot.x, corners[i].second - pivot.y);
            const double after = std::hypot(turned[i].first - pivot.x, turned[i].second - pivot.y);
            EXPECT_NEAR(before, after, 1e-9);
            minX = std::min(minX, turned[i].first);
            maxX = std::max(maxX, turned[i].first);
        }
        const Path& path = *drawing.head()->paths;
        EXPECT_EQ(path.boxMin.x, minX);
        EXPECT_EQ(path.boxMax.x, maxX);
    }
}

// ---- fillClosedPaths ----

// An 8-bit raster set to 255, with guard bytes on both sides to catch writes outside it.
struct GuardedRaster {
    static constexpr std::size_t guard = 64;
    RasterFormat format;
    std::vector<uint8_t> bytes;

    GuardedRaster(int32_t width, int32_t height, int32_t bitsPerPixel = 8)
        : format{width, height, bitsPerPixel}
        , bytes(std::size_t(format.rowLength() * height) + 2 * guard, 255) {}
    std::span<uint8_t> pixels() {
        return std::span(bytes).subspan(guard, bytes.size() - 2 * guard);
    }
    // The pixel of column c in the row whose centre lies at drawing y = height - 1 - r + oy.
    uint8_t at(int c, int storedRow) const {
        return bytes[guard + std::size_t(storedRow * format.rowLength() + c)];
    }
    bool guardsIntact() const {
        for (std::size_t i = 0; i < guard; ++i) {
            if (bytes[i] != 255 || bytes[bytes.size() - 1 - i] != 255)
                return false;
        }
        return true;
    }
};

TEST(FillClosedPaths, SquareFillsItsColumnsInTheRowsItCovers) {
    LayerRing drawing = buildDrawing({{1, {{{2, 2}, {5, 2}, {5, 5}, {2, 5}, {2, 2}}}}});
    GuardedRaster raster(8, 8);
    fillClosedPaths(0, 0, *drawing.head(), raster.format, raster.pixels());
    int blackRows = 0;
    for (int row = 0; row < 8; ++row) {
        const double y = 7 - row; // the row's centre
        const bool covered = y >= 2 && y < 5;
        blackRows += covered;
        for (int column = 0; column < 8; ++column) {
            SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
            const bool inside = covered && column >= 2 && column <= 5;
            EXPECT_EQ(raster.at(column, row), inside ? 0 : 255);
        }
    }
    EXPECT_EQ(blackRows, 3);
    EXPECT_TRUE(raster.guardsIntact());
}

TEST(FillClosedPaths, PassesOverOpenAndShortPaths) {
    LayerRing drawing = buildDrawing(
        {{1, {{{2, 2}, {5, 2}, {5, 5}, {2, 5}, {2, 2.000001}}, {{1, 1}, {6, 6}}, {{3, 3}}}}});
    GuardedRaster raster(8, 8);
    fillClosedPaths(0, 0, *drawing.head(), raster.format, raster.pixels());
    for (std::size_t i = 0; i < raster.bytes.size(); ++i)
        ASSERT_EQ(raster.bytes[i], 255) << i;
}

// The independent reference: even-odd crossings of a ray from the pixel centre to the right.
bool insideEvenOdd(const std::vector<Corners>& polygons, double x, double y) {
    bool inside = false;
    for (const Corners& polygon : polygons) {
        for (std::size_t i = 0; i + 1 < polygon.size(); ++i) {
            const auto [xa, ya] = polygon[i];
            const auto [xb, yb] = polygon[i + 1];
            if ((ya > y) != (yb > y)) {
                const double crossing = xa + (y - ya) * (xb - xa) / (yb - ya);
                if (crossing > x)
                    inside = !inside;
            }
        }
    }
    return inside;
}

double distanceToSegment(double x, double y, std::pair<double, double> a,
                         std::pair<double, double> b) {
    const double dx = b.first - a.first;
    const double dy = b.second - a.second;
    const double lengthSquared = dx * dx + dy * dy;
    double t = lengthSquared == 0 ? 0 : ((x - a.first) * dx + (y - a.second) * dy) / lengthSquared;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(x - (a.first + t * dx), y - (a.second + t * dy));
}

double distanceToOutline(const std::vector<Corners>& polygons, double x, double y) {
    double best = std::numeric_limits<double>::infinity();
    for (const Corners& polygon : polygons) {
        for (std::size_t i = 0; i + 1 < polygon.size(); ++i)
            best = std::min(best, distanceToSegment(x, y, polygon[i], polygon[i + 1]));
    }
    return best;
}

// Fills the polygons and compares every pixel with the reference; pixels whose centre lies
// within half a pixel of the outline may go either way. Returns the pixels compared strictly.
int compareWithReference(const std::vector<Corners>& polygons, double originX, double originY,
                         int width, int height) {
    test::LayerSpec layer{1, polygons};
    LayerRing drawing = buildDrawing({layer});
    GuardedRaster raster(width, height);
    fillClosedPaths(originX, originY, *drawing.head(), raster.format, raster.pixels());
    EXPECT_TRUE(raster.guardsIntact());
    int strict = 0;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const double x = originX + column;
            const double y = originY + height - 1 - row;
            if (distanceToOutline(polygons, x, y) <= 0.5 + 1e-9)
                continue;
            ++strict;
            const bool inside = insideEvenOdd(polygons, x, y);
            EXPECT_EQ(raster.at(column, row), inside ? 0 : 255)
                << "column " << column << " row " << row << " at (" << x << ", " << y << ")";
            if (testing::Test::HasFailure())
                return strict;
        }
    }
    return strict;
}

Corners closed(Corners corners) {
    corners.push_back(corners.front());
    return corners;
}

TEST(FillClosedPaths, MatchesEvenOddOnRandomPolygons) {
    std::mt19937 random(20261221);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // Integer corners put vertices exactly on row centres; halves put them between rows.
        const bool onCentres = round % 2 == 0;
        std::uniform_int_distribution<int> coordinate(-8, 48);
        std::uniform_int_distribution<int> cornerCount(3, 12);
        std::vector<Corners> polygons;
        const int count = 1 + round % 3;
        for (int p = 0; p < count; ++p) {
            Corners corners;
            const int n = cornerCount(random);
            for (int i = 0; i < n; ++i) {
                const double x = coordinate(random) + (onCentres ? 0.0 : 0.5 * (i % 2));
                const double y = coordinate(random) + (onCentres ? 0.0 : 0.5);
                corners.emplace_back(x, y);
            }
            polygons.push_back(closed(corners));
        }
        const double originX = round % 5 == 0 ? 0.25 : 0;
        compareWithReference(polygons, originX, 0, 40, 40);
        if (HasFailure())
            return;
    }
}

TEST(FillClosedPaths, MatchesEvenOddOnTouchingOutlines) {
    const std::vector<std::vector<Corners>> cases = {
        // two squares of one outline touching at a corner that lies on a row centre
        {closed({{2, 2}, {10, 2}, {10, 10}, {18, 10}, {18, 18}, {10, 18}, {10, 10}, {2, 10}})},
        // a bow tie crossing itself at a row centre
        {closed({{2, 2}, {18, 18}, {18, 2}, {2, 18}})},
        // a spike whose tip and turning points lie on row centres
        {closed({{2, 2}, {10, 16}, {18, 2}, {10, 8}})},
        // a horizontal edge in the middle and one at each end
        {closed({{2, 5}, {8, 5}, {8, 12}, {12, 12}, {12, 5}, {18, 5}, {18, 15}, {2, 15}})},
        // a hole by even-odd: an outline inside another one
        {closed({{1, 1}, {19, 1}, {19, 19}, {1, 19}}),
         closed({{5, 5}, {15, 5}, {15, 15}, {5, 15}})},
        // a triangle touching another one with its tip
        {closed({{2, 2}, {18, 2}, {10, 10}}), closed({{10, 10}, {18, 18}, {2, 18}})},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GT(compareWithReference(cases[i], 0, 0, 20, 20), 100);
    }
}

TEST(FillClosedPaths, ClipsToTheRasterAndItsBuffer) {
    // A square far larger than the raster in every direction fills it all.
    LayerRing drawing = buildDrawing(
        {{1,
          {closed({{-1e300, -1e300}, {1e300, -1e300}, {1e300, 1e300}, {-1e300, 1e300}}),
           closed({{-50, -50}, {60, -50}, {60, 70}, {-50, 70}})}}});
    GuardedRaster raster(10, 6);
    LayerRing single = buildDrawing({{1, {closed({{-50, -50}, {60, -50}, {60, 70}, {-50, 70}})}}});
    fillClosedPaths(0, 0, *single.head(), raster.format, raster.pixels());
    EXPECT_TRUE(raster.guardsIntact());
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 10; ++column)
            EXPECT_EQ(raster.at(column, row), 0);
        EXPECT_EQ(raster.at(10, row), 255) << "the row padding stays";
    }
    // The two squares cancel by even-odd wherever both cover the raster; huge values saturate.
    GuardedRaster both(10, 6);
    fillClosedPaths(0, 0, *drawing.head(), both.format, both.pixels());
    EXPECT_TRUE(both.guardsIntact());

    // A buffer shorter than the raster's rows is written only as far as it reaches.
    std::vector<uint8_t> shortBuffer(12 * 3 + 5, 255);
    fillClosedPaths(0, 0, *single.head(), {10, 6, 8}, std::span(shortBuffer).first(12 * 3));
    for (std::size_t i = 12 * 3; i < shortBuffer.size(); ++i)
        EXPECT_EQ(shortBuffer[i], 255);
    EXPECT_EQ(shortBuffer[0], 0);
}

TEST(FillClosedPaths, ClearsBitsOfOneBitRasters) {
    LayerRing drawing = buildDrawing({{1, {closed({{3, 0}, {12, 0}, {12, 1}, {3, 1}})}}});
    GuardedRaster raster(16, 2, 1);
    fillClosedPaths(0, 0, *drawing.head(), raster.format, raster.pixels());
    // Row 1 has its centre at y = 0: columns 3 to 12 cleared, most significant bit first.
    EXPECT_EQ(raster.at(0, 1), 0b11100000);
    EXPECT_EQ(raster.at(1, 1), 0b00000111);
    EXPECT_EQ(raster.at(0, 0), 0xFF);
    EXPECT_EQ(raster.at(1, 0), 0xFF);
}

// ---- markEqualPixels ----

TEST(MarkEqualPixels, MarksTheCoveredBytesOnly) {
    // A 6 x 4 large raster (row length 8) and a 3 x 2 small one (row length 4), placed with its
    // top-left pixel at column 2, row 1 counted from the top.
    const RasterFormat large{6, 4, 8};
    const RasterFormat small{3, 2, 8};
    std::vector<uint8_t> largePixels(32);
    for (std::size_t i = 0; i < largePixels.size(); ++i)
        largePixels[i] = uint8_t(i);
    const std::vector<uint8_t> original = largePixels;
    // Stored rows bottom first: small row 0 is its lower row, covering large top-down row 2,
    // which is large stored row 1.
    std::vector<uint8_t> smallPixels = {10, 99, 12, 77, /* row 1 */ 99, 19, 20, 77};
    markEqualPixels(large, largePixels, small, smallPixels, {2, 1});
    std::vector<uint8_t> expected = original;
    expected[8 + 2] = 255; // 10 equals
    expected[8 + 3] = 0;   // 11 differs from 99
    expected[8 + 4] = 255; // 12
    expected[16 + 2] = 0;  // 18 differs from 99
    expected[16 + 3] = 255;
    expected[16 + 4] = 255;
    EXPECT_EQ(largePixels, expected);
}

TEST(MarkEqualPixels, ClipsWhatLiesOutside) {
    const RasterFormat large{4, 2, 8};
    const RasterFormat small{3, 3, 8};
    std::vector<uint8_t> largePixels(8, 5);
    const std::vector<uint8_t> smallPixels(12, 5);
    markEqualPixels(large, largePixels, small, smallPixels, {2, -1});
    // Small top-down rows 1 and 2 cover large rows 0 and 1; columns 2 and 3 only.
    EXPECT_EQ(largePixels, (std::vector<uint8_t>{5, 5, 255, 255, 5, 5, 255, 255}));
    markEqualPixels(large, largePixels, small, smallPixels, {-10, 50});
    markEqualPixels(large, largePixels, {3, 3, 24}, smallPixels, {0, 0});
    EXPECT_EQ(largePixels, (std::vector<uint8_t>{5, 5, 255, 255, 5, 5, 255, 255}));
}

TEST(Interpolate, IsTheLineThroughBothPointsAndTheSecondValueWhenTheyMeet) {
    EXPECT_DOUBLE_EQ(interpolate(5, 0, 10, 10, 20), 15);
    EXPECT_DOUBLE_EQ(interpolate(-5, 0, 10, 10, 20), 5);
    EXPECT_DOUBLE_EQ(interpolate(3, 4, 1, 4, 9), 9);
    EXPECT_TRUE(samePoint(0.0, 1.5, -0.0, 1.5));
    EXPECT_FALSE(samePoint(0, 1.5, 0, std::nextafter(1.5, 2.0)));
}

} // namespace
} // namespace brenvox
