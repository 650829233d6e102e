// Removing open paths, the vector raster, and the vector and picture sweeps end to end.
#include "output/Sweep.h"

#include "RasterText.h"
#include "support/Drawing.h"

#include "model/RingOps.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <set>
#include <span>
#include <vector>

namespace brenvox {
namespace {

using test::buildDrawing;
using test::Corners;
using test::describe;
using test::LayerSpec;
using test::rasterFromRows;

// The last corner repeats the first, which is what makes a path closed in these tests. With both
// edges counted, 100 units give 101 pixels.
const Corners square100 = {{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}};

// ---- removeOpenPaths ----

TEST(RemoveOpenPaths, KeepsOnlyPathsThatCanEncloseAnArea) {
    const Corners triangle = {{0, 0}, {10, 0}, {10, 10}, {0, 0}};
    // The open path comes first and three unusable ones stand in a row, so the removal has to move
    // the layer's first path and join the ring across a gap, not just drop single neighbours.
    LayerRing ring = buildDrawing({{1,
                                    {{{0, 0}, {10, 0}, {10, 10}}, // open
                                     triangle,
                                     {{0, 0}, {10, 0}, {0, 0}},               // two stretches
                                     {{0, 0}, {10, 0}, {10, 10}, {0, 0.001}}, // nearly closed
                                     {{5, 5}},                                // a dot
                                     square100}}});
    removeOpenPaths(ring);
    ASSERT_TRUE(ring);
    // The links are checked apart from the contents, so a removal that keeps the right paths but
    // joins the ring wrongly fails too.
    EXPECT_TRUE(checkLinks(ring.head()));
    // The comparison is exact: the two kept paths must stay in their old order with their corners
    // unchanged.
    EXPECT_EQ(describe(ring.head()), (std::vector<LayerSpec>{{1, {triangle, square100}}}));
}

TEST(RemoveOpenPaths, FreesALayerLeftWithoutPaths) {
    // The second path ends where it starts but only goes out and back, so being closed is not
    // enough to be kept. With both paths gone the layer itself goes, and callers must expect a
    // null head afterwards.
    LayerRing ring = buildDrawing({{1, {{{0, 0}, {10, 0}}, {{0, 0}, {1, 1}, {0, 0}}}}});
    removeOpenPaths(ring);
    EXPECT_EQ(ring.head(), nullptr);
    removeOpenPaths(ring); // empty stays empty
    EXPECT_EQ(ring.head(), nullptr);
}

// ---- rasterizeClosedPaths ----

TEST(RasterizeClosedPaths, OnePixelPerUnitOverTheRoundedBox) {
    // The sizes agree with the rounded extent plus one, while the origin is cut towards zero. In
    // the negative case the width is 4.2 + 5.7 = 9.9, rounded to 10, plus 1 = 11, the height 5.2
    // gives 5 + 1 = 6, and -5.7 becomes the origin -5.
    struct Case {
        const char* name;
        Corners path;
        int32_t width, height;
        int64_t originX, originY;
    };
    const Case cases[] = {
        {"Square", square100, 101, 101, 0, 0},
        {"Offset",
         {{10.6, 20.2}, {30.6, 20.2}, {30.6, 40.2}, {10.6, 40.2}, {10.6, 20.2}},
         21,
         21,
         10,
         20},
        {"NegativeTruncatesTowardsZero",
         {{-5.7, -2.2}, {4.2, -2.2}, {4.2, 3.0}, {-5.7, -2.2}},
         11,
         6,
         -5,
         -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerRing ring = buildDrawing({{1, {c.path}}});
        Raster raster;
        ASSERT_EQ(rasterizeClosedPaths(*ring.head(), 1016, raster), RasterStatus::Done);
        EXPECT_EQ(raster.header.width, c.width);
        EXPECT_EQ(raster.header.height, c.height);
        EXPECT_EQ(raster.originX, c.originX);
        EXPECT_EQ(raster.originY, c.originY);
        // 1016 pixels per inch divided by 0.0254 metres per inch is 40000 pixels per metre.
        EXPECT_EQ(raster.header.xPelsPerMeter, 40000);
        EXPECT_EQ(raster.header.yPelsPerMeter, 40000);
        EXPECT_TRUE(rasterUsable(raster));
    }
}

TEST(RasterizeClosedPaths, FillsTheInsideWithZero) {
    // The box of x 0 to 6 and y 0 to 4 makes 7 by 5 pixels. Across, a span includes both of its
    // ends, so all seven columns of an inside row are filled.
    LayerRing ring = buildDrawing({{1, {{{0, 0}, {6, 0}, {6, 4}, {0, 4}, {0, 0}}}}});
    Raster raster;
    ASSERT_EQ(rasterizeClosedPaths(*ring.head(), 1000, raster), RasterStatus::Done);
    // Rows of y 0 to 3 are inside (the upper end of a span is left out).
    EXPECT_EQ(test::rowsOf(raster),
              (std::vector<std::string>{".......", ".......", ".......", ".......", "#######"}));
}

TEST(RasterizeClosedPaths, PathsWithUnusableCornersAreLeftOut) {
    const double nan = std::nan("");
    // The first path is closed and has usable corners at (0, 0), but one bad corner takes the
    // whole path out. The box therefore comes from the second path alone: 6 - 2 + 1 = 5 wide, 5 -
    // 2 + 1 = 4 high, with its origin at x 2 and not 0.
    LayerRing ring = buildDrawing(
        {{1, {{{0, 0}, {nan, 0}, {5, 1e300}, {0, 0}}, {{2, 2}, {6, 2}, {6, 5}, {2, 2}}}}});
    Raster raster;
    ASSERT_EQ(rasterizeClosedPaths(*ring.head(), 1016, raster), RasterStatus::Done);
    EXPECT_EQ(raster.header.width, 5);
    EXPECT_EQ(raster.header.height, 4);
    EXPECT_EQ(raster.originX, 2);
}

TEST(RasterizeClosedPaths, RefusesWhatCannotBeMade) {
    struct Case {
        const char* name;
        Corners path;
        RasterStatus expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Finite corners that are far too big give TooLarge, while an infinite corner removes its path
    // and leaves Empty. OneLongRow has just two rows, but its width of 3e9 + 1 is beyond a 32-bit
    // signed integer, so the width needs its own limit besides the pixel count.
    const Case cases[] = {
        {"OpenOnly", {{0, 0}, {10, 0}, {10, 10}}, RasterStatus::Empty},
        {"Enormous", {{-1e300, 0}, {1e300, 0}, {0, 1e300}, {-1e300, 0}}, RasterStatus::TooLarge},
        {"TeraPixels", {{0, 0}, {1e6, 0}, {1e6, 1e6}, {0, 0}}, RasterStatus::TooLarge},
        {"OneLongRow", {{0, 0}, {3e9, 0}, {3e9, 1}, {0, 0}}, RasterStatus::TooLarge},
        {"Infinite", {{0, 0}, {inf, 0}, {0, 5}, {0, 0}}, RasterStatus::Empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerRing ring = buildDrawing({{1, {c.path}}});
        Raster raster;
        EXPECT_EQ(rasterizeClosedPaths(*ring.head(), 1016, raster), c.expected);
        // A refused raster must hold no pixels, so a caller cannot mistake it for a finished one.
        EXPECT_TRUE(raster.pixels.empty());
    }
    // A default layer has no paths at all, which must give the same answer as a layer whose paths
    // are all open.
    PenLayer empty;
    Raster raster;
    EXPECT_EQ(rasterizeClosedPaths(empty, 1016, raster), RasterStatus::Empty);
}

// ---- vector sweep ----

EngraveParamRecord sweepPen(int16_t precision) {
    // The precision is in lines per inch, so the lines lie resolution / precision pixels apart:
    // 1016 / 254 = 4.
    EngraveParamRecord pen;
    pen.workMode = 9;
    pen.scanPrecision = precision;
    return pen;
}

// The two numbers differ when a line is broken up: each piece adds to the count, but pieces on one
// line share a single entry in the set.
struct SegmentCheck {
    int64_t count = 0;
    std::set<double> lines;
};

// Checks the invariants of a sweep path and returns its lines (y of horizontal segments).
SegmentCheck checkSweep(const Path& path, uint16_t state) {
    SegmentCheck check;
    // EXPECT is used throughout because ASSERT can only leave a function that returns void; the
    // checks go on after a failure and the caller still gets its counts.
    EXPECT_TRUE(ringLinksSound(path.points));
    for (const PathPoint& s : ringOf(path.points)) {
        ++check.count;
        EXPECT_EQ(s.state, state);
        // Both attributes stay within 1 to 255, so a swept segment never carries 0.
        EXPECT_GE(s.startAttribute, 1);
        EXPECT_LE(s.startAttribute, 255);
        EXPECT_GE(s.endAttribute, 1);
        EXPECT_LE(s.endAttribute, 255);
        EXPECT_EQ(s.start.y, s.end.y);
        // The box has to hold both ends of each segment, edges included.
        for (const PointRecord* p : {&s.start, &s.end}) {
            EXPECT_GE(p->x, path.boxMin.x);
            EXPECT_LE(p->x, path.boxMax.x);
            EXPECT_GE(p->y, path.boxMin.y);
            EXPECT_LE(p->y, path.boxMax.y);
        }
        // The set compares doubles exactly, which works because the pieces of one line carry the
        // same y value, not one computed anew with a rounding error.
        check.lines.insert(s.start.y);
    }
    return check;
}

TEST(SweepVectorLayer, SquareGivesOneSegmentPerLineAndLeavesTheLayerAlone) {
    // The open line from x 200 to 300 must be ignored by the sweep, so the box checked below ends
    // at 100, yet it must still be in the layer afterwards.
    LayerRing ring = buildDrawing({{4, {square100, {{200, 0}, {300, 0}}}}});
    // The description is taken before the sweep as the witness that dropping open paths happens
    // without touching the caller's ring.
    const auto before = describe(ring.head());
    PathRing sweep;
    ASSERT_EQ(sweepVectorLayer(*ring.head(), 1016, sweepPen(254), 1, sweep), RasterStatus::Done);
    EXPECT_EQ(describe(ring.head()), before);
    ASSERT_TRUE(sweep);
    const Path& path = *sweep.head();
    // A sweep is one path, and in a ring of one element next points back to the element itself.
    EXPECT_EQ(path.next, &path);
    EXPECT_EQ(path.boxMin.x, 0);
    EXPECT_EQ(path.boxMin.y, 0);
    EXPECT_EQ(path.boxMax.x, 100);
    // The box reaches 100 although the last segment lies at y 96: it is the box of the drawing,
    // not of the segments.
    EXPECT_EQ(path.boxMax.y, 100);
    // Lines 4 pixels apart; the row of y = 100 lies on the square's lower edge, outside the
    // fill, so its line has no segment.
    const SegmentCheck check = checkSweep(path, 0);
    // The lines run from y 0 to y 96 in steps of 4, which is 96 / 4 + 1 = 25.
    EXPECT_EQ(check.count, 25);
    for (const PathPoint& s : ringOf(path.points)) {
        EXPECT_EQ(std::fmod(s.start.y, 4.0), 0.0);
        // Each segment runs from left to right; with this record neighbouring lines do not
        // alternate their direction.
        EXPECT_EQ(s.start.x, 0);
        EXPECT_EQ(s.end.x, 100);
        EXPECT_EQ(s.startAttribute, 255);
    }
}

TEST(SweepVectorLayer, PrecisionZeroMeans500LinesPerInch) {
    LayerRing ring = buildDrawing({{1, {square100}}});
    PathRing zero, five;
    ASSERT_EQ(sweepVectorLayer(*ring.head(), 1016, sweepPen(0), 1, zero), RasterStatus::Done);
    ASSERT_EQ(sweepVectorLayer(*ring.head(), 1016, sweepPen(500), 1, five), RasterStatus::Done);
    EXPECT_EQ(ringSize(zero.head()->points), 50u); // 1016 / 500 = 2.032 pixels apart
    EXPECT_EQ(ringSize(zero.head()->points), ringSize(five.head()->points));
}

TEST(SweepVectorLayer, SlopeSetsTheStateAndGreyLevels) {
    LayerRing ring = buildDrawing(
        {{1, {square100, {{30, 30}, {70, 30}, {70, 70}, {30, 70}, {30, 30}}}}}); // with a hole
    EngraveParamRecord pen = sweepPen(254);
    // The incline is in millimetres: 1016 per inch is 40 pixels per millimetre, and 0.1 * 40 = 4.
    pen.sweepIncline = 0.1f; // 4 pixels at 1016 per inch
    PathRing sweep;
    ASSERT_EQ(sweepVectorLayer(*ring.head(), 1016, pen, 1, sweep), RasterStatus::Done);
    checkSweep(*sweep.head(), 1);
    // Levels are gathered from both ends of a segment because the ramp may show at either one.
    std::set<int> levels;
    for (const PathPoint& s : ringOf(sweep.head()->points)) {
        levels.insert(s.startAttribute);
        levels.insert(s.endAttribute);
    }
    // Four pixels of slope give steps of 255 / 4 = 63 in whole numbers: 63, 126 and 189, and then
    // the full 255 in place of 4 * 63 = 252. A sweep with a slope also has state 1 where a flat
    // one has 0.
    EXPECT_TRUE(levels.count(63) && levels.count(126) && levels.count(189) && levels.count(255));
}

TEST(SweepVectorLayer, HalftoneDotsStayUnswept) {
    LayerRing ring = buildDrawing({{1, {square100}}});
    EngraveParamRecord pen = sweepPen(254);
    pen.halftone = 1;
    pen.halftoneShape = 1;
    // Size and spacing are in millimetres, at 40 pixels each: a dot of 20 with 10 on either side
    // makes the cell 10 + 20 + 10 = 40.
    pen.halftoneSize = 0.5;    // 20 pixels
    pen.halftoneSpacing = 0.5; // 10 pixels each side: cells of 40
    PathRing sweep;
    ASSERT_EQ(sweepVectorLayer(*ring.head(), 1016, pen, 1, sweep), RasterStatus::Done);
    const SegmentCheck check = checkSweep(*sweep.head(), 0);
    EXPECT_GT(check.count, 25); // lines through the dots are broken up
    // Each of the 25 lines still has something to sweep, so the dots break lines into pieces but
    // remove none.
    EXPECT_EQ(check.lines.size(), 25u);
}

TEST(SweepVectorLayer, NothingToSweep) {
    LayerRing open = buildDrawing({{1, {{{0, 0}, {10, 0}, {10, 10}}}}});
    // The same sweep is handed to all three calls, so anything a refused call left in it would
    // show in the checks.
    PathRing sweep;
    EXPECT_EQ(sweepVectorLayer(*open.head(), 1016, sweepPen(254), 1, sweep), RasterStatus::Empty);
    EXPECT_FALSE(sweep);
    PenLayer empty;
    EXPECT_EQ(sweepVectorLayer(empty, 1016, sweepPen(254), 1, sweep), RasterStatus::Empty);
    LayerRing huge = buildDrawing({{1, {{{0, 0}, {1e7, 0}, {1e7, 1e7}, {0, 0}}}}});
    EXPECT_EQ(sweepVectorLayer(*huge.head(), 1016, sweepPen(254), 1, sweep),
              RasterStatus::TooLarge);
    EXPECT_FALSE(sweep);
}

TEST(SweepVectorLayer, UnusableResolutionsDoNotHang) {
    LayerRing ring = buildDrawing({{1, {square100}}});
    // The distance between lines is derived from the resolution, so these values make it zero,
    // negative, not a number or enormous. A loop that moved on by such a step might never reach
    // its end.
    for (double resolution : {0.0, -1016.0, std::nan(""), 1e300}) {
        SCOPED_TRACE(resolution);
        PathRing sweep;
        EXPECT_EQ(sweepVectorLayer(*ring.head(), resolution, sweepPen(254), 1, sweep),
                  RasterStatus::Done);
        // Done may come with or without a path here. The expected state is taken from the path's
        // first segment, so this asks only that the segments agree with each other.
        if (sweep)
            checkSweep(*sweep.head(), sweep.head()->points->state);
    }
}

// ---- picture sweep ----

// An 8 x 5 picture, 254 dots per inch, black (0) rectangle at columns 2 to 5, rows 1 to 3.
Raster rectanglePicture() {
    // 10000 pixels per metre times 0.0254 is 254 dots per inch.
    return rasterFromRows({"########", "##....##", "##....##", "##....##", "########"}, 10000);
}

EngraveParamRecord pictureRecord(uint8_t workMode) {
    EngraveParamRecord record;
    record.workMode = workMode;
    // At 254 lines per inch a picture of 254 dots per inch gets one line for each row of pixels,
    // so the counts below can be read off the picture.
    record.scanPrecision = 254;
    return record;
}

TEST(SweepPictureRaster, IntaglioSweepsTheBlackPixels) {
    Raster raster = rectanglePicture();
    PathRing sweep;
    ASSERT_EQ(sweepPictureRaster(raster, pictureRecord(5), 0.0, 1, sweep), RasterStatus::Done);
    const Path& path = *sweep.head();
    // Rows 1 to 3 have one black run each, so there are three segments. The box names the first
    // and last swept pixels themselves, 2 to 5, and not the edge behind them.
    EXPECT_EQ(checkSweep(path, 0).count, 3);
    EXPECT_EQ(path.boxMin.x, 2);
    EXPECT_EQ(path.boxMin.y, 1);
    EXPECT_EQ(path.boxMax.x, 5);
    EXPECT_EQ(path.boxMax.y, 3);
}

TEST(SweepPictureRaster, ReliefSweepsTheWhitePixels) {
    Raster raster = rectanglePicture();
    PathRing sweep;
    ASSERT_EQ(sweepPictureRaster(raster, pictureRecord(4), 0.0, 1, sweep), RasterStatus::Done);
    // The white rows 0 and 4 give one segment each, and rows 1 to 3 give one on either side of the
    // rectangle: 2 + 6 = 8.
    EXPECT_EQ(checkSweep(*sweep.head(), 0).count, 2 + 3 * 2);
    EXPECT_EQ(sweep.head()->boxMax.x, 7);
    EXPECT_EQ(sweep.head()->boxMax.y, 4);
}

TEST(SweepPictureRaster, CompensationGrowsTheSweptRegion) {
    Raster raster = rectanglePicture();
    PathRing sweep;
    // 0.1 mm at 10000 pixels per metre is one pixel.
    ASSERT_EQ(sweepPictureRaster(raster, pictureRecord(5), 0.1, 1, sweep), RasterStatus::Done);
    // Each side of the black region moves out by one pixel: columns 2 to 5 become 1 to 6, and rows
    // 1 to 3 become 0 to 4.
    EXPECT_EQ(sweep.head()->boxMin.x, 1);
    EXPECT_EQ(sweep.head()->boxMin.y, 0);
    EXPECT_EQ(sweep.head()->boxMax.x, 6);
    EXPECT_EQ(sweep.head()->boxMax.y, 4);
}

TEST(SweepPictureRaster, PrecisionZeroScansTheFirstLineOnly) {
    EngraveParamRecord record = pictureRecord(5);
    // Zero has another meaning here than in the vector sweep, where it stands for 500 lines per
    // inch.
    record.scanPrecision = 0;
    Raster raster = rectanglePicture();
    PathRing sweep;
    // The first line from the top is white: nothing to sweep.
    EXPECT_EQ(sweepPictureRaster(raster, record, 0.0, 1, sweep), RasterStatus::Empty);
    EXPECT_FALSE(sweep);
    record.workMode = 4;
    // The raster is made afresh so that the second sweep does not depend on what the first one did
    // to its pixels.
    raster = rectanglePicture();
    ASSERT_EQ(sweepPictureRaster(raster, record, 0.0, 1, sweep), RasterStatus::Done);
    EXPECT_EQ(checkSweep(*sweep.head(), 0).count, 1);
}

TEST(SweepPictureRaster, UnusableRaster) {
    Raster raster = rectanglePicture();
    // Only the header is changed and the pixels stay as they were, so the refusal has to come from
    // checking the header.
    raster.header.bitsPerPixel = 24;
    PathRing sweep;
    EXPECT_EQ(sweepPictureRaster(raster, pictureRecord(5), 0.0, 1, sweep), RasterStatus::Unusable);
    EXPECT_FALSE(sweep);
}

// The segments of a sweep as numbers, for comparing two sweeps.
std::vector<std::array<double, 7>> segmentsOf(const PathRing& sweep) {
    std::vector<std::array<double, 7>> segments;
    // A missing sweep becomes an empty list, so two sweeps that both found nothing compare as
    // equal.
    if (!sweep)
        return segments;
    for (const PathPoint& p : ringOf(sweep.head()->points))
        segments.push_back({double(p.state), double(p.startAttribute), double(p.endAttribute),
                            p.start.x, p.start.y, p.end.x, p.end.y});
    return segments;
}

// Sweeping the picture's own pixels gives what sweeping a copy of them gives, under every
// preparation (none, compensation either way, a ramp, both), both work methods and several
// corners and directions, and the pixels stay as they were.
TEST(SweepPicture, GivesTheSweepOfACopyAndLeavesThePixels) {
    // The last row alternates single pixels, and one row above it has a lone white pixel near the
    // edge, so a compensation of one pixel has narrow shapes to work on.
    const Raster source = rasterFromRows(
        {"##########", "##....####", "#......###", "##....##.#", "##########", "#.#.#.#.#."},
        10000);
    const Picture& picture = source.header;
    // The pixels handed to the sweep are a buffer of their own, so the source remains untouched as
    // the standard to compare them with afterwards.
    const std::vector<uint8_t> pixels = source.pixels;
    struct Preparation {
        double compensationMm;
        float inclineMm;
    };
    // At 10 pixels per millimetre the compensation is one pixel either way and the slope three
    // pixels long. Five preparations, two modes, three positions and three directions make 90
    // combinations.
    for (const Preparation how :
         {Preparation{0.0, 0.0f}, Preparation{0.1, 0.0f}, Preparation{-0.1, 0.0f},
          Preparation{0.0, 0.3f}, Preparation{0.1, 0.3f}}) {
        for (const uint8_t mode : {uint8_t(4), uint8_t(5)}) {
            for (const int position : {1, 3, 9}) {
                for (const uint8_t direction : {uint8_t(0), uint8_t(1), uint8_t(3)}) {
                    SCOPED_TRACE(testing::Message()
                                 << how.compensationMm << " mm, incline " << how.inclineMm
                                 << ", mode " << int(mode) << ", position " << position
                                 << ", direction " << int(direction));
                    EngraveParamRecord record = pictureRecord(mode);
                    record.sweepIncline = how.inclineMm;
                    record.sweepDirection = direction;
                    // A new copy is taken for each combination, so no preparation starts from
                    // pixels that an earlier one has worked on.
                    Raster copy = source;
                    PathRing fromCopy;
                    const RasterStatus copied =
                        sweepPictureRaster(copy, record, how.compensationMm, position, fromCopy);
                    PathRing fromPicture;
                    // The status is compared with that of the copy and not with Done, so a
                    // combination that yields nothing must do so both ways.
                    EXPECT_EQ(sweepPicture(picture, pixels, record, how.compensationMm, position,
                                           fromPicture),
                              copied);
                    EXPECT_EQ(segmentsOf(fromPicture), segmentsOf(fromCopy));
                    if (fromCopy && fromPicture) {
                        EXPECT_EQ(fromPicture.head()->boxMin.x, fromCopy.head()->boxMin.x);
                        EXPECT_EQ(fromPicture.head()->boxMax.y, fromCopy.head()->boxMax.y);
                    }
                    EXPECT_EQ(pixels, source.pixels);
                }
            }
        }
    }
    Picture unusable = picture;
    unusable.bitsPerPixel = 24;
    PathRing sweep;
    EXPECT_EQ(sweepPicture(unusable, pixels, pictureRecord(5), 0.0, 1, sweep),
              RasterStatus::Unusable);
    // The header still describes all six rows while only the first 10 bytes are passed, so the
    // length has to be checked against the header before pixels are read.
    EXPECT_EQ(sweepPicture(picture, std::span(pixels).first(10), pictureRecord(5), 0.0, 1, sweep),
              RasterStatus::Unusable);
    EXPECT_FALSE(sweep);
}

} // namespace
} // namespace brenvox
