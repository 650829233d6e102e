// Pen editing without a window: extraction, Delete's drop, Undo, the moves, the pen numbers.
#include "view/PenEditing.h"

#include "model/RingOps.h"
#include "platform/MessageService.h"
#include "texts/TextTable.h"

#include "support/Drawing.h"

#include <gtest/gtest.h>

namespace brenvox {
namespace {

using test::Corners;
using test::LayerSpec;

// Runs the pen editor on three hand-made layers and compares the drawing after each step. An
// extraction moves the paths inside a polygon from their pens to a new marked layer at the end of
// the ring and writes an undo record; a drop, the second half of Delete, removes that layer but
// keeps the record. Undo takes the records newest first and returns the paths to their source
// pens. Layers, pen list and parameter tables have to change together, so the Bench helpers check
// the links and the counts after each operation.
const Corners A{{0, 0}, {10, 0}};
const Corners B{{100, 100}, {110, 110}};
const Corners C{{120, 100}, {130, 100}};
const Corners D{{300, 300}, {310, 300}};
const Corners E{{0, 400}, {10, 400}};

// Pens 1, 3 and 5 at zoom 1: a path's point (x, y) is view point (x + 20, y + 20).
struct Bench {
    // Pen 3 gets values in both tables that differ from those of a reset record, so that a reset
    // and its undo both show. The pen list follows the order of the layers.
    Bench() {
        layers = test::buildDrawing({{1, {A}}, {3, {B, C, D}}, {5, {E}}});
        penList = {{0xff, 1, 1, "a"}, {0xff00, 3, 2, "b"}, {0xff0000, 5, 3, "c"}};
        for (auto* table : {&working, &document}) {
            (*table)[3].outlineSpeed = 50.0f;
            (*table)[3].workMode = 9;
        }
    }
    PenDrawing drawing() { return {layers, penList, working, &document, 1016.0}; }
    Extraction extract(const QPolygon& polygon) {
        PenDrawing d = drawing();
        const Extraction result = editor.extractPaths(d, polygon, 1.0);
        EXPECT_TRUE(checkLinks(layers.head()));
        // One list entry per layer is the rule that extraction, drop and undo all have to keep,
        // even when nothing was taken.
        EXPECT_EQ(ringSize(layers.head()), penList.size());
        return result;
    }
    void drop() {
        PenDrawing d = drawing();
        editor.dropExtractedLayer(d);
        EXPECT_TRUE(checkLinks(layers.head()));
        EXPECT_EQ(ringSize(layers.head()), penList.size());
    }
    bool undo() {
        PenDrawing d = drawing();
        const bool undone = editor.undo(d);
        EXPECT_TRUE(checkLinks(layers.head()));
        EXPECT_EQ(ringSize(layers.head()), penList.size());
        return undone;
    }
    std::vector<int> pens() const {
        std::vector<int> result;
        for (const PenListEntry& entry : penList)
            result.push_back(entry.pen);
        return result;
    }
    // The marks in ring order; 1 stands on the current extraction layer, the one a drop removes.
    std::vector<int> marks() const {
        std::vector<int> result;
        for (const PenLayer& layer : ringOf(layers.head()))
            result.push_back(layer.state[1]);
        return result;
    }

    LayerRing layers;
    std::vector<PenListEntry> penList;
    EngraveParamTable working{};
    EngraveParamTable document{};
    PenEditor editor;
};

// View-unit boxes around drawing boxes.
QPolygon around(double l, double t, double r, double b) {
    // The 20 is the margin at zoom 1, so drawing point (90, 90) becomes view point (110, 110).
    return rectanglePolygon({l + 20, t + 20, r + 20, b + 20});
}
const QPolygon AroundBC = around(90, 90, 140, 120);
const QPolygon AroundBCD = around(90, 90, 320, 320);
const QPolygon AroundB = around(95, 95, 115, 115);
const QPolygon AroundD = around(290, 290, 320, 310);
const QPolygon AroundE = around(-10, 390, 20, 410);

TEST(PenEditing, AddPenTakesThePathsInsideIntoANewPenAndUndoGivesThemBack) {
    Bench bench;
    ASSERT_EQ(bench.extract(AroundBC), Extraction::Taken);
    EXPECT_EQ(test::describe(bench.layers.head()),
              (std::vector<LayerSpec>{{1, {A}}, {3, {D}}, {5, {E}}, {257, {B, C}}}));
    EXPECT_EQ(bench.marks(), (std::vector<int>{0, 0, 0, 1}));
    const PenListEntry& entry = bench.penList.back();
    EXPECT_EQ(entry.colour, 0u); // black
    EXPECT_EQ(entry.pen, 257);
    EXPECT_EQ(entry.order, 4);
    EXPECT_EQ(QByteArray::fromStdString(entry.name), textTable().text(5, 8));
    ASSERT_EQ(bench.editor.undoCount(), 1u);
    // One source pen for each path taken, which tells Undo where the path belongs.
    EXPECT_EQ(bench.editor.undoRecord(0).sourcePens, (std::vector<int>{3, 3}));

    ASSERT_TRUE(bench.undo());
    // Undo appends to the end of the source pen's ring, so B and C now follow D instead of
    // preceding it.
    EXPECT_EQ(test::describe(bench.layers.head()),
              (std::vector<LayerSpec>{{1, {A}}, {3, {D, B, C}}, {5, {E}}}));
    EXPECT_EQ(bench.pens(), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(bench.editor.undoCount(), 0u);
    EXPECT_FALSE(bench.undo());
}

TEST(PenEditing, AnEmptiedPenIsResetAndUndoRestoresItsLayerAndRecords) {
    Bench bench;
    ASSERT_EQ(bench.extract(AroundBCD), Extraction::Taken);
    EXPECT_EQ(bench.pens(), (std::vector<int>{1, 5, 257}));
    // The emptied pen leaves the list before the new one is entered: two entries remain, so the
    // new order is 3.
    EXPECT_EQ(bench.penList.back().order, 3);
    // The 50 and the 9 from the bench are gone from both tables, so the values found after Undo
    // have to come from its record.
    for (const EngraveParamTable* table : {&bench.working, &bench.document}) {
        const EngraveParamRecord& record = (*table)[3];
        EXPECT_EQ(record.number, 3);
        EXPECT_EQ(record.workMode, 6);
        EXPECT_EQ(record.sweepDirection, 1);
        EXPECT_EQ(record.scanPrecision, 1016);
        EXPECT_EQ(record.dotting, 1);
        EXPECT_EQ(record.outlineSpeed, 0.0f);
    }

    ASSERT_TRUE(bench.undo());
    // Pen 3 comes back before the first pen above it, with the parameters it had.
    EXPECT_EQ(test::describe(bench.layers.head()),
              (std::vector<LayerSpec>{{1, {A}}, {3, {B, C, D}}, {5, {E}}}));
    EXPECT_EQ(bench.pens(), (std::vector<int>{1, 3, 5}));
    for (const EngraveParamTable* table : {&bench.working, &bench.document}) {
        EXPECT_EQ((*table)[3].outlineSpeed, 50.0f);
        EXPECT_EQ((*table)[3].workMode, 9);
    }
}

TEST(PenEditing, APathCrossingTheBoundaryIsNeverTaken) {
    Bench bench;
    // The polygon holds the path's first stretch; its second starts outside.
    bench.layers = test::buildDrawing({{1, {A}}, {3, {{{300, 300}, {400, 300}, {310, 300}}}}});
    bench.penList.resize(2);
    // Of the path's corners only x 400 lies outside 290 to 320; that is enough to leave the whole
    // path where it is, and no record is written.
    EXPECT_EQ(bench.extract(around(290, 290, 320, 310)), Extraction::NothingInside);
    EXPECT_EQ(bench.editor.undoCount(), 0u);
    EXPECT_EQ(bench.pens(), (std::vector<int>{1, 3}));
    EXPECT_EQ(ringSize(bench.layers.head()->next->paths), 1u);
}

TEST(PenEditing, PenNumbersStayAboveEveryPenAndWithinTheTable) {
    struct Case {
        std::vector<int> pens;
        std::optional<int> next;
    };
    // The next number is one above the highest in use, at least 257 and at most 456; {1, 400, 300}
    // shows that the highest counts and not the last.
    for (const Case& c : std::vector<Case>{{{}, 257},
                                           {{1, 3}, 257},
                                           {{1, 400, 300}, 401}, // an import before Add pen
                                           {{1, 455}, 456},
                                           {{1, 456}, std::nullopt},
                                           {{460, 1}, std::nullopt}}) {
        std::vector<PenListEntry> list;
        for (int pen : c.pens)
            list.push_back({0, pen, 1, {}});
        EXPECT_EQ(nextFreePen(list), c.next) << c.pens.size();
    }

    Bench bench;
    // Only the list entry changes while the layer keeps pen 5, so the limit is seen from the list.
    // The refusal has to come before a path moves: pen 3 still has its three at the end.
    bench.penList.back().pen = 456;
    platform::RecordingMessageService messages;
    EXPECT_EQ(bench.extract(AroundBC), Extraction::PenLimit);
    EXPECT_EQ(messages.texts(), QStringList{interfaceText(3, 9)});
    EXPECT_EQ(bench.editor.undoCount(), 0u);
    EXPECT_EQ(ringSize(bench.layers.head()->next->paths), 3u);
}

TEST(PenEditing, MoveThenDeleteThenUndoTwicePutsEverythingBack) {
    Bench bench;
    // The move: B and C into N1, moved left beyond 0 and corrected to start at 0.
    ASSERT_EQ(bench.extract(AroundBC), Extraction::Taken);
    PenLayer* n1 = ringLast(bench.layers.head());
    // B starts at x 100, and 100 − 200 = −100 would be negative, so the layer is set back by 100:
    // B starts at 0 and C at 20. The 5 downwards needs no correction.
    moveLayerNonNegative(*n1, -200, 5);
    EXPECT_TRUE(checkLinks(bench.layers.head()));
    EXPECT_TRUE(test::boxesEnclosePoints(bench.layers.head()));
    EXPECT_EQ(test::describe(n1).front().paths,
              (std::vector<Corners>{{{0, 105}, {10, 115}}, {{20, 105}, {30, 105}}}));
    // Delete D, the last path of pen 3.
    ASSERT_FALSE(PenEditor::allPathsInside(bench.layers.head(), AroundD, 1.0));
    // B and C have already left pen 3, so taking D empties it. The drop then removes the new
    // layer, while N1 stays, unmarked.
    ASSERT_EQ(bench.extract(AroundD), Extraction::Taken);
    bench.drop();
    EXPECT_EQ(bench.pens(), (std::vector<int>{1, 5, 257}));
    EXPECT_EQ(bench.marks(), (std::vector<int>{0, 0, 0}));

    ASSERT_TRUE(bench.undo()); // D comes back, N1 is marked
    EXPECT_EQ(
        test::describe(bench.layers.head()),
        (std::vector<LayerSpec>{
            {1, {A}}, {3, {D}}, {5, {E}}, {257, {{{0, 105}, {10, 115}}, {{20, 105}, {30, 105}}}}}));
    EXPECT_EQ(bench.marks().back(), 1);
    EXPECT_EQ(bench.document[3].outlineSpeed, 50.0f);
    // The record holds the paths as they were when extracted, so the later move of N1 does not
    // carry over.
    ASSERT_TRUE(bench.undo()); // N1 goes, B and C are back where they were
    EXPECT_EQ(test::describe(bench.layers.head()),
              (std::vector<LayerSpec>{{1, {A}}, {3, {D, B, C}}, {5, {E}}}));
}

TEST(PenEditing, UndoAfterTwoDeletesRemovesNoLayerItDidNotCreate) {
    Bench bench;
    // Takes one path of three, so pen 3 survives and B later returns behind C and D.
    ASSERT_EQ(bench.extract(AroundB), Extraction::Taken);
    bench.drop();
    ASSERT_EQ(bench.extract(AroundE), Extraction::Taken); // empties pen 5
    bench.drop();
    EXPECT_EQ(bench.pens(), (std::vector<int>{1, 3}));
    ASSERT_TRUE(bench.undo());
    EXPECT_EQ(bench.pens(), (std::vector<int>{1, 3, 5}));
    // Pen 5 was made again by Undo and is last; the older Delete created nothing to remove.
    ASSERT_TRUE(bench.undo());
    EXPECT_EQ(test::describe(bench.layers.head()),
              (std::vector<LayerSpec>{{1, {A}}, {3, {C, D, B}}, {5, {E}}}));
}

TEST(PenEditing, AnExtractionLayerEmptiedByALaterOneIsStillUndone) {
    Bench bench;
    ASSERT_EQ(bench.extract(AroundBC), Extraction::Taken);
    ASSERT_EQ(bench.extract(AroundBC), Extraction::Taken); // takes N1 whole
    // N1 is emptied and gone before the new pen is numbered, so 257 is free again and the list
    // looks unchanged.
    EXPECT_EQ(bench.pens(), (std::vector<int>{1, 3, 5, 257}));
    // This Undo has to bring N1 back as pen 257, so that the older record still finds the layer it
    // created and its paths can return to pen 3.
    ASSERT_TRUE(bench.undo());
    EXPECT_EQ(bench.pens(), (std::vector<int>{1, 3, 5, 257}));
    ASSERT_TRUE(bench.undo());
    EXPECT_EQ(test::describe(bench.layers.head()),
              (std::vector<LayerSpec>{{1, {A}}, {3, {D, B, C}}, {5, {E}}}));
}

TEST(PenEditing, ExtractionKeepsDotsAndTheSourcePenInTheRecord) {
    Bench bench;
    bench.layers.head()->next->paths->dot = 1; // B stands for a laser dot
    ASSERT_EQ(bench.extract(AroundBC), Extraction::Taken);
    const Path* copy = ringLast(bench.layers.head())->paths;
    EXPECT_EQ(copy->dot, 1);
    EXPECT_EQ(copy->next->dot, 0);
    // The dot has to reach the undo record as well as the new layer, or B would come back as an
    // ordinary path.
    EXPECT_EQ(bench.editor.undoRecord(0).paths.head()->dot, 1);
    ASSERT_TRUE(bench.undo());
    EXPECT_EQ(bench.layers.head()->next->paths->next->dot, 1); // D, B, C
}

TEST(PenEditing, AllPathsInsideAndTheSelectionPolygons) {
    Bench bench;
    EXPECT_TRUE(PenEditor::allPathsInside(bench.layers.head(), around(-5, -5, 320, 410), 1.0));
    EXPECT_FALSE(PenEditor::allPathsInside(bench.layers.head(), AroundBCD, 1.0));
    EXPECT_TRUE(PenEditor::allPathsInside(nullptr, AroundBCD, 1.0));

    // The rectangle's zoomed edges hold the menu point; the line area's points, truncated, hold
    // the point divided by the zoom.
    const std::vector<DRect> rectangles{{10.7, 10.2, 50.9, 40.5}};
    const std::vector<DPoint> line{{100, 100}, {200, 100}, {150, 200}};
    // At zoom 2 the rectangle's left edge is 10.7 · 2 = 21.4 and its top 20.4, so (21, 20) is a
    // hit only because edges are cut to whole numbers. For the line area the same point becomes
    // about (10, 10), far from the triangle, whereas (300, 240) becomes (150, 120), inside it.
    const auto polygons = selectionPolygons(rectangles, line, 2.0, {21, 20});
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_TRUE(polygons[0].hit);
    EXPECT_EQ(polygons[0].polygon, QPolygon(QList<QPoint>{{10, 10}, {50, 10}, {50, 40}, {10, 40}}));
    EXPECT_FALSE(polygons[1].hit);
    EXPECT_TRUE(selectionPolygons(rectangles, line, 2.0, {300, 240})[1].hit);
    // 50.9 · 2 = 101.8, so x 102 is just past the right edge.
    EXPECT_FALSE(selectionPolygons(rectangles, {}, 2.0, {102, 20})[0].hit);
    EXPECT_TRUE(selectionPolygons({}, {}, 1.0, {0, 0}).empty());
}

TEST(PenEditing, ThePreviewFollowsTheDragWithoutTouchingTheDrawing) {
    Bench bench;
    bench.editor.pickPreview(bench.layers.head(), AroundBC, 1.0);
    ASSERT_NE(bench.editor.preview(), nullptr);
    bench.editor.placePreview(5, 0);
    // Offsets count from the picked position, not from the previous placing: B starts at x 100 +
    // 10 = 110, not at 115.
    bench.editor.placePreview(10, -3);
    EXPECT_TRUE(checkLinks(bench.editor.preview()));
    EXPECT_EQ(test::describe(bench.editor.preview()).front().paths,
              (std::vector<Corners>{{{110, 97}, {120, 107}}, {{130, 97}, {140, 97}}}));
    EXPECT_EQ(test::describe(bench.layers.head())[1], (LayerSpec{3, {B, C, D}}));
    bench.editor.freePreview();
    EXPECT_EQ(bench.editor.preview(), nullptr);
}

} // namespace
} // namespace brenvox
