// The list operations on drawings keep rings sound and copy exactly.
#include "model/RingOps.h"
#include "support/Drawing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace brenvox {
namespace {

using test::buildDrawing;
using test::Corners;
using test::describe;

// Exercises the circular lists that make up a drawing: a ring of layers, whose paths form rings,
// whose stretches form rings again. The tests build a small drawing or single nodes, apply a list
// operation, then compare the contents from the head onwards and check the links separately, since
// a walk along the next links alone would miss a wrong back link. Operations that may change which
// node comes first take the head by reference through headRef(). The owning ring objects free what
// they still hold at the end of a test, so nodes taken out by hand must be deleted or released by
// hand.
std::vector<uint16_t> pens(const PenLayer* head) {
    std::vector<uint16_t> result;
    for (const PenLayer& layer : ringOf(head))
        result.push_back(layer.pen);
    return result;
}

// The new layer belongs to the caller until it is inserted into a ring, whose owner then frees it.
PenLayer* newLayer(uint16_t pen) {
    auto* layer = new PenLayer;
    layer->pen = pen;
    return layer;
}

TEST(Ring, LoneNodeIsARingAndPrimitivesKeepLinks) {
    PathRing ring;
    auto* a = new Path;
    EXPECT_EQ(a->next, a);
    EXPECT_EQ(a->prev, a);
    ringAppend(ring.headRef(), a);
    auto* b = new Path;
    auto* c = new Path;
    ringAppend(ring.headRef(), b);
    // The ring is circular, so inserting before the head is the same position as appending at the
    // end; only the moved head makes c the first node.
    ringInsertBefore(ring.headRef(), a, c); // before the head: becomes head
    EXPECT_EQ(ring.head(), c);
    EXPECT_TRUE(ringLinksSound(ring.head()));
    EXPECT_EQ(ringSize(ring.head()), 3u);

    // Unlinking returns the node that followed, and does not free the one taken out, hence the
    // deletes below.
    EXPECT_EQ(ringUnlink(ring.headRef(), c), a); // head goes, head moves on
    EXPECT_EQ(ring.head(), a);
    EXPECT_TRUE(ringLinksSound(ring.head()));
    delete c;
    // b is the last node, so its successor wraps round to the head a.
    EXPECT_EQ(ringUnlink(ring.headRef(), b), a);
    delete b;
    // A lone node has no other successor: the result and the head both become null.
    EXPECT_EQ(ringUnlink(ring.headRef(), a), nullptr);
    EXPECT_EQ(ring.head(), nullptr);
    delete a;
}

TEST(Ring, SpliceAppendsWholeRing) {
    LayerRing first = buildDrawing({{1, {}}, {2, {}}});
    LayerRing second = buildDrawing({{3, {}}, {4, {}}});
    // release() gives up ownership, so the spliced layers are freed once, by first, and not again
    // by second.
    ringSplice(first.headRef(), second.release());
    EXPECT_EQ(pens(first.head()), (std::vector<uint16_t>{1, 2, 3, 4}));
    EXPECT_TRUE(ringLinksSound(first.head()));
}

TEST(Ring, OwnerMovesAndFrees) {
    LayerRing ring = buildDrawing({{1, {{{0, 0}, {1, 1}}}}});
    LayerRing moved = std::move(ring);
    EXPECT_TRUE(ring.empty());
    ASSERT_FALSE(moved.empty());
    PenLayer* raw = moved.release();
    EXPECT_TRUE(moved.empty());
    // Takes the pointer by reference and sets it to null, so repeating the call has nothing left
    // to free.
    freeLayers(raw);
    EXPECT_EQ(raw, nullptr);
    freeLayers(raw); // a null head stays null
    EXPECT_EQ(raw, nullptr);
}

TEST(RingOps, CopyLayerIntoEmptyRingIsARingOfOne) {
    LayerRing source = buildDrawing({{7, {{{0, 0}, {3, 4}, {5, 5}}, {{1, 1}}}}});
    PenLayer& layer = *source.head();
    // Values are set at layer, path and stretch level, so a copy that skipped fields at one of
    // these depths would show up below.
    layer.orderKey = 42;
    layer.speed[1] = 2.5f;
    layer.state[1] = -3;
    layer.paths->word = 9;
    layer.paths->points->startAttribute = 255;
    layer.paths->points->end.extra[1] = 17;

    LayerRing target;
    PenLayer* copy = copyLayer(layer, target.headRef());
    EXPECT_EQ(target.head(), copy);
    EXPECT_EQ(copy->next, copy);
    EXPECT_EQ(copy->prev, copy);
    // Different path nodes with equal corners: the copy is deep, and both rings can free their own
    // paths.
    EXPECT_NE(copy->paths, layer.paths);
    EXPECT_EQ(copy->orderKey, 42);
    EXPECT_EQ(copy->speed[1], 2.5f);
    EXPECT_EQ(copy->state[1], -3);
    EXPECT_EQ(copy->paths->word, 9);
    EXPECT_EQ(copy->paths->points->startAttribute, 255);
    EXPECT_EQ(copy->paths->points->end.extra[1], 17);
    EXPECT_EQ(describe(copy)[0].paths, describe(&layer)[0].paths);
    EXPECT_TRUE(checkLinks(target.head()));

    PenLayer empty;
    // The target already holds one layer, so this copy joins it as the second; having no paths is
    // carried over as null.
    PenLayer* emptyCopy = copyLayer(empty, target.headRef());
    EXPECT_EQ(emptyCopy->paths, nullptr);
    EXPECT_EQ(ringSize(target.head()), 2u);
    EXPECT_EQ(copyPath(nullptr), nullptr);
    EXPECT_EQ(copyPoints(nullptr), nullptr);
}

TEST(RingOps, InsertLayerSortedKeepsAscendingPens) {
    struct Case {
        const char* name;
        std::vector<uint16_t> inserted;
        std::vector<uint16_t> expected;
    };
    // The cases cover inserting before the head, at the end and between two layers: in "middle", 5
    // goes between 1 and 9, then 3 between 1 and 5.
    const Case cases[] = {
        {"5 2 9", {5, 2, 9}, {2, 5, 9}},
        {"ascending", {1, 2, 3}, {1, 2, 3}},
        {"descending", {9, 8, 7}, {7, 8, 9}},
        {"middle", {1, 9, 5, 3}, {1, 3, 5, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerRing ring;
        for (uint16_t pen : c.inserted) {
            insertLayerSorted(ring.headRef(), newLayer(pen));
            ASSERT_TRUE(checkLinks(ring.head()));
        }
        EXPECT_EQ(pens(ring.head()), c.expected);
        EXPECT_EQ(ring.head()->pen, c.expected.front());
        EXPECT_EQ(findLayer(ring.head(), c.expected.back())->pen, c.expected.back());
        EXPECT_EQ(findLayer(ring.head(), 999), nullptr);
    }
}

TEST(RingOps, PruneEmptyLayersRemovesLayersWithoutDrawing) {
    // Only pen 2 draws anything, so pruning has to remove the head, and then two neighbouring
    // layers at the end of the ring.
    LayerRing ring = buildDrawing({{1, {}}, {2, {{{0, 0}, {1, 0}}}}, {3, {}}, {4, {}}});
    // A layer whose first path has no stretch goes as well.
    auto* hollow = new Path;
    // The third layer, pen 3, now has a path, so a null check on paths alone would keep it.
    ring.head()->next->next->paths = hollow;
    pruneEmptyLayers(ring.headRef());
    EXPECT_EQ(pens(ring.head()), (std::vector<uint16_t>{2}));
    EXPECT_TRUE(checkLinks(ring.head()));

    LayerRing allEmpty = buildDrawing({{1, {}}, {2, {}}});
    pruneEmptyLayers(allEmpty.headRef());
    EXPECT_TRUE(allEmpty.empty());
    PenLayer* none = nullptr;
    pruneEmptyLayers(none);
    EXPECT_EQ(none, nullptr);
}

TEST(RingOps, ScaleDrawingScalesPointsAndBoxes) {
    // The second layer is a dot: its single corner becomes one stretch that starts and ends at the
    // same place, so it is described as two equal corners.
    LayerRing ring = buildDrawing({{1, {{{1, 2}, {3, 4}}}}, {2, {{{-1, 0}}}}});
    scaleDrawing(ring.head(), 40.0);
    const auto layers = describe(ring.head());
    EXPECT_EQ(layers[0].paths[0], (Corners{{40, 80}, {120, 160}}));
    EXPECT_EQ(layers[1].paths[0], (Corners{{-40, 0}, {-40, 0}}));
    // The boxes scale along with the points: 3 * 40 = 120 for the right edge, 2 * 40 = 80 for the
    // lower bound in y.
    EXPECT_EQ(ring.head()->paths->boxMax.x, 120);
    EXPECT_EQ(ring.head()->paths->boxMin.y, 80);
    EXPECT_TRUE(test::boxesEnclosePoints(ring.head()));
}

TEST(RingOps, DotPathHasZeroSizeBox) {
    LayerRing ring = buildDrawing({{1, {{{5, 6}}}}});
    const Path& path = *ring.head()->paths;
    EXPECT_EQ(path.boxMin.x, path.boxMax.x);
    EXPECT_EQ(path.boxMin.y, path.boxMax.y);
    EXPECT_EQ(ringSize(path.points), 1u);
}

TEST(RingOps, FreePointsKeepsThePath) {
    LayerRing ring = buildDrawing({{1, {{{0, 0}, {1, 0}, {2, 0}}}}});
    // Only the stretches go; the path node stays linked in its layer and is still freed by the
    // ring.
    freePoints(*ring.head()->paths);
    EXPECT_EQ(ring.head()->paths->points, nullptr);
    EXPECT_FALSE(checkLinks(ring.head())); // a path without stretches is not a finished drawing
}

#ifndef NDEBUG
// The debug check names the operation and what is broken: a box that misses a point, a stretch
// ring whose links do not point back. A sound drawing passes, NaN coordinates included.
TEST(RingInvariants, BrokenRingsStopAtTheOperationThatBrokeThem) {
    LayerRing ring = test::buildDrawing({{1, {{{0, 0}, {10, 0}, {10, 5}}}}, {2, {{{1, 1}}}}});
    assertRingsSound(ring.head(), "sound");
    // Comparisons with NaN are false, so this end does not count as outside the box.
    ring.head()->paths->points->end.x = std::nan("");
    assertRingsSound(ring.head(), "NaN inside");

    // The second stretch ends at x = 10, beyond the shrunken box; the first one's end is still NaN
    // and could not trigger the check.
    ring.head()->paths->boxMax.x = 5.0;
    // The statement runs in a child process, so this process goes on with the damage still in
    // place and has to undo it. The message is a regular expression, hence the escaped
    // parentheses.
    EXPECT_DEATH(assertRingsSound(ring.head(), "shrinking"),
                 "shrinking left a broken ring: a stretch outside its path's box \\(layer 0, "
                 "path 0\\)");
    ring.head()->paths->boxMax.x = 10.0;

    PathPoint* second = ring.head()->paths->points->next;
    PathPoint* savedPrev = second->prev;
    // The path has two stretches; the first still points forward to the second, which no longer
    // points back to it.
    second->prev = second;
    EXPECT_DEATH(assertRingsSound(ring.head(), "relinking"),
                 "relinking left a broken ring: stretch links");
    // Restored before the ring's owner walks the links to free the stretches.
    second->prev = savedPrev;
    assertRingsSound(ring.head(), "mended");
}
#endif

} // namespace
} // namespace brenvox
