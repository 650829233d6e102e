// Tracing outlines: isolated pixels, filled and hollow rectangles, strokes, the picture's edge,
// and the soundness of what random pictures give.
#include "output/OutlineTrace.h"

#include "RasterText.h"
#include "support/Drawing.h"

#include "model/RingOps.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace brenvox {
namespace {

using test::Corners;
using test::cornersOf;

// A picture from rows of text in which '#' is ink (0) and '.' background (255).
Raster inkPicture(const std::vector<std::string>& rows) {
    // The text is read as [row][column], so a character's column is its pixel's x and its row is
    // y, counted from the top left.
    std::vector<std::vector<int>> values;
    for (const std::string& row : rows) {
        std::vector<int> line;
        for (char c : row)
            line.push_back(c == '#' ? 0 : 255);
        values.push_back(line);
    }
    return test::rasterFromValues(values);
}

// The pointers in paths borrow from the ring that layer owns; they are valid as long as this
// object keeps that ring.
struct Traced {
    RasterStatus status;
    LayerRing layer;
    std::vector<const Path*> paths;
};

Traced trace(const Raster& picture) {
    Traced traced;
    traced.layer.reset(new PenLayer);
    traced.status = traceOutlines(picture.header, picture.pixels, *traced.layer.head());
    // These checks stand here so that each picture traced through this helper gets them, whatever
    // its test looks at afterwards.
    EXPECT_TRUE(checkLinks(traced.layer.head()));
    EXPECT_TRUE(test::boxesEnclosePoints(traced.layer.head()));
    for (const Path& path : ringOf(traced.layer.head()->paths))
        traced.paths.push_back(&path);
    return traced;
}

// The expected corners and the closed flags run in parallel, one entry per path in the order of
// tracing.
struct TraceCase {
    std::string name;
    std::vector<std::string> rows;
    std::vector<Corners> expected;
    std::vector<int> closed;
};

void PrintTo(const TraceCase& c, std::ostream* os) {
    *os << c.name;
}

class TraceOutlines : public testing::TestWithParam<TraceCase> {};

TEST_P(TraceOutlines, FollowsTheBoundaryPixels) {
    const TraceCase& c = GetParam();
    const Traced traced = trace(inkPicture(c.rows));
    ASSERT_EQ(traced.status, RasterStatus::Done);
    // Corners and flags are collected first and compared as whole lists, so a missing or
    // additional path fails as well.
    std::vector<Corners> corners;
    std::vector<int> closed;
    for (const Path* path : traced.paths) {
        corners.push_back(cornersOf(*path));
        closed.push_back(path->closed);
        EXPECT_EQ(path->dot, 0);
        for (const PathPoint& p : ringOf(path->points)) {
            EXPECT_EQ(p.startAttribute, 0);
            EXPECT_EQ(p.endAttribute, 0);
        }
    }
    EXPECT_EQ(corners, c.expected);
    EXPECT_EQ(closed, c.closed);
}

// Corners are pixel positions, not pixel edges: ink in columns 2 to 11 gives a box from 2 to 11,
// not 12. The start and the direction of travel belong to the expectation too, as in the
// three-pixel stroke, which runs from (3, 1) back to (1, 1). Discarded ink still gives the status
// Done, with no path.
INSTANTIATE_TEST_SUITE_P(
    Cases, TraceOutlines,
    testing::Values(
        TraceCase{"IsolatedPixelIsDiscarded", {".....", "..#..", "....."}, {}, {}},
        TraceCase{"FilledRectangleIsOneClosedPathWithFourSides",
                  {"..............", "..............", "..##########..", "..##########..",
                   "..##########..", "..##########..", "..##########..", "..............",
                   ".............."},
                  {{{2, 2}, {2, 6}, {11, 6}, {11, 2}, {2, 2}}},
                  {1}},
        TraceCase{"InkOnThePictureEdgeIsBoundary",
                  {"##########", "##########", "##########", "##########", "##########"},
                  {{{0, 0}, {0, 4}, {9, 4}, {9, 0}, {0, 0}}},
                  {1}},
        TraceCase{"StrokeOfThreePixels", {".....", ".###.", "....."}, {{{3, 1}, {1, 1}}}, {0}},
        // The two ends are neighbours: closed with two stretches, discarded.
        TraceCase{"StrokeOfTwoPixels", {"....", ".##.", "...."}, {}, {}},
        TraceCase{"DiagonalStroke",
                  {"......", ".#....", "..#...", "...#..", "....#.", "......"},
                  {{{4, 4}, {1, 1}}},
                  {0}},
        TraceCase{
            "TwoSeparateSquares",
            {"........", ".##..##.", ".##..##.", "........"},
            {{{1, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}}, {{5, 2}, {6, 2}, {6, 1}, {5, 1}, {5, 2}}},
            {1, 1}}),
    [](const auto& info) { return info.param.name; });

TEST(TraceOutlinesTest, HollowSquareGivesOuterAndInnerBorder) {
    const Traced traced =
        trace(inkPicture({"#########", "#########", "#########", "###...###", "###...###",
                          "###...###", "#########", "#########", "#########"}));
    // The hole covers columns and rows 3 to 5. Its border runs over the ink around it, not over
    // the hole's own pixels, which gives 2 to 6, while the outer border follows the picture's edge
    // from 0 to 8. The size is asserted because both entries are read next.
    ASSERT_EQ(traced.paths.size(), 2u);
    const Path& outer = *traced.paths[0];
    const Path& inner = *traced.paths[1];
    EXPECT_EQ(outer.closed, 1);
    EXPECT_EQ(inner.closed, 1);
    EXPECT_EQ(outer.boxMin.x, 0);
    EXPECT_EQ(outer.boxMax.x, 8);
    EXPECT_EQ(outer.boxMax.y, 8);
    EXPECT_EQ(inner.boxMin.x, 2);
    EXPECT_EQ(inner.boxMin.y, 2);
    EXPECT_EQ(inner.boxMax.x, 6);
    EXPECT_EQ(inner.boxMax.y, 6);
}

TEST(TraceOutlinesTest, AppendsAfterPathsTheLayerHas) {
    const Raster picture = inkPicture({"....", ".##.", ".##.", "...."});
    LayerRing layer(new PenLayer);
    ringAppend(layer.head()->paths, makePath(100, 100, 200, 200));
    // Comparing this pointer later shows that the head of the ring is still the same path; the
    // count of 2 then places the new one behind it.
    const Path* first = layer.head()->paths;
    ASSERT_EQ(traceOutlines(picture.header, picture.pixels, *layer.head()), RasterStatus::Done);
    EXPECT_EQ(layer.head()->paths, first);
    EXPECT_EQ(ringSize(layer.head()->paths), 2u);
    EXPECT_TRUE(checkLinks(layer.head()));
}

TEST(TraceOutlinesTest, BlockPathsLieInPictureCoordinates) {
    Raster block = inkPicture({".....", ".###.", "....."});
    block.originX = 30;
    block.originY = -4;
    LayerRing layer(new PenLayer);
    ASSERT_EQ(traceOutlines(block, *layer.head()), RasterStatus::Done);
    ASSERT_NE(layer.head()->paths, nullptr);
    // In the block itself the stroke runs from (3, 1) to (1, 1); adding the origin (30, -4) gives
    // (33, -3) and (31, -3). The box has to move along with the points.
    EXPECT_EQ(cornersOf(*layer.head()->paths), (Corners{{33, -3}, {31, -3}}));
    EXPECT_EQ(layer.head()->paths->boxMin.x, 31);
    EXPECT_EQ(layer.head()->paths->boxMax.y, -3);
}

TEST(TraceOutlinesTest, RefusesPicturesThatDoNotMatchTheirPixels) {
    const Raster picture = inkPicture({"##", "##"});
    PenLayer layer;
    // Three refusals follow: a depth that does not fit, 3 pixels for a picture of 2 x 2, and a
    // picture without size, which has a status of its own. The null ring at the end shows that
    // none of them added a path.
    Picture deep = picture.header;
    deep.bitsPerPixel = 1;
    EXPECT_EQ(traceOutlines(deep, picture.pixels, layer), RasterStatus::Unusable);
    EXPECT_EQ(traceOutlines(picture.header, std::span(picture.pixels).first(3), layer),
              RasterStatus::Unusable);
    Picture empty;
    EXPECT_EQ(traceOutlines(empty, {}, layer), RasterStatus::Empty);
    EXPECT_EQ(layer.paths, nullptr);
}

// Random pictures: every path's corners are ink pixels inside the picture, every stretch is one
// of the eight directions, closed paths end where they start, and no path is a lone pixel. The
// later rounds are wider than one or two words of 64 pixels.
TEST(TraceOutlinesTest, RandomPicturesGiveSoundPaths) {
    std::mt19937 random(11);
    for (int round = 0; round < 40; ++round) {
        // Rounds 0 to 29 have widths of 1 to 17. From round 30 the widths are 55, 64, 73 and so on
        // up to 136, so one picture fills a word of 64 exactly and others reach into a second or
        // third.
        const int width = round < 30 ? 1 + round % 17 : 55 + (round - 30) * 9;
        const int height = 1 + (round * 5) % 13;
        // The share of ink grows from 0.2 in the first round to 0.98 in the last, from scattered
        // pixels to nearly solid areas.
        std::bernoulli_distribution ink(0.2 + 0.02 * round);
        std::vector<std::string> rows(height, std::string(width, '.'));
        for (std::string& row : rows)
            for (char& c : row)
                c = ink(random) ? '#' : '.';
        SCOPED_TRACE(testing::Message() << "round " << round);
        const Traced traced = trace(inkPicture(rows));
        ASSERT_EQ(traced.status, RasterStatus::Done);
        for (const Path* path : traced.paths) {
            const Corners corners = cornersOf(*path);
            ASSERT_GE(corners.size(), 2u);
            for (const auto& [x, y] : corners) {
                // This has to be an assertion that ends the test, since the next line uses the
                // corner as an index into the rows.
                ASSERT_TRUE(x >= 0 && x < width && y >= 0 && y < height);
                EXPECT_EQ(rows[std::size_t(y)][std::size_t(x)], '#');
            }
            for (const PathPoint& p : ringOf(path->points)) {
                const double dx = std::abs(p.end.x - p.start.x);
                const double dy = std::abs(p.end.y - p.start.y);
                // A stretch may span many pixels, so its direction is judged by its extents: one
                // of them is 0, or both are equal on a diagonal. The check after it rules out a
                // stretch without length.
                EXPECT_TRUE(dx == 0 || dy == 0 || dx == dy) << dx << "," << dy;
                EXPECT_FALSE(dx == 0 && dy == 0);
            }
            if (path->closed) {
                EXPECT_EQ(corners.front(), corners.back());
            }
        }
    }
}

// A picture's paths do not depend on where its ink lies along the rows: moved right by any
// number of background columns (across the words of 64 pixels the tracing looks at), the same
// paths come out, moved as far.
TEST(TraceOutlinesTest, InkMovedAlongTheRowsGivesTheSamePathsMoved) {
    std::mt19937 random(5);
    std::bernoulli_distribution ink(0.45);
    std::vector<std::string> rows(9, std::string(70, '.'));
    for (std::string& row : rows)
        for (char& c : row)
            c = ink(random) ? '#' : '.';
    auto tracedCorners = [](const std::vector<std::string>& picture) {
        // The loop binds to a member of the temporary Traced, which therefore lives until the loop
        // ends; the corners are gathered before its ring is freed.
        std::vector<Corners> corners;
        for (const Path* path : trace(inkPicture(picture)).paths)
            corners.push_back(cornersOf(*path));
        return corners;
    };
    const std::vector<Corners> expected = tracedCorners(rows);
    // Without this, a picture that gave no paths would let the comparisons below pass without
    // testing anything.
    ASSERT_FALSE(expected.empty());
    // The shifts are 1, 4, 7 and so on up to 130, so the 70 columns of ink start at many different
    // places within a word, 64 among them.
    for (int shift = 1; shift <= 130; shift += 3) {
        SCOPED_TRACE(shift);
        // Background is added on both sides, so ink that lay on the picture's left or right edge
        // no longer does. The paths must stay the same, which means that outside the picture
        // counts as background.
        std::vector<std::string> moved;
        for (const std::string& row : rows)
            moved.push_back(std::string(std::size_t(shift), '.') + row + "..");
        std::vector<Corners> corners = tracedCorners(moved);
        // Taking the shift off x brings the paths back to the unmoved picture; y was not changed.
        for (Corners& path : corners)
            for (auto& [x, y] : path)
                x -= shift;
        EXPECT_EQ(corners, expected);
    }
}

} // namespace
} // namespace brenvox
