// Halftone dots, inversion, the slope ramp with its ridge raising, and growing and shrinking.
#include "output/RasterPreparation.h"

#include "RasterText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace brenvox {
namespace {

using test::rasterFromRows;
using test::rasterFromValues;
using test::rowsOf;
using test::valueAt;
using test::valuesOf;
using Rows = std::vector<std::string>;

Rows blankRows(int width, int height) {
    return Rows(std::size_t(height), std::string(std::size_t(width), '.'));
}

// ---- halftone ----

struct HalftoneCase {
    std::string name;
    int64_t dotSize, halfSpacing;
    int32_t shape;
    int width, height;
    Rows expected; // from the top; '#' where a dot cleared an interior pixel
};

void PrintTo(const HalftoneCase& c, std::ostream* os) {
    *os << c.name;
}

class Halftone : public testing::TestWithParam<HalftoneCase> {};

TEST_P(Halftone, ClearsTheDotsOfTheTiledCell) {
    const HalftoneCase& c = GetParam();
    Raster raster = rasterFromRows(blankRows(c.width, c.height));
    applyHalftone(raster, c.dotSize, c.halfSpacing, c.shape);
    EXPECT_EQ(rowsOf(raster), c.expected);
}

// Cell rows count stored rows (the bottom row is row 0); row 0 and rows 1 to n take the columns
// shifted by n / 2, rows n + 1 to 2n the plain ones, and so on.
INSTANTIATE_TEST_SUITE_P(
    Cases, Halftone,
    testing::Values(
        // n = 4, dot in rows and columns 1 and 2 of the cell.
        HalftoneCase{"Square",
                     2,
                     1,
                     1,
                     8,
                     6,
                     {".##..##.", "........", "........", "#..##..#", "#..##..#", "........"}},
        // n = 5, radius 2.5 about (2, 2): rows 0 and 4 of the cell hold columns 1 to 3.
        HalftoneCase{"Circle", 5, 0, 0, 5, 5, {"##..#", "#####", "#####", "#####", "##..#"}},
        // n = 5, inner square 1..3: apex at column 2 of cell row 1, base over row 3.
        HalftoneCase{"Triangle", 3, 1, 2, 5, 5, {".....", "##..#", "#....", "#....", "....."}},
        HalftoneCase{"DotSizeZero", 0, 3, 1, 4, 2, {"....", "...."}},
        HalftoneCase{"CellOfTwo", 2, 0, 1, 4, 2, {"....", "...."}},
        HalftoneCase{"NegativeSpacing", 4, -1, 1, 4, 2, {"....", "...."}},
        HalftoneCase{"UnknownShape", 2, 1, 3, 4, 2, {"....", "...."}}),
    [](const auto& info) { return info.param.name; });

TEST(HalftoneTest, OnlyInteriorPixelsChange) {
    // Pixels that are not 0 (outside, or grey) stay as they are under the dots.
    Raster raster = rasterFromRows({"oooo", "####", "oooo", "####"});
    const Rows before = rowsOf(raster);
    applyHalftone(raster, 2, 1, 1);
    EXPECT_EQ(rowsOf(raster), before);
}

TEST(HalftoneTest, SizesInMillimetresRoundToPlotUnits) {
    EXPECT_EQ(halftoneDotSizePx(0.8), 32);
    EXPECT_EQ(halftoneHalfSpacingPx(0.3), 6);
    EXPECT_EQ(halftoneDotSizePx(0.0124), 0); // below 0.0125 mm: no halftone
    EXPECT_EQ(halftoneDotSizePx(0.0125), 1);
    EXPECT_EQ(halftoneDotSizePx(std::nan("")), 0);
    EXPECT_EQ(halftoneDotSizePx(1e300), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(halftoneHalfSpacingPx(-1e300), std::numeric_limits<int64_t>::min());
}

TEST(HalftoneTest, HugeCellsDoNotOverflow) {
    for (int32_t shape = 0; shape <= 2; ++shape) {
        SCOPED_TRACE(shape);
        Raster raster = rasterFromRows(blankRows(3, 3));
        applyHalftone(raster, halftoneDotSizePx(1e300), halftoneHalfSpacingPx(1e300), shape);
        applyHalftone(raster, std::numeric_limits<int64_t>::max(),
                      std::numeric_limits<int64_t>::min(), shape);
        // Only 0 and 255 can result.
        for (const std::string& row : rowsOf(raster))
            EXPECT_EQ(row.find('+'), std::string::npos);
    }
}

// ---- inversion ----

TEST(InvertRaster, MapsEveryValueAndIsItsOwnInverse) {
    Raster raster = rasterFromValues({{0, 1, 128, 255, 77}});
    invertRaster(raster);
    EXPECT_EQ(valuesOf(raster), (std::vector<std::vector<int>>{{255, 254, 127, 0, 178}}));
    invertRaster(raster);
    EXPECT_EQ(valuesOf(raster), (std::vector<std::vector<int>>{{0, 1, 128, 255, 77}}));
}

// ---- slope ramp ----

// A block of 255 inside a frame of zeros, `margin` pixels of zeros on every side.
Raster framedBlock(int block, int margin) {
    const int size = block + 2 * margin;
    std::vector<std::vector<int>> rows(std::size_t(size), std::vector<int>(std::size_t(size), 0));
    for (int y = margin; y < margin + block; ++y)
        for (int x = margin; x < margin + block; ++x)
            rows[y][x] = 255;
    return rasterFromValues(rows);
}

TEST(RampEdges, WidthsOutsideOneTo254ChangeNothing) {
    for (int64_t width : {int64_t(0), int64_t(-3), int64_t(255), int64_t(1) << 40}) {
        SCOPED_TRACE(width);
        Raster raster = framedBlock(7, 1);
        const auto before = valuesOf(raster);
        rampEdges(raster, width);
        EXPECT_EQ(valuesOf(raster), before);
    }
}

TEST(RampEdges, LevelsRiseWithTheDistanceFromTheEdge) {
    for (int width : {1, 2, 3, 5, 10}) {
        SCOPED_TRACE(width);
        Raster raster = framedBlock(31, 2);
        rampEdges(raster, width);
        const int a = 255 / width;
        for (int y = 0; y < 35; ++y) {
            for (int x = 0; x < 35; ++x) {
                // Distance in rings: the 8-neighbourhood distance to the nearest zero pixel.
                const int ring = std::max(0, std::min({x - 1, y - 1, 33 - x, 33 - y}));
                const int expected = ring == 0 ? 0 : ring < width ? a * ring : 255;
                ASSERT_EQ(valueAt(raster, x, y), expected) << x << "," << y;
            }
        }
    }
}

TEST(RampEdges, WidthThreeGivesThirds) {
    Raster raster = rasterFromRows({"........", ".######.", ".######.", ".######.", ".######.",
                                    ".######.", ".######.", "........"});
    rampEdges(raster, 3);
    const std::vector<int> middleColumn = {0, 85, 170, 255, 255, 170, 85, 0};
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(valueAt(raster, 3, y), middleColumn[y]);
}

TEST(RampEdges, TheRasterBorderSeedsNoRing) {
    Raster raster = rasterFromRows({".####"});
    rampEdges(raster, 3);
    EXPECT_EQ(valuesOf(raster), (std::vector<std::vector<int>>{{0, 85, 170, 255, 255}}));
}

TEST(RampEdges, RidgeOfAThinStrokeIsRaised) {
    // One pixel wide: ring 1 everywhere (85), a ridge raised by a third of what is left: 141.
    Raster thin = rasterFromRows({".....", ".###.", "....."});
    rampEdges(thin, 3);
    EXPECT_EQ(valuesOf(thin)[1], (std::vector<int>{0, 141, 141, 141, 0}));

    // Five pixels wide with width 6 (a = 42): rings 42, 84, 126 never reach 150; the ridge
    // 126 becomes 169 and the slope below it falls by 169 / 3 = 56 per level.
    Rows band(7, std::string(21, '#'));
    band.front() = band.back() = std::string(21, '.');
    for (std::string& row : band)
        row.front() = row.back() = '.';
    Raster wide = rasterFromRows(band);
    rampEdges(wide, 6);
    for (int x = 8; x <= 12; ++x) {
        SCOPED_TRACE(x);
        std::vector<int> column;
        for (int y = 0; y < 7; ++y)
            column.push_back(valueAt(wide, x, y));
        EXPECT_EQ(column, (std::vector<int>{0, 57, 113, 169, 113, 57, 0}));
    }
}

// The ring passes as described, each a walk over the whole raster in raster order, for rows
// from the top given as values.
std::vector<std::vector<int>> literalRings(std::vector<std::vector<int>> rows, int c) {
    const int a = 255 / c;
    const int height = int(rows.size());
    const int width = int(rows.front().size());
    int b = 0;
    for (int i = 1; i <= c; ++i) {
        const int v = i == c ? 255 : a * i;
        for (int y = height - 1; y >= 0; --y) // raster order: stored rows from the bottom
            for (int x = 0; x < width; ++x) {
                if (rows[y][x] != b)
                    continue;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx >= 0 && ny >= 0 && nx < width && ny < height && rows[ny][nx] == 255)
                            rows[ny][nx] = v;
                    }
            }
        b = v;
    }
    return rows;
}

// Random rasters of zeros, 255 and grey levels: the rings equal the literal passes.
TEST(RampEdges, RingsMatchTheLiteralPasses) {
    std::mt19937 random(23);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> grey(1, 254);
    for (int round = 0; round < 60; ++round) {
        const int width = 5 + round % 23, height = 3 + (round * 7) % 19;
        const int c = 1 + (round * 13) % 40;
        std::vector<std::vector<int>> rows(height, std::vector<int>(width));
        for (auto& row : rows)
            for (int& v : row) {
                const int k = kind(random);
                // Some grey pixels hold a ring's level and seed the ring after it.
                const int level = (255 / c) * (1 + round % 3);
                v = k < 2 ? 0 : k < 8 ? 255 : k == 8 || level >= 255 ? grey(random) : level;
            }
        SCOPED_TRACE(testing::Message() << "round " << round << " width " << c);
        Raster raster = rasterFromValues(rows);
        rampEdges(raster, c, RidgeRaising::Off);
        EXPECT_EQ(valuesOf(raster), literalRings(rows, c));
    }
}

TEST(RampEdges, RidgeRaisingOnlyRaisesNarrowParts) {
    // Without raising a thin stroke stays at its ring level; a wide block is the same either way.
    Raster thin = rasterFromRows({".....", ".###.", "....."});
    rampEdges(thin, 3, RidgeRaising::Off);
    EXPECT_EQ(valuesOf(thin)[1], (std::vector<int>{0, 85, 85, 85, 0}));
    Raster raised = framedBlock(31, 2);
    Raster plain = raised;
    rampEdges(raised, 10, RidgeRaising::On);
    rampEdges(plain, 10, RidgeRaising::Off);
    EXPECT_EQ(valuesOf(raised), valuesOf(plain));
}

TEST(RampEdges, GreyRidgeBelowTheFirstLevelIsRaisedAlone) {
    // 10 / (255 / 3) is 0 levels: the ridge is raised and no slope is followed (the step would
    // divide by zero).
    Raster raster = rasterFromValues({{0, 0, 0}, {0, 10, 0}, {0, 0, 0}});
    rampEdges(raster, 3);
    EXPECT_EQ(valueAt(raster, 1, 1), 10 + 245 / 3);
}

TEST(RampEdges, GreyPixelHoldingALevelSeedsTheNextRing) {
    // The 85 is taken for ring 1 of width 3 and seeds ring 2 beside it.
    Raster raster = rasterFromValues({{85, 255, 255, 255, 255}});
    rampEdges(raster, 3);
    EXPECT_EQ(valuesOf(raster), (std::vector<std::vector<int>>{{85, 170, 255, 255, 255}}));
}

// ---- growing and shrinking ----

// An 11 x 9 raster with a 5 x 5 block of `inside` in `outside`, grown by `grow` pixels (negative
// shrinks, below -2 gives nothing).
Rows blockRows(char inside, char outside, int grow) {
    Rows rows(9, std::string(11, outside));
    for (int y = 2 - grow; y <= 6 + grow; ++y)
        for (int x = 3 - grow; x <= 7 + grow; ++x)
            if (y >= 0 && y < 9 && x >= 0 && x < 11 && y <= 6 + grow && x <= 7 + grow)
                rows[std::size_t(y)][std::size_t(x)] = inside;
    return rows;
}

struct GrowCase {
    std::string name;
    uint8_t workMode;
    int64_t distance;
    char swept, unswept;
    int expectedGrowth;
};

void PrintTo(const GrowCase& c, std::ostream* os) {
    *os << c.name;
}

class GrowShrink : public testing::TestWithParam<GrowCase> {};

TEST_P(GrowShrink, MovesTheEdgeOfTheSweptRegionByTheDistance) {
    const GrowCase& c = GetParam();
    Raster raster = rasterFromRows(blockRows(c.swept, c.unswept, 0));
    growShrinkRaster(raster, c.distance, c.workMode);
    EXPECT_EQ(rowsOf(raster), blockRows(c.swept, c.unswept, c.expectedGrowth));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GrowShrink,
    testing::Values(GrowCase{"ReliefGrowsByOne", reliefMode, 1, '#', '.', 1},
                    GrowCase{"ReliefGrowsByTwo", reliefMode, 2, '#', '.', 2},
                    GrowCase{"ReliefShrinksByOne", reliefMode, -1, '#', '.', -1},
                    GrowCase{"ReliefShrinksByTwo", reliefMode, -2, '#', '.', -2},
                    GrowCase{"ReliefShrinksAway", reliefMode, -3, '#', '.', -3},
                    GrowCase{"IntaglioGrowsByOne", intaglioMode, 1, '.', '#', 1},
                    GrowCase{"IntaglioShrinksByOne", intaglioMode, -1, '.', '#', -1},
                    GrowCase{"ZeroDistance", reliefMode, 0, '#', '.', 0}),
    [](const auto& info) { return info.param.name; });

TEST(GrowShrinkRaster, GreyLevelsLeaveAsZeroOr255) {
    for (int64_t distance :
         {int64_t(1), int64_t(-1), int64_t(300), int64_t(-300), std::numeric_limits<int64_t>::max(),
          std::numeric_limits<int64_t>::min()}) {
        SCOPED_TRACE(distance);
        Raster raster = rasterFromValues({{0, 100, 200, 255}, {255, 40, 0, 255}});
        growShrinkRaster(raster, distance, reliefMode);
        for (const auto& row : valuesOf(raster))
            for (int v : row)
                EXPECT_TRUE(v == 0 || v == 255) << v;
    }
}

TEST(GrowShrinkRaster, ZeroDistanceKeepsGreyLevels) {
    Raster raster = rasterFromValues({{0, 100, 200, 255}});
    growShrinkRaster(raster, 0, reliefMode);
    EXPECT_EQ(valuesOf(raster), (std::vector<std::vector<int>>{{0, 100, 200, 255}}));
}

TEST(PreparationContract, UnusableRastersAreLeftAlone) {
    Raster raster = rasterFromRows({"#.#.", ".#.#"});
    raster.header.height = 5; // more rows than the pixels hold
    const std::vector<uint8_t> before = raster.pixels;
    applyHalftone(raster, 2, 1, 1);
    invertRaster(raster);
    rampEdges(raster, 3);
    growShrinkRaster(raster, 2, reliefMode);
    EXPECT_EQ(raster.pixels, before);
}

} // namespace
} // namespace brenvox
