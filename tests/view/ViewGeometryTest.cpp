// The view's fit, scroll sizes, Restore picture and zooming.
#include "view/ViewGeometry.h"

#include "support/Drawing.h"

#include <gtest/gtest.h>

namespace brenvox {
namespace {

using test::buildDrawing;

// One fit to check: the drawing's extent, the zoom it must get, and the scroll sizes that follow
// at that zoom. The zooms are powers of two, so exact float comparison is sound.
struct FitCase {
    const char* name;
    double width;
    double height;
    float zoom;
    ScrollSizes sizes;
};

class FitTest : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitTest, FitsHalvingUntilTheDrawingWithItsMarginFits) {
    const FitCase& c = GetParam();
    // A single path from the origin to (width, height) makes the box corner equal the extent under
    // test.
    LayerRing drawing = buildDrawing({{1, {{{0, 0}, {c.width, c.height}}}}});
    ViewGeometry geometry;
    firstUpdateVector(geometry, drawing.head());
    EXPECT_EQ(geometry.extentWidth, c.width);
    EXPECT_EQ(geometry.extentHeight, c.height);
    EXPECT_EQ(geometry.zoom, c.zoom);
    EXPECT_EQ(geometry.fittedZoom, c.zoom);
    EXPECT_EQ(scrollSizes(geometry, ScrollMargin::Standard), c.sizes);
}

// The standard margin adds 40 to each scaled side: 2000 * 0.25 + 40 = 540. The second size is half
// the total and the third matches a fiftieth, rounded down (290 gives 5). At zoom 1, HeightDecides
// would need 561 + 40 = 601, which no longer fits; at 0.5 its 320.5 is cut to 320.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitTest,
    ::testing::Values(FitCase{"Quarter", 2000, 1000, 0.25f, {{540, 290}, {270, 145}, {10, 5}}},
                      FitCase{"FitsAtOne", 800, 500, 1.0f, {{840, 540}, {420, 270}, {16, 10}}},
                      FitCase{"HeightDecides", 100, 561, 0.5f, {{90, 320}, {45, 160}, {1, 6}}},
                      FitCase{"Empty", 0, 0, 1.0f, {{40, 40}, {20, 20}, {0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The width comes from the first layer and the height from the second, so looking at one layer
// alone would fail.
TEST(ViewGeometry, ExtentIsTheLargestBoxCornerOfAnyPath) {
    LayerRing drawing = buildDrawing({{1, {{{0, 0}, {300, 10}}}}, {2, {{{5, 5}, {20, 700}}}}});
    ViewGeometry geometry;
    firstUpdateVector(geometry, drawing.head());
    EXPECT_EQ(geometry.extentWidth, 300);
    EXPECT_EQ(geometry.extentHeight, 700);
    EXPECT_EQ(geometry.zoom, 0.5f);
}

TEST(ViewGeometry, RestorePictureUsesTheSmallerMarginAndTheFittedZoom) {
    LayerRing drawing = buildDrawing({{1, {{{0, 0}, {800, 500}}}}});
    ViewGeometry geometry;
    firstUpdateVector(geometry, drawing.head());
    std::vector<DRect> rectangles;
    std::vector<DPoint> points;
    // Moves the zoom to 2 first, so the expected 1 can only come from the restore. The smaller
    // margin then adds 20 in all: 800 + 20 = 820.
    zoomIn(geometry, rectangles, points);
    restorePicture(geometry);
    EXPECT_EQ(geometry.zoom, 1.0f);
    EXPECT_EQ(scrollSizes(geometry, ScrollMargin::Restore).total, QSize(820, 520));
}

TEST(ViewGeometry, BitmapBoundsStartOneShortAndRestoreToThePictureSize) {
    ViewGeometry geometry;
    firstUpdateBitmap(geometry, 1000, 800);
    EXPECT_EQ(geometry.pictureBounds, (PictureBounds{0, 0, 999, 799}));
    EXPECT_EQ(scrollSizes(geometry, ScrollMargin::Standard).total, QSize(1040, 840));
    std::vector<DRect> rectangles;
    std::vector<DPoint> points;
    // Leaves zoom 1 so that the restore has something to undo; the bounds come back as 1000 by
    // 800, not the initial 999 by 799.
    zoomOut(geometry, rectangles, points);
    restorePicture(geometry);
    EXPECT_EQ(geometry.zoom, 1.0f);
    EXPECT_EQ(geometry.pictureBounds, (PictureBounds{0, 0, 1000, 800}));
}

// Odd sizes tell the two sources apart. From bounds of 100, zooming in gives 200, where the
// precise 101 would give 202. Back up from 0.5, the precise 50.5 gives 101, where doubling the
// bounds of 50 would give 100.
TEST(ViewGeometry, BitmapZoomDoublesBoundsAboveOneAndThePreciseSizeBelow) {
    ViewGeometry geometry;
    firstUpdateBitmap(geometry, 101, 51);
    std::vector<DRect> rectangles{{1, 1, 2, 2}};
    std::vector<DPoint> points{{3, 3}};
    zoomIn(geometry, rectangles, points);
    EXPECT_EQ(geometry.pictureBounds, (PictureBounds{0, 0, 200, 100}));
    zoomOut(geometry, rectangles, points);
    zoomOut(geometry, rectangles, points); // at 1: the precise size halves as well
    EXPECT_EQ(geometry.zoom, 0.5f);
    EXPECT_EQ(geometry.pictureBounds, (PictureBounds{0, 0, 50, 25}));
    EXPECT_EQ(geometry.preciseWidth, 50.5);
    zoomIn(geometry, rectangles, points); // below 1: bounds from the precise size
    EXPECT_EQ(geometry.pictureBounds, (PictureBounds{0, 0, 101, 51}));
    // A bitmap document's areas are in picture pixels and never move.
    EXPECT_EQ(rectangles.front().left, 1);
    EXPECT_EQ(points.front().x, 3);
}

TEST(ViewGeometry, ZoomHasNoLimits) {
    ViewGeometry geometry;
    geometry.kind = DocumentKind::Vector;
    std::vector<DRect> rectangles;
    std::vector<DPoint> points;
    for (int i = 0; i < 3; ++i)
        zoomIn(geometry, rectangles, points);
    EXPECT_EQ(geometry.zoom, 8.0f);
    geometry.zoom = 0.125f;
    zoomOut(geometry, rectangles, points);
    EXPECT_EQ(geometry.zoom, 0.0625f);
}

// Areas include the 20-pixel margin in drawing units, 20 / zoom, so going from zoom 4 to 8 shrinks
// it from 5 to 2.5 and every coordinate drops by 2.5.
TEST(ViewGeometry, ZoomingShiftsVectorAreasToTheNewMargin) {
    ViewGeometry geometry;
    geometry.kind = DocumentKind::Vector;
    geometry.zoom = 4.0f;
    std::vector<DRect> rectangles{{5, 2, 30, 40}, {100, 100, 200, 200}};
    std::vector<DPoint> points{{5, 1}, {2.5, 10}};
    zoomIn(geometry, rectangles, points); // 20 / 8 = 2.5, clamped at 0
    ASSERT_EQ(rectangles.size(), 1u);     // only the first area survives
    EXPECT_EQ(rectangles[0].left, 2.5);
    EXPECT_EQ(rectangles[0].top, 0.0);
    EXPECT_EQ(rectangles[0].right, 27.5);
    EXPECT_EQ(rectangles[0].bottom, 37.5);
    EXPECT_EQ(points[0].x, 2.5);
    EXPECT_EQ(points[0].y, 0.0);
    EXPECT_EQ(points[1].x, 0.0);
    // Clamping is not undone: the top began at 2, was held at 0 and returns as 2.5.
    zoomOut(geometry, rectangles, points); // 10 / 4 = 2.5 added, no clamping
    EXPECT_EQ(rectangles[0].left, 5.0);
    EXPECT_EQ(rectangles[0].top, 2.5);
    EXPECT_EQ(points[1].x, 2.5);
}

// The mouse position comes first, then the scroll position. Zooming in on a bitmap gives 2 * 10 +
// 100 = 120; a vector drawing gets 20 less because its margin does not scale. Zooming out gives
// (300 - 100) / 2 = 100, plus 10 for a vector drawing.
TEST(ViewGeometry, ZoomClicksKeepThePointUnderTheMouse) {
    EXPECT_EQ(zoomInScrollTarget(DocumentKind::Vector, {100, 50}, {10, 20}), QPoint(100, 70));
    EXPECT_EQ(zoomInScrollTarget(DocumentKind::Bitmap, {100, 50}, {10, 20}), QPoint(120, 90));
    EXPECT_EQ(zoomOutScrollTarget(DocumentKind::Bitmap, {100, 50}, {300, 200}), QPoint(100, 75));
    EXPECT_EQ(zoomOutScrollTarget(DocumentKind::Vector, {100, 50}, {300, 200}), QPoint(110, 85));
    EXPECT_TRUE(zoomScrolls({850, 600}, {900, 700}));
    // A larger width is not enough when the heights are equal.
    EXPECT_FALSE(zoomScrolls({850, 600}, {900, 600}));
}

} // namespace
} // namespace brenvox
