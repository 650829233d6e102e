// Rotation of the paths inside the line area without a window: the overlay's clicks, a quarter
// turn and its undo, and a turn below 0 that moves the drawing and the undo records together.
#include "view/Rotation.h"

#include "model/CleanUp.h"
#include "model/RingOps.h"

#include "support/Drawing.h"

#include <gtest/gtest.h>

namespace brenvox {
namespace {

// Pen 1: P inside the square line area (view 110, 60 to 170, 160 at zoom 1), Q far outside.
struct Turntable {
    Turntable() {
        layers = test::buildDrawing({{1, {{{100, 100}, {140, 100}}, {{400, 400}, {410, 400}}}}});
        penList = {{0, 1, 1, {}}};
        geometry.kind = DocumentKind::Vector;
        geometry.zoom = 1.0f;
        geometry.extentWidth = 850;
        geometry.extentHeight = 600;
        std::vector<DRect> rectangles{{110, 60, 170, 160}};
        areaToLineArea(rectangles, linePoints, counts, backup);
        EXPECT_TRUE(rectangles.empty());
    }
    PenDrawing drawing() { return {layers, penList, working, nullptr, 1016.0}; }
    void press(QPoint p) {
        rotationPress(overlay, editor, layers.head(), linePoints, backup, 1.0, p);
    }
    RotationResult release(QPoint from, QPoint to) {
        PenDrawing d = drawing();
        RotationScene scene{d, editor, geometry, linePoints, backup};
        const RotationResult result = rotationRelease(overlay, scene, from, to, {0, 0}, {600, 400});
        EXPECT_TRUE(checkLinks(layers.head()));
        EXPECT_EQ(ringSize(layers.head()), penList.size());
        return result;
    }
    test::Corners cornersOf(std::size_t layer, std::size_t path) {
        const Path* p = layerAt(layers.head(), layer)->paths;
        for (std::size_t i = 0; i < path; ++i)
            p = p->next;
        return test::cornersOf(*p);
    }

    LayerRing layers;
    std::vector<PenListEntry> penList;
    EngraveParamTable working{};
    ViewGeometry geometry;
    std::vector<DPoint> linePoints;
    std::vector<int32_t> counts;
    std::vector<DPoint> backup;
    RotationOverlay overlay;
    PenEditor editor;
};

void expectNear(const test::Corners& actual, const test::Corners& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i].first, expected[i].first, 1e-6) << i;
        EXPECT_NEAR(actual[i].second, expected[i].second, 1e-6) << i;
    }
}

TEST(Rotation, TheArrowMakesALineAreaAndClicksShowAndHideTheOverlay) {
    Turntable t;
    EXPECT_EQ(t.counts, (std::vector<int32_t>{4}));
    ASSERT_EQ(t.linePoints.size(), 4u);
    EXPECT_EQ(t.linePoints[1].x, 170); // top-left, top-right, bottom-right, bottom-left
    EXPECT_EQ(t.linePoints[3].y, 160);
    // What an earlier press left in the backup is not turned with the new area.
    {
        std::vector<DRect> rectangles{{0, 0, 50, 50}};
        std::vector<DPoint> line;
        std::vector<int32_t> counts;
        std::vector<DPoint> backup{{300, 300}, {400, 300}, {350, 400}};
        areaToLineArea(rectangles, line, counts, backup);
        ASSERT_EQ(backup.size(), 4u);
        EXPECT_EQ(backup[2].x, 50);
    }

    t.press({150, 150});
    EXPECT_TRUE(t.overlay.shown);
    EXPECT_EQ(t.overlay.centre.x, 140);
    EXPECT_EQ(t.overlay.centre.y, 110);
    t.press({150, 150}); // inside the shown overlay: hidden
    EXPECT_FALSE(t.overlay.shown);
    // The centre is grabbed whether or not the overlay shows, and follows the mouse.
    t.press({141, 112});
    EXPECT_TRUE(t.overlay.centreGrabbed);
    rotationMove(t.overlay, t.editor, 1.0, {141, 112}, {130, 100});
    EXPECT_EQ(t.overlay.centre.x, 130);
    t.release({141, 112}, {130, 100});
    EXPECT_FALSE(t.overlay.centreGrabbed);
    t.press({150, 150});
    EXPECT_TRUE(t.overlay.shown);
    EXPECT_EQ(t.overlay.centre.x, 130); // where it was left
}

TEST(Rotation, AQuarterTurnTurnsThePathsAndTheAreaAndUndoPutsThemBack) {
    Turntable t;
    t.press({150, 150});
    t.press({112, 62}); // the top-left corner mark
    ASSERT_TRUE(t.overlay.cornerGrabbed);
    ASSERT_NE(t.editor.preview(), nullptr);
    // A = (112, 62) about C = (140, 110) a quarter turn on: B = (188, 82).
    rotationMove(t.overlay, t.editor, 1.0, {112, 62}, {188, 82});
    expectNear(test::cornersOf(*t.editor.preview()->paths), {{110, 70}, {110, 110}});
    const RotationResult result = t.release({112, 62}, {188, 82});
    EXPECT_TRUE(result.turned);
    EXPECT_EQ(t.editor.preview(), nullptr);
    EXPECT_EQ(t.penList.size(), 2u);
    expectNear(t.cornersOf(1, 0), {{110, 70}, {110, 110}});
    // The square turned about its centre is the same square, its corners one further on.
    EXPECT_EQ(t.linePoints[0].x, 190);
    EXPECT_EQ(t.linePoints[0].y, 80);
    EXPECT_TRUE(t.overlay.shown);

    PenDrawing d = t.drawing();
    ASSERT_TRUE(t.editor.undo(d));
    EXPECT_EQ(t.penList.size(), 1u);
    expectNear(t.cornersOf(0, 1), {{100, 100}, {140, 100}});
}

TEST(Rotation, ATurnBelowZeroMovesTheDrawingAndTheUndoRecordsAlike) {
    Turntable t;
    // R stays in the drawing throughout: it moves with it.
    t.layers = test::buildDrawing(
        {{1, {{{100, 100}, {140, 100}}, {{400, 400}, {410, 400}}, {{600, 500}, {610, 500}}}}});
    // An earlier extraction whose record must stay with the drawing: Q into a pen of its own.
    PenDrawing d = t.drawing();
    ASSERT_EQ(t.editor.extractPaths(d, rectanglePolygon({410, 410, 440, 430}), 1.0),
              Extraction::Taken);
    t.press({150, 150});
    t.overlay.centre = {25, 110}; // pivot (5, 90) in drawing units
    t.press({112, 62});
    ASSERT_TRUE(t.overlay.cornerGrabbed);
    // A quarter turn about (25, 110): A = (112, 62) becomes B = (73, 197).
    t.release({112, 62}, {73, 197});
    const Bounds bounds = drawingBounds(t.layers.head());
    EXPECT_GE(bounds.minX, 0.0);
    EXPECT_GE(bounds.minY, 0.0);
    for (const DPoint& p : t.linePoints)
        EXPECT_GE(p.x, 0.0);
    // Undo twice: every path comes back, P, Q and R at their old distances.
    PenDrawing after = t.drawing();
    ASSERT_TRUE(t.editor.undo(after));
    ASSERT_TRUE(t.editor.undo(after));
    ASSERT_EQ(t.penList.size(), 1u);
    const test::Corners r = t.cornersOf(0, 0);
    const test::Corners p = t.cornersOf(0, 1);
    const test::Corners q = t.cornersOf(0, 2);
    EXPECT_NEAR(r[0].first - p[0].first, 500, 1e-6);
    EXPECT_NEAR(r[0].second - p[0].second, 400, 1e-6);
    EXPECT_NEAR(q[0].first - p[0].first, 300, 1e-6);
    EXPECT_NEAR(q[0].second - p[0].second, 300, 1e-6);
}

TEST(Rotation, ACornerDragWithoutACompletePathTurnsNothing) {
    Turntable t;
    t.layers = test::buildDrawing({{1, {{{100, 100}, {300, 100}, {120, 100}}}}}); // crosses
    t.press({150, 150});
    t.press({112, 62});
    const RotationResult result = t.release({112, 62}, {188, 82});
    EXPECT_FALSE(result.turned);
    EXPECT_EQ(t.linePoints[0].x, 110);
    EXPECT_EQ(t.editor.undoCount(), 0u);
}

} // namespace
} // namespace brenvox
