// Placing an imported plot drawing without a window: the fit into a picture, the stretch, the
// pens of imported layers and the conversion between resolutions; the imported layer tied to
// its rectangle through drags, ticks and put-backs, and the tools that end the tie.
#include "view/ImportPlacement.h"
#include "view/ToolDispatcher.h"

#include "model/CleanUp.h"
#include "model/RingOps.h"

#include "support/Drawing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brenvox {
namespace {

using test::Corners;

// A read drawing of two pens, `width` by `height` plot units.
LayerRing readDrawing(double width, double height) {
    return test::buildDrawing({{1, {{{0, 0}, {width, 0}}}}, {2, {{{0, height}, {width / 2, 0}}}}});
}

Bounds boundsOf(PenLayer* head) {
    return drawingBounds(head);
}

TEST(ImportPlacement, ABitmapImportShrinksIntoThePicture) {
    struct Case {
        double width, height, a, b;
        DRect area;
    };
    for (const Case& c : std::vector<Case>{
             {2000, 500, 0, 0, {0, 0, 1000, 250}},       // rx = 2 > ry = 0.625
             {2000, 500, 600, 0, {600, 0, 1000, 100}},   // rx = 5
             {500, 1600, 0, 0, {0, 0, 250, 800}},        // ry = 2 > rx
             {300, 200, 100, 100, {100, 100, 400, 300}}, // fits: unchanged
             {2000, 0, 0, 0, {0, 0, 1000, 0}},           // no height
             {0, 500, 0, 0, {0, 0, 0, 500}},             // no width
             {300, 200, 1000, 0, {1000, 0, 1000, 0.0}},  // on the last column
         }) {
        ImportTarget target;
        target.kind = DocumentKind::Bitmap;
        target.a = c.a;
        target.b = c.b;
        target.pictureWidth = 1000;
        target.pictureHeight = 800;
        std::optional<PlacedImport> placed =
            placeImport(readDrawing(c.width, c.height), target, 257);
        ASSERT_TRUE(placed);
        const DRect& area = placed->area;
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " at " << c.a);
        for (double v : {area.left, area.top, area.right, area.bottom})
            EXPECT_TRUE(std::isfinite(v));
        if (c.a == 1000) {
            EXPECT_EQ(area.left, 1000);
            EXPECT_LE(area.right, 1000);
        } else {
            EXPECT_DOUBLE_EQ(area.left, c.area.left);
            EXPECT_DOUBLE_EQ(area.top, c.area.top);
            EXPECT_DOUBLE_EQ(area.right, c.area.right);
            EXPECT_DOUBLE_EQ(area.bottom, c.area.bottom);
        }
        // One layer of the given pen, holding both pens' paths, within the area.
        PenLayer* layer = placed->layer.head();
        EXPECT_TRUE(checkLinks(layer));
        EXPECT_EQ(ringSize(layer), 1u);
        EXPECT_EQ(layer->pen, 257);
        EXPECT_EQ(ringSize(layer->paths), 2u);
        EXPECT_TRUE(test::boxesEnclosePoints(layer));
        const Bounds bounds = boundsOf(layer);
        EXPECT_NEAR(bounds.maxX, area.right, 1e-9);
        EXPECT_NEAR(bounds.maxY, area.bottom, 1e-9);
    }
    EXPECT_FALSE(placeImport(LayerRing{}, ImportTarget{}, 257));
}

TEST(ImportPlacement, AVectorImportIsPlacedAtTheClickInDocumentUnits) {
    ImportTarget target;
    target.kind = DocumentKind::Vector;
    target.zoom = 2.0;
    target.a = 50;
    target.b = 40;
    target.scale = 254.0 / 1016.0; // a 1016-per-inch plot into a stitch document
    std::optional<PlacedImport> placed = placeImport(readDrawing(4000, 2000), target, 357);
    ASSERT_TRUE(placed);
    const Bounds bounds = boundsOf(placed->layer.head());
    EXPECT_DOUBLE_EQ(bounds.minX, 50);
    EXPECT_DOUBLE_EQ(bounds.minY, 40);
    EXPECT_DOUBLE_EQ(bounds.maxX, 1050);
    EXPECT_DOUBLE_EQ(bounds.maxY, 540);
    // The area is in view units: 20 pixels of margin at zoom 2 are 10 units.
    EXPECT_DOUBLE_EQ(placed->area.left, 60);
    EXPECT_DOUBLE_EQ(placed->area.top, 50);
    EXPECT_DOUBLE_EQ(placed->area.right, 1060);
    EXPECT_DOUBLE_EQ(placed->area.bottom, 550);
}

TEST(ImportPlacement, TheStretchFillsTheAreaAndSurvivesAFlatDrawing) {
    LayerRing drawing = test::buildDrawing({{1, {{{0, 0}, {10, 10}}}}, {357, {{{5, 5}, {15, 5}}}}});
    stretchImported(drawing.head(), {30, 40, 50, 60}, DocumentKind::Vector, 2.0);
    EXPECT_TRUE(checkLinks(drawing.head()));
    EXPECT_EQ(test::describe(drawing.head()).back().paths,
              (std::vector<Corners>{{{20, 30}, {40, 30}}})); // no height: moved, not scaled
    EXPECT_EQ(test::describe(drawing.head()).front().paths,  // the other layer stays
              (std::vector<Corners>{{{0, 0}, {10, 10}}}));
    fitIntoRect(drawing.head(), 0, 0, 80, 60); // the drawing spans (0, 0) to (40, 30)
    EXPECT_EQ(test::describe(drawing.head()).front().paths,
              (std::vector<Corners>{{{0, 0}, {20, 20}}}));
    EXPECT_TRUE(test::boxesEnclosePoints(drawing.head()));
}

TEST(ImportPlacement, ImportedPensNeverCollide) {
    std::vector<PenListEntry> list{{0, 1, 1, {}}};
    const auto take = [&](DocumentKind kind) {
        const std::optional<int> pen = importPen(list, kind);
        if (pen)
            list.push_back(importEntry(list, *pen));
        return pen;
    };
    EXPECT_EQ(take(DocumentKind::Vector), 357);
    EXPECT_EQ(take(DocumentKind::Vector), 358);
    EXPECT_EQ(list.back().colour, 0xff0000u); // blue
    EXPECT_EQ(list.back().order, 3);
    list.push_back({0, 359, 4, {}}); // Add pen after the imports
    EXPECT_EQ(take(DocumentKind::Vector), 360);
    list.push_back({0, 456, 6, {}});
    EXPECT_EQ(take(DocumentKind::Vector), std::nullopt);
    EXPECT_EQ(importPen(std::vector<PenListEntry>{}, DocumentKind::Bitmap), 257);
}

// A view's tools around an imported layer tied to the last rectangle area, driven through the
// dispatcher as the view drives it, at zoom 1 in a window of 400 x 300 pixels.
struct ImportDesk {
    explicit ImportDesk(DocumentKind kind) {
        geometry.kind = kind;
        geometry.zoom = 1.0f;
        geometry.extentWidth = 850;
        geometry.extentHeight = 600;
        if (kind == DocumentKind::Bitmap)
            firstUpdateBitmap(geometry, 300, 200);
        // The drawing's own pen, and the imported layer over (100, 100) to (200, 150).
        layers = test::buildDrawing({{1, {{{0, 0}, {50, 0}}}},
                                     {357, {{{100, 100}, {200, 150}}, {{100, 150}, {200, 100}}}}});
        penList = {{0, 1, 1, {}}, {0xff0000u, 357, 2, {}}};
        const double m = kind == DocumentKind::Vector ? 20.0 : 0.0;
        rectangles = {{10, 10, 40, 40}, {100 + m, 100 + m, 200 + m, 150 + m}};
        import.importedLayer = true;
        state.tool = ViewTool::AdjustRectangle;
        dispatcher.add(makeImportHandler());
    }
    ToolContext context() {
        drawing.emplace(PenDrawing{layers, penList, working, nullptr, 1016.0});
        ToolContext c{geometry.kind, geometry, state,  rectangles, points,
                      counts,        groups,   scroll, client,     {}};
        c.penDrawing = &*drawing;
        c.import = &import;
        return c;
    }
    template <typename Step>
    ToolEffects run(Step step) {
        ToolContext c = context();
        step(c);
        EXPECT_TRUE(checkLinks(layers.head()));
        return c.effects;
    }
    void press(QPoint p) {
        run([&](ToolContext& c) { dispatcher.leftDown(c, p); });
    }
    void moveTo(QPoint from, QPoint to) {
        const QPoint d = to - from;
        const int steps = std::max(1, std::max(std::abs(d.x()), std::abs(d.y())) / 5);
        for (int i = 1; i <= steps; ++i)
            run([&](ToolContext& c) { dispatcher.mouseMove(c, from + d * i / steps); });
    }
    void release(QPoint p) {
        run([&](ToolContext& c) { dispatcher.leftUp(c, p); });
    }
    ToolEffects tick() {
        return run([&](ToolContext& c) { dispatcher.timer(c); });
    }
    // The box of the imported (last) layer alone, from its stretches.
    Bounds imported() {
        Bounds b{1e300, 1e300, -1e300, -1e300};
        for (const Path& path : ringOf(ringLast(layers.head())->paths))
            for (const PathPoint& p : ringOf(path.points))
                for (const PointRecord& q : {p.start, p.end}) {
                    b.minX = std::min(b.minX, q.x);
                    b.minY = std::min(b.minY, q.y);
                    b.maxX = std::max(b.maxX, q.x);
                    b.maxY = std::max(b.maxY, q.y);
                }
        return b;
    }
    test::LayerSpec own() { return test::describe(layers.head()).front(); }

    ViewGeometry geometry;
    SelectionState state;
    LayerRing layers;
    std::vector<PenListEntry> penList;
    EngraveParamTable working{};
    std::optional<PenDrawing> drawing;
    ImportState import;
    std::vector<DRect> rectangles;
    std::vector<DPoint> points;
    std::vector<int32_t> counts;
    std::vector<GroupEntry> groups;
    QPoint scroll{0, 0};
    QSize client{400, 300};
    ToolDispatcher dispatcher;
};

testing::AssertionResult same(const DRect& a, const DRect& b) {
    if (a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "(" << a.left << ", " << a.top << ", " << a.right << ", " << a.bottom << ")";
}

void expectBounds(const Bounds& b, double l, double t, double r, double bottom) {
    EXPECT_NEAR(b.minX, l, 1e-9);
    EXPECT_NEAR(b.minY, t, 1e-9);
    EXPECT_NEAR(b.maxX, r, 1e-9);
    EXPECT_NEAR(b.maxY, bottom, 1e-9);
}

TEST(ImportTie, TheImportedLayerFollowsItsRectangleThroughDragsAndTicks) {
    ImportDesk desk(DocumentKind::Vector);
    const test::LayerSpec own = desk.own();
    // The bottom-right handle pulled down until the rectangle is twice as high: the corner
    // keeps the proportions, and the drawing doubles with it.
    desk.press({219, 169});
    ASSERT_EQ(desk.state.handle, HandleCode::BottomRight);
    desk.moveTo({219, 169}, {219, 219});
    EXPECT_TRUE(same(desk.rectangles.back(), {120, 120, 320, 220}));
    expectBounds(desk.imported(), 100, 100, 300, 200);
    desk.release({219, 219});

    // A move that takes the rectangle past the window's right edge: each tick of the
    // auto-scroll carries the layer along.
    desk.press({200, 200});
    ASSERT_EQ(desk.state.handle, HandleCode::Move);
    desk.moveTo({200, 200}, {310, 200});
    ASSERT_TRUE(desk.state.autoScrollTimer);
    const DRect before = desk.rectangles.back();
    ASSERT_TRUE(desk.tick().scrollTo);
    EXPECT_EQ(desk.rectangles.back().left, before.left + 5);
    expectBounds(desk.imported(), before.left + 5 - 20, before.top - 20, before.right + 5 - 20,
                 before.bottom - 20);
    desk.release({310, 200});
    EXPECT_EQ(desk.own(), own); // only the imported layer is stretched
    EXPECT_TRUE(desk.import.importedLayer);

    // Dragging another rectangle leaves the imported layer as it is.
    const Bounds tied = desk.imported();
    desk.press({25, 25});
    desk.moveTo({25, 25}, {45, 35});
    desk.release({45, 35});
    EXPECT_FALSE(same(desk.rectangles.front(), {10, 10, 40, 40}));
    expectBounds(desk.imported(), tied.minX, tied.minY, tied.maxX, tied.maxY);
}

TEST(ImportTie, ARectanglePutBackOnThePictureRefitsTheLayer) {
    ImportDesk desk(DocumentKind::Bitmap);
    desk.press({150, 120});
    desk.moveTo({150, 120}, {280, 120}); // beyond the picture's right edge
    EXPECT_GT(desk.imported().maxX, 299);
    desk.release({280, 120});
    EXPECT_TRUE(same(desk.rectangles.back(), {100, 100, 200, 150}));
    expectBounds(desk.imported(), 100, 100, 200, 150);
}

TEST(ImportTie, ANewAreaEndsTheTieAndTheLayerStays) {
    struct Case {
        DocumentKind kind;
        ViewTool tool;
        QPoint from, to;
        bool ends;
        std::size_t rectangles; // left afterwards
    };
    for (const Case& c : std::vector<Case>{
             {DocumentKind::Bitmap, ViewTool::RectangleArea, {50, 50}, {55, 55}, false, 2},
             {DocumentKind::Bitmap, ViewTool::RectangleArea, {50, 50}, {90, 90}, true, 2},
             {DocumentKind::Vector, ViewTool::RectangleArea, {50, 50}, {90, 90}, true, 1},
             {DocumentKind::Bitmap, ViewTool::LineArea, {50, 50}, {50, 50}, true, 1},
             {DocumentKind::Vector, ViewTool::LineArea, {50, 50}, {50, 50}, true, 0},
         }) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " " << int(c.tool));
        ImportDesk desk(c.kind);
        desk.state.tool = c.tool;
        desk.press(c.from);
        desk.moveTo(c.from, c.to);
        desk.release(c.to);
        EXPECT_EQ(desk.import.importedLayer, !c.ends);
        EXPECT_EQ(desk.rectangles.size(), c.rectangles);
        if (c.ends && c.tool == ViewTool::RectangleArea) {
            EXPECT_TRUE(same(desk.rectangles.back(), {50, 50, 90, 90})); // the new one
        }
        if (c.kind == DocumentKind::Bitmap && c.rectangles > 0) {
            EXPECT_TRUE(same(desk.rectangles.front(), {10, 10, 40, 40}));
        }
        EXPECT_EQ(desk.penList.size(), 2u);
        expectBounds(desk.imported(), 100, 100, 200, 150);
    }
}

} // namespace
} // namespace brenvox
