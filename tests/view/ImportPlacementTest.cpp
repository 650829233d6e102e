// Placing an imported plot drawing without a window: the fit into a picture, the stretch, the
// pens of imported layers and the conversion between resolutions.
#include "view/ImportPlacement.h"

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

} // namespace
} // namespace brenvox
