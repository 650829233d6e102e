// Cutting blocks out of a picture and blanking them in the working copy.
#include "output/BlockCut.h"

#include "RasterText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace brenvox {
namespace {

using test::rasterFromValues;
using test::valueAt;

// A 12 x 10 picture whose every pixel value tells its place: 1 + x + 12 y (never 0 or 255).
Raster numberedPicture() {
    // Values run from 1 to 1 + 11 + 12 * 9 = 120, so a 255 found in a block cut from this picture
    // must have been written by the cut.
    std::vector<std::vector<int>> rows(10, std::vector<int>(12));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x)
            rows[y][x] = 1 + x + 12 * y;
    Raster picture = rasterFromValues(rows, 3780);
    return picture;
}

// Repeats the formula of numberedPicture, and the two must change together. It takes picture
// coordinates while valueAt on a block takes block coordinates, so block pixel (0, 0) of a cut
// starting at (3, 3) is compared with numbered(3, 3) = 40.
int numbered(int x, int y) {
    return 1 + x + 12 * y;
}

RasterStatus cut(const Raster& picture, const std::vector<DPoint>& corners, Raster& block) {
    return cutBlock(picture.header, picture.pixels, corners, block);
}

TEST(CutBlock, RectangleTakesThePicturePixelsOfItsBox) {
    const Raster picture = numberedPicture();
    Raster block;
    // Both corners belong to the box: columns 3 to 7 make a width of 5 and rows 3 to 6 a height of
    // 4.
    ASSERT_EQ(cut(picture, rectangleCorners({3, 3, 7, 6}), block), RasterStatus::Done);
    EXPECT_EQ(block.header.width, 5);
    EXPECT_EQ(block.header.height, 4);
    EXPECT_EQ(block.originX, 3);
    EXPECT_EQ(block.originY, 3);
    EXPECT_EQ(block.header.xPelsPerMeter, 3780);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(valueAt(block, x, y), numbered(3 + x, 3 + y)) << x << "," << y;
}

TEST(CutBlock, CornersAreTruncatedAndClampedThreePixelsInside) {
    const Raster picture = numberedPicture();
    struct Case {
        const char* name;
        DRect rectangle;
        int64_t originX, originY;
        int32_t width, height;
    };
    const double nan = std::nan("");
    // In this 12 x 10 picture the box can span columns 3 to 9 and rows 3 to 7, hence the 7 x 5
    // block for rectangles that overshoot everywhere. Truncated runs from (3, 4) to (6, 5);
    // rounding to nearest would start it at (4, 5) instead. A NaN coordinate lands on the lower
    // bound 3, while the far corner (8, 8) keeps its column and is pulled back to row 7, giving 6
    // x 5.
    const Case cases[] = {
        {"Truncated", {3.9, 4.99, 6.2, 5.7}, 3, 4, 4, 2},
        {"BeyondEveryEdge", {-5, -5, 100, 100}, 3, 3, 7, 5},
        {"Enormous", {-1e300, 2, 1e300, 1e300}, 3, 3, 7, 5},
        {"NotANumber", {nan, nan, 8, 8}, 3, 3, 6, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Raster block;
        ASSERT_EQ(cut(picture, rectangleCorners(c.rectangle), block), RasterStatus::Done);
        EXPECT_EQ(block.originX, c.originX);
        EXPECT_EQ(block.originY, c.originY);
        EXPECT_EQ(block.header.width, c.width);
        EXPECT_EQ(block.header.height, c.height);
    }
}

TEST(CutBlock, PixelsOutsideThePolygonBecomeWhite) {
    const Raster picture = numberedPicture();
    Raster block;
    // A right triangle with its long edge from (9, 3) to (3, 7).
    ASSERT_EQ(cut(picture, {{3, 3}, {9, 3}, {3, 7}}, block), RasterStatus::Done);
    ASSERT_EQ(block.header.width, 7);
    ASSERT_EQ(block.header.height, 5);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            // 4 x + 6 y = 24 is the long edge in block coordinates.
            const int side = 4 * x + 6 * y;
            // Pixels on the edge count as inside: (3, 2) gives 24 and keeps its value, (5, 2)
            // gives 32 and is white. Sums from 25 to 30, such as 28 at (4, 2), go unchecked, so
            // the test does not pin down which pixels right beside the slanted edge are kept.
            if (side <= 24) {
                EXPECT_EQ(valueAt(block, x, y), numbered(3 + x, 3 + y));
            } else if (side > 30) {
                EXPECT_EQ(valueAt(block, x, y), 255);
            }
        }
    }
}

TEST(CutBlock, FillFromTheFrameReachesANotch) {
    const Raster picture = numberedPicture();
    Raster block;
    // A U opening upwards: the notch between the arms is outside the polygon.
    const std::vector<DPoint> u = {{3, 3}, {5, 3}, {5, 6}, {7, 6}, {7, 3}, {9, 3}, {9, 7}, {3, 7}};
    // The notch's interior is the single column x = 6 in rows 3 to 5, open only at the top row of
    // the box. A fill has to enter there and run down between the arms without leaking through
    // them.
    ASSERT_EQ(cut(picture, u, block), RasterStatus::Done);
    EXPECT_EQ(valueAt(block, 3, 0), 255);            // the notch at (6, 3)
    EXPECT_EQ(valueAt(block, 3, 2), 255);            // (6, 5)
    EXPECT_EQ(valueAt(block, 3, 3), numbered(6, 6)); // on the notch's lower edge
    EXPECT_EQ(valueAt(block, 1, 2), numbered(4, 5)); // inside the left arm
}

TEST(CutBlock, RefusesWhatCannotBeCut) {
    const Raster picture = numberedPicture();
    Raster block;
    EXPECT_EQ(cut(picture, {}, block), RasterStatus::Empty);

    // Five columns leave no room between the bounds: the first allowed column is 3 and the last is
    // 5 - 3 = 2. The six rows still allow row 3, so the width alone makes the result empty.
    Raster narrow = rasterFromValues({{1, 2, 3, 4, 5},
                                      {1, 2, 3, 4, 5},
                                      {1, 2, 3, 4, 5},
                                      {1, 2, 3, 4, 5},
                                      {1, 2, 3, 4, 5},
                                      {1, 2, 3, 4, 5}});
    EXPECT_EQ(cut(narrow, rectangleCorners({0, 0, 4, 5}), block), RasterStatus::Empty);

    Picture deep = picture.header;
    deep.bitsPerPixel = 24;
    EXPECT_EQ(cutBlock(deep, picture.pixels, rectangleCorners({3, 3, 5, 5}), block),
              RasterStatus::Unusable);
    // The header still promises 12 x 10 pixels, but the span ends after 40 bytes, so the size has
    // to be checked before any pixel is read.
    EXPECT_EQ(cutBlock(picture.header, std::span(picture.pixels).first(40),
                       rectangleCorners({3, 3, 5, 5}), block),
              RasterStatus::Unusable);
    // The same block went through each refused call, so this shows that none of them left pixels
    // behind.
    EXPECT_TRUE(block.pixels.empty());
}

TEST(BlankBlock, WhitensTheBlockInTheWorkingCopy) {
    // A black picture: the triangle's pixels equal the block's and become white; the box's
    // pixels outside the polygon differ from the block's 255 and stay black.
    std::vector<std::vector<int>> black(10, std::vector<int>(12, 0));
    Raster working = rasterFromValues(black, 3780);
    Raster block;
    ASSERT_EQ(cut(working, {{3, 3}, {9, 3}, {3, 7}}, block), RasterStatus::Done);
    ASSERT_TRUE(blankBlock(working.header, working.pixels, block));
    EXPECT_EQ(valueAt(working, 3, 3), 255);
    EXPECT_EQ(valueAt(working, 4, 4), 255);
    // This is block pixel (6, 4), where the block holds 255 and the picture 0. That mismatch is
    // what protects pixels outside the polygon from being blanked.
    EXPECT_EQ(valueAt(working, 9, 7), 0); // in the box, outside the triangle
    EXPECT_EQ(valueAt(working, 2, 3), 0); // outside the box
    EXPECT_EQ(valueAt(working, 10, 8), 0);
}

TEST(BlankBlock, RefusesAPictureThatDoesNotMatch) {
    Raster working = numberedPicture();
    Raster block;
    ASSERT_EQ(cut(working, rectangleCorners({3, 3, 5, 5}), block), RasterStatus::Done);
    // Taken after the cut, so the final comparison shows that a refused call changes no pixel, not
    // even some before it gives up.
    const std::vector<uint8_t> before = working.pixels;
    Picture wrongRows = working.header;
    wrongRows.rowLength = 16;
    EXPECT_FALSE(blankBlock(wrongRows, working.pixels, block));
    EXPECT_FALSE(blankBlock(working.header, std::span(working.pixels).first(50), block));
    // The header keeps its 3 x 3 size while the pixels are gone. This case comes last because it
    // ruins the block the earlier refusals need.
    block.pixels.clear();
    EXPECT_FALSE(blankBlock(working.header, working.pixels, block));
    EXPECT_EQ(working.pixels, before);
}

} // namespace
} // namespace brenvox
