// Scanning rasters into segments: runs and grey steps along a line, start corners, directions,
// line offsets, and resolutions or precisions that give no usable step.
#include "output/ScanLines.h"

#include "RasterText.h"

#include "model/Ring.h"
#include "output/RasterPreparation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace brenvox {
namespace {

using test::rasterFromRows;
using test::rasterFromValues;

// One segment as (start x, start y, start attribute) -> (end x, end y, end attribute).
struct Segment {
    double x0, y0;
    int a0;
    double x1, y1;
    int a1;
    // Compares the coordinates exactly, without a tolerance. The expected values are whole numbers
    // or halves, which a double holds exactly.
    bool operator==(const Segment&) const = default;
};

void PrintTo(const Segment& s, std::ostream* os) {
    *os << "(" << s.x0 << "," << s.y0 << ":" << s.a0 << " -> " << s.x1 << "," << s.y1 << ":" << s.a1
        << ")";
}

// Copies the segments in ring order from the head, so comparing the vectors also checks the order
// in which they were appended.
std::vector<Segment> segmentsOf(const PathPoint* ring) {
    std::vector<Segment> segments;
    for (const PathPoint& p : ringOf(ring))
        segments.push_back(
            {p.start.x, p.start.y, p.startAttribute, p.end.x, p.end.y, p.endAttribute});
    return segments;
}

// 254 lines per inch at 10000 pixels per metre (254 dots per inch): one line per pixel.
constexpr int32_t pelsForOneLinePerPixel = 10000;

// Runs one scan into a fresh ring and returns its segments. Every test that goes through here also
// checks that the returned count is the ring's size and that its links are sound. These are EXPECT
// checks because ASSERT cannot be used in a function that returns a value. The segments are copied
// out while the ring is still in scope.
std::vector<Segment> scan(const Raster& raster, ScanSettings settings) {
    PointRing ring;
    const int64_t count = scanRaster(raster, settings, ring);
    EXPECT_EQ(count, int64_t(ringSize(ring.head())));
    EXPECT_TRUE(ringLinksSound(ring.head()));
    return segmentsOf(ring.head());
}

// One raster row and the segments it must give when read from the left. The raster has a single
// line, so every y is 0.
struct RunCase {
    std::string name;
    std::vector<int> row;
    std::vector<Segment> expected;
};

void PrintTo(const RunCase& c, std::ostream* os) {
    *os << c.name;
}

class ScanOneLine : public testing::TestWithParam<RunCase> {};

TEST_P(ScanOneLine, SplitsRunsAtZerosAndStepChanges) {
    const RunCase& c = GetParam();
    const Raster raster = rasterFromValues({c.row}, pelsForOneLinePerPixel);
    ScanSettings settings;
    settings.precisionLinesPerInch = 254;
    settings.position = 1;
    EXPECT_EQ(scan(raster, settings), c.expected);
}

// A segment runs on while the difference between neighbouring pixels stays the same, and ends at a
// zero or at the line end. In GreySteps the differences are 100, 55 and 0, so there are three
// segments, and each starts on the pixel where the last one ended. EvenRampIsOneSegment has a
// difference of 10 throughout and stays whole. After a zero the next segment starts afresh and
// shares no pixel, as in TwoRuns.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanOneLine,
    testing::Values(RunCase{"UniformRun", {0, 0, 255, 255, 255, 0}, {{2, 0, 255, 4, 0, 255}}},
                    RunCase{
                        "GreySteps",
                        {0, 100, 200, 255, 255, 0},
                        {{1, 0, 100, 2, 0, 200}, {2, 0, 200, 3, 0, 255}, {3, 0, 255, 4, 0, 255}}},
                    RunCase{"EvenRampIsOneSegment", {10, 20, 30, 40}, {{0, 0, 10, 3, 0, 40}}},
                    RunCase{"SinglePixelIsZeroLength", {0, 7, 0}, {{1, 0, 7, 1, 0, 7}}},
                    RunCase{"RunReachesLineEnd", {0, 0, 9, 9}, {{2, 0, 9, 3, 0, 9}}},
                    RunCase{"TwoRuns", {5, 0, 0, 6, 6}, {{0, 0, 5, 0, 0, 5}, {3, 0, 6, 4, 0, 6}}},
                    RunCase{"PeakSplits", {1, 2, 1}, {{0, 0, 1, 1, 0, 2}, {1, 0, 2, 2, 0, 1}}},
                    RunCase{"AllZero", {0, 0, 0}, {}}),
    [](const auto& info) { return info.param.name; });

// A start corner and sweep direction, with the segments in the order in which they must be
// appended.
struct CornerCase {
    std::string name;
    DataCoordinatePosition position;
    SweepDirection direction;
    std::vector<Segment> expected;
};

void PrintTo(const CornerCase& c, std::ostream* os) {
    *os << c.name;
}

class ScanStartCorner : public testing::TestWithParam<CornerCase> {};

// Rows from the top:  "##."
//                     ".##"
TEST_P(ScanStartCorner, OrdersLinesAndPixelsFromTheCorner) {
    // Coordinates are always measured from the top left with y downwards. The corner changes only
    // the order of the lines and the end from which each is read.
    const CornerCase& c = GetParam();
    Raster raster = rasterFromRows({"##.", ".##"}, pelsForOneLinePerPixel);
    ScanSettings settings;
    settings.precisionLinesPerInch = 254;
    settings.position = c.position;
    settings.direction = static_cast<uint8_t>(c.direction);
    EXPECT_EQ(scan(raster, settings), c.expected);
}

using D = SweepDirection;

// Positions 1 to 3 are the top and 7 to 9 the bottom, left to right. Position 2 counts as top left
// and 6 as top right. One way, each line is read from the same side; both ways, every second line
// here is turned, so row 1 of BothWays runs from x = 2 to x = 1. For vertical sweeps the columns
// are the lines: VerticalBottomRight takes columns 2, 1, 0 and reads each upwards, so column 1
// goes from y = 1 to y = 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanStartCorner,
    testing::Values(
        CornerCase{
            "TopLeft", 1, D::OneWayHorizontal, {{0, 0, 255, 1, 0, 255}, {1, 1, 255, 2, 1, 255}}},
        CornerCase{"TopMiddleIsTopLeft",
                   2,
                   D::OneWayHorizontal,
                   {{0, 0, 255, 1, 0, 255}, {1, 1, 255, 2, 1, 255}}},
        CornerCase{
            "TopRight", 3, D::OneWayHorizontal, {{1, 0, 255, 0, 0, 255}, {2, 1, 255, 1, 1, 255}}},
        CornerCase{"MiddleRightIsTopRight",
                   6,
                   D::OneWayHorizontal,
                   {{1, 0, 255, 0, 0, 255}, {2, 1, 255, 1, 1, 255}}},
        CornerCase{
            "BottomLeft", 7, D::OneWayHorizontal, {{1, 1, 255, 2, 1, 255}, {0, 0, 255, 1, 0, 255}}},
        CornerCase{"BottomRight",
                   9,
                   D::OneWayHorizontal,
                   {{2, 1, 255, 1, 1, 255}, {1, 0, 255, 0, 0, 255}}},
        CornerCase{
            "BothWays", 1, D::BothWaysHorizontal, {{0, 0, 255, 1, 0, 255}, {2, 1, 255, 1, 1, 255}}},
        CornerCase{"Vertical",
                   1,
                   D::OneWayVertical,
                   {{0, 0, 255, 0, 0, 255}, {1, 0, 255, 1, 1, 255}, {2, 1, 255, 2, 1, 255}}},
        CornerCase{"VerticalBothWays",
                   1,
                   D::BothWaysVertical,
                   {{0, 0, 255, 0, 0, 255}, {1, 1, 255, 1, 0, 255}, {2, 1, 255, 2, 1, 255}}},
        CornerCase{"VerticalBottomRight",
                   9,
                   D::OneWayVertical,
                   {{2, 1, 255, 2, 1, 255}, {1, 1, 255, 1, 0, 255}, {0, 0, 255, 0, 0, 255}}},
        CornerCase{"UnknownPositionIsTopLeft",
                   0,
                   D::OneWayHorizontal,
                   {{0, 0, 255, 1, 0, 255}, {1, 1, 255, 2, 1, 255}}}),
    [](const auto& info) { return info.param.name; });

TEST(ScanRaster, LineWithoutSegmentKeepsTheDirection) {
    const Raster raster = rasterFromRows({"##", "..", "##"}, pelsForOneLinePerPixel);
    ScanSettings settings;
    settings.precisionLinesPerInch = 254;
    settings.position = 1;
    settings.direction = static_cast<uint8_t>(SweepDirection::BothWaysHorizontal);
    // The direction turns after a line that gave a segment, not after each line. If the empty row
    // 1 turned it as well, row 2 would run from x = 0 to x = 1 again.
    EXPECT_EQ(scan(raster, settings),
              (std::vector<Segment>{{0, 0, 255, 1, 0, 255}, {1, 2, 255, 0, 2, 255}}));
}

TEST(ScanRaster, OffsetsByTheOriginAndSetsTheSlopeState) {
    Raster raster = rasterFromRows({"#"}, pelsForOneLinePerPixel);
    raster.originX = 10;
    raster.originY = -20;
    ScanSettings settings;
    settings.precisionLinesPerInch = 254;
    settings.position = 1;
    settings.slope = SlopeFlag::On;
    PointRing ring;
    ASSERT_EQ(scanRaster(raster, settings, ring), 1);
    EXPECT_EQ(ring.head()->state, 1);
    // The origin is added to the pixel position, here (0, 0). A single pixel gives a segment whose
    // two ends are equal.
    EXPECT_EQ(segmentsOf(ring.head()), (std::vector<Segment>{{10, -20, 255, 10, -20, 255}}));
}

// 1016 dots per inch (40000 pixels per metre) at 254 lines per inch: a step of 4 pixels.
TEST(ScanRaster, SquareOf101PixelsGives26LinesFourApart) {
    Raster raster;
    // 40000 pixels per metre times 0.0254 is 1016 per inch, and 1016 / 254 is 4. Rows 0, 4, 8 and
    // so on to 100 make 26 lines, the last of them on the raster's last row.
    ASSERT_EQ(makeRaster(101, 101, 40000, 40000, 255, raster), RasterStatus::Done);
    ScanSettings settings;
    settings.precisionLinesPerInch = 254;
    settings.position = 1;
    const std::vector<Segment> segments = scan(raster, settings);
    ASSERT_EQ(segments.size(), 26u);
    for (std::size_t k = 0; k < segments.size(); ++k)
        EXPECT_EQ(segments[k], (Segment{0, 4.0 * double(k), 255, 100, 4.0 * double(k), 255}));
}

// 118 pixels per metre round to 3 dots per inch: 2 lines per inch are 1.5 pixels apart.
TEST(ScanRaster, RealStepUsesTruncatedRowsAndExactCoordinates) {
    // 118 * 0.0254 is 2.997, which rounds to 3. Each row has its own value, so the attribute tells
    // which row was read.
    const Raster raster = rasterFromValues({{10}, {20}, {30}, {40}, {50}}, 118);
    ScanSettings settings;
    settings.precisionLinesPerInch = 2;
    settings.position = 1;
    const std::vector<Segment> fromTop = scan(raster, settings);
    // The lines lie at 0, 1.5, 3 and 4.5. Truncation reads rows 0, 1, 3 and 4, so row 2 with its
    // 30 is skipped, while y keeps the fraction.
    EXPECT_EQ(fromTop, (std::vector<Segment>{{0, 0, 10, 0, 0, 10},
                                             {0, 1.5, 20, 0, 1.5, 20},
                                             {0, 3, 40, 0, 3, 40},
                                             {0, 4.5, 50, 0, 4.5, 50}}));
    settings.position = 7;
    const std::vector<Segment> fromBottom = scan(raster, settings);
    // The distance from the start is truncated, not the y that results. At distance 1.5 the row is
    // 4 - 1 = 3, value 40, though y is 2.5. At 4.5 the row is 4 - 4 = 0, value 10, and y is -0.5,
    // above the first row.
    EXPECT_EQ(fromBottom, (std::vector<Segment>{{0, 4, 50, 0, 4, 50},
                                                {0, 2.5, 40, 0, 2.5, 40},
                                                {0, 1, 20, 0, 1, 20},
                                                {0, -0.5, 10, 0, -0.5, 10}}));
}

TEST(ScanRaster, UnusableStepsGiveTheFirstLineOnly) {
    struct Case {
        const char* name;
        int32_t pels;
        int32_t precision;
    };
    // 19 pixels per metre is 0.48 dots per inch, which rounds to 0, so it ends up like a
    // resolution of zero.
    const Case cases[] = {
        {"PrecisionZero", 40000, 0},         {"PrecisionNegative", 40000, -254},
        {"ResolutionZero", 0, 254},          {"ResolutionBelowOneDotPerInch", 19, 254},
        {"ResolutionNegative", -40000, 254},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Raster raster;
        ASSERT_EQ(makeRaster(3, 9, c.pels, c.pels, 255, raster), RasterStatus::Done);
        ScanSettings settings;
        settings.precisionLinesPerInch = c.precision;
        settings.position = 1;
        // Nine rows are there to be scanned, but without a positive step only the one at the start
        // corner is.
        EXPECT_EQ(scan(raster, settings), (std::vector<Segment>{{0, 0, 255, 2, 0, 255}}));
    }
}

TEST(ScanRaster, UnusableRasterAppendsNothing) {
    Raster raster = rasterFromRows({"##"});
    // The header still states two pixels that the buffer no longer holds.
    raster.pixels.clear();
    PointRing ring;
    // The settings are given in the order precision, direction, slope flag, position. The ring
    // must stay empty, not merely the count be 0.
    EXPECT_EQ(scanRaster(raster, ScanSettings{254, 0, SlopeFlag::Off, 1}, ring), 0);
    EXPECT_FALSE(ring);
}

// Random grey rasters under every position and direction: every segment lies on one scan line
// inside the raster, carries the values of its end pixels, and with one line per pixel the
// segments of a line cover exactly its non-zero pixels.
TEST(ScanRaster, SegmentsCoverTheNonZeroPixelsOfEveryLine) {
    // A fixed seed repeats the same rasters on each run with one standard library. The
    // distributions may give other values with another library, so nothing below relies on
    // particular pixels.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> value(0, 255);
    std::bernoulli_distribution zero(0.3);
    for (int round = 0; round < 40; ++round) {
        // Widths run from 1 to 13 and heights from 1 to 11, starting with a raster of one pixel,
        // so lines of a single pixel occur in both directions.
        const int width = 1 + round % 13;
        const int height = 1 + (round * 7) % 11;
        std::vector<std::vector<int>> rows(height, std::vector<int>(width));
        // The second draw can give 0 as well, so slightly more than 30 percent of the pixels are
        // zero on average.
        for (auto& row : rows)
            for (int& v : row)
                v = zero(random) ? 0 : value(random);
        Raster raster = rasterFromValues(rows, pelsForOneLinePerPixel);
        raster.originX = -3;
        raster.originY = 5;
        // 9 positions and 4 directions have no common factor, so the first 36 of the 40 rounds
        // meet every pair once.
        const DataCoordinatePosition position = 1 + round % 9;
        const auto direction = uint8_t(round % 4);
        SCOPED_TRACE(testing::Message() << "round " << round << " position " << position
                                        << " direction " << int(direction));
        // Directions 0 and 1 sweep along rows, 2 and 3 along columns.
        const bool vertical = direction >= 2;
        std::vector<std::vector<int>> covered(height, std::vector<int>(width, 0));
        for (const Segment& s :
             scan(raster, ScanSettings{254, direction, SlopeFlag::Off, position})) {
            // A zero pixel ends a run and belongs to no segment, so neither end may carry 0.
            ASSERT_GE(s.a0, 1);
            ASSERT_GE(s.a1, 1);
            ASSERT_LE(s.a0, 255);
            ASSERT_LE(s.a1, 255);
            if (vertical)
                ASSERT_EQ(s.x0, s.x1);
            else
                ASSERT_EQ(s.y0, s.y1);
            // Takes the origin (-3, 5) off again to get back to pixel columns and rows. The range
            // checks below must come before these are used as indexes.
            const int cx0 = int(s.x0) + 3, cy0 = int(s.y0) - 5;
            const int cx1 = int(s.x1) + 3, cy1 = int(s.y1) - 5;
            ASSERT_TRUE(cx0 >= 0 && cx0 < width && cx1 >= 0 && cx1 < width);
            ASSERT_TRUE(cy0 >= 0 && cy0 < height && cy1 >= 0 && cy1 < height);
            EXPECT_EQ(s.a0, rows[cy0][cx0]);
            EXPECT_EQ(s.a1, rows[cy1][cx1]);
            // One of the two loops runs once, because a segment lies on one row or one column. The
            // min and max are needed since a segment may run backwards. Pixels are marked, not
            // counted, because neighbouring segments share their end pixel.
            for (int y = std::min(cy0, cy1); y <= std::max(cy0, cy1); ++y)
                for (int x = std::min(cx0, cx1); x <= std::max(cx0, cx1); ++x)
                    covered[y][x] = 1;
        }
        // Fails both for a non-zero pixel that no segment reached and for a zero pixel that a
        // segment ran across.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(covered[y][x], rows[y][x] != 0 ? 1 : 0) << x << "," << y;
    }
}

// Rows read a run at a time and columns read a pixel at a time give the same segments: a row
// scan of a raster of long runs, of zeros, of one value and of grey steps, against the column
// scan of the turned-over raster (rows and columns exchanged), from every corner, both ways;
// and reading inverted values against scanning the inverted raster.
TEST(ScanRaster, RowsReadByRunsGiveWhatColumnsReadByPixelsGive) {
    // The raw generator output is used with %, not a distribution, so the rasters are the same
    // with every standard library.
    std::mt19937 random(9);
    for (int round = 0; round < 30; ++round) {
        const int width = 1 + (round * 37) % 97;
        const int height = 1 + round % 7;
        std::vector<std::vector<int>> rows(height, std::vector<int>(width));
        for (auto& row : rows) {
            for (int x = 0; x < width;) {
                // At least 1, so the outer loop always moves on; x itself is advanced in the inner
                // loop, which also cuts the last run off at the row's end.
                const int length = 1 + int(random() % 40);
                const int kind = int(random() % 4);
                const int start = int(random() % 256);
                // Kind 0 gives zeros, 1 a flat run, 2 and 3 a ramp rising by 7 per pixel. The
                // clamp adds changes of step inside a run: from 240 the values are 240, 247, 254,
                // 255, 255, with differences 7, 7, 1, 0.
                for (int k = 0; k < length && x < width; ++k, ++x)
                    row[std::size_t(x)] = kind == 0   ? 0
                                          : kind == 1 ? start
                                                      : std::clamp(start + 7 * k, 0, 255);
            }
        }
        // Rows and columns exchanged: the value at row y, column x moves to row x, column y, so a
        // column of this raster is a row of the first.
        std::vector<std::vector<int>> columns(width, std::vector<int>(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                columns[std::size_t(x)][std::size_t(y)] = rows[std::size_t(y)][std::size_t(x)];
        const Raster raster = rasterFromValues(rows, pelsForOneLinePerPixel);
        const Raster turned = rasterFromValues(columns, pelsForOneLinePerPixel);
        // A copy, because the raster itself is still scanned below with its own values.
        Raster inverse = raster;
        invertRaster(inverse);
        // The start corner of the turned raster: right and bottom exchange.
        for (const auto& [position, turnedPosition] :
             {std::pair{1, 1}, std::pair{3, 7}, std::pair{7, 3}, std::pair{9, 9}}) {
            for (const bool bothWays : {false, true}) {
                SCOPED_TRACE(testing::Message() << "round " << round << " position " << position
                                                << (bothWays ? " both ways" : " one way"));
                // The numbers of the one-way and both-ways sweeps, first along rows, then along
                // columns.
                const auto horizontal = uint8_t(bothWays ? 1 : 0);
                const auto vertical = uint8_t(bothWays ? 3 : 2);
                std::vector<Segment> fromColumns =
                    scan(turned, ScanSettings{254, vertical, SlopeFlag::Off, turnedPosition});
                // Exchanges x and y to bring the segments back to the first raster's coordinates.
                // The attributes and the order of the ends need no change.
                for (Segment& s : fromColumns) {
                    std::swap(s.x0, s.y0);
                    std::swap(s.x1, s.y1);
                }
                EXPECT_EQ(scan(raster, ScanSettings{254, horizontal, SlopeFlag::Off, position}),
                          fromColumns);
                // The last setting reads every pixel as 255 minus its value. Runs then break where
                // the raster holds 255, and its zeros are scanned as 255, so inversion has to come
                // before the search for runs. Both sweep directions are checked, as rows and
                // columns are read in different ways.
                for (const uint8_t direction : {horizontal, vertical})
                    EXPECT_EQ(
                        scan(raster, ScanSettings{254, direction, SlopeFlag::Off, position, true}),
                        scan(inverse, ScanSettings{254, direction, SlopeFlag::Off, position}));
            }
        }
    }
}

} // namespace
} // namespace brenvox
