// Inner-to-outer ordering: corner types, rows, nesting, and agreement with a literal recursive
// form of the tree building, sorting and flattening on random layers.
#include "output/InnerToOuter.h"

#include "output/StopRequest.h"

#include "support/Drawing.h"

#include "model/RingOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace brenvox {
namespace {

using test::buildDrawing;
using test::Corners;

// A closed square path with its top-left corner at (x, y).
Corners square(double x, double y, double size) {
    // The last corner repeats the first, so the fourth side is a stretch of its own and the path
    // ends where it began.
    return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}};
}

// The top-left corners of the paths of the layer, in ring order.
std::vector<std::pair<double, double>> order(const PenLayer& layer) {
    // A path is recognised by its box minimum alone, so the layers compared this way need squares
    // with distinct top-left corners.
    std::vector<std::pair<double, double>> corners;
    for (const Path& path : ringOf(layer.paths))
        corners.emplace_back(path.boxMin.x, path.boxMin.y);
    return corners;
}

TEST(CornerType, FollowsThePosition) {
    // Indexed by the position itself, so the table needs one entry for each value the loop below
    // passes, 0 to 9 inclusive.
    const CornerType expected[] = {CornerType::BottomLeft,  CornerType::TopLeft,
                                   CornerType::TopLeft,     CornerType::TopRight,
                                   CornerType::BottomLeft,  CornerType::BottomLeft,
                                   CornerType::BottomRight, CornerType::BottomLeft,
                                   CornerType::BottomLeft,  CornerType::BottomRight};
    for (DataCoordinatePosition p = 0; p <= 9; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(cornerTypeFor(p), expected[p]);
    }
}

struct RowCase {
    const char* name;
    CornerType corner;
    std::vector<std::pair<double, double>> expected;
};

void PrintTo(const RowCase& c, std::ostream* os) {
    *os << c.name;
}

class Rows : public testing::TestWithParam<RowCase> {};

// Two rows of three unnested squares, given in scrambled order: the upper row (smaller y) is
// tilted slightly, well within the slope limit; the rows lie far beyond it from each other.
TEST_P(Rows, AreTakenFromTheCornersSide) {
    // Within the upper row the centres (5, 5) and (25, 7) give a slope of 2 / 20 = 0.1. Between
    // the rows the flattest pair, (45, 6) and (5, 1005), still reaches about 25 in size, beyond
    // the limit of 10, so x never decides between squares of different rows.
    LayerRing ring =
        buildDrawing({{1,
                       {square(40, 1, 10), square(0, 0, 10), square(20, 2, 10),
                        square(20, 1000, 10), square(0, 1000, 10), square(40, 1000, 10)}}});
    ASSERT_TRUE(orderInnerToOuter(*ring.head(), GetParam().corner));
    EXPECT_TRUE(checkLinks(ring.head()));
    EXPECT_EQ(order(*ring.head()), GetParam().expected);
}

// The left or right corner decides the direction along a row, the top or bottom corner which row
// comes first. In the tilted row x wins over y: from the left, the square at (20, 2) comes before
// the one at (40, 1) although it lies lower.
INSTANTIATE_TEST_SUITE_P(
    CornerTypes, Rows,
    testing::Values(RowCase{"TopLeft",
                            CornerType::TopLeft,
                            {{0, 0}, {20, 2}, {40, 1}, {0, 1000}, {20, 1000}, {40, 1000}}},
                    RowCase{"TopRight",
                            CornerType::TopRight,
                            {{40, 1}, {20, 2}, {0, 0}, {40, 1000}, {20, 1000}, {0, 1000}}},
                    RowCase{"BottomLeft",
                            CornerType::BottomLeft,
                            {{0, 1000}, {20, 1000}, {40, 1000}, {0, 0}, {20, 2}, {40, 1}}},
                    RowCase{"BottomRight",
                            CornerType::BottomRight,
                            {{40, 1000}, {20, 1000}, {0, 1000}, {40, 1}, {20, 2}, {0, 0}}}),
    [](const testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

TEST(OrderInnerToOuter, InnerPathsComeBeforeTheirOuterPath) {
    // A large square holding two small ones, and a square beside it holding one.
    LayerRing ring = buildDrawing({{1,
                                    {square(0, 0, 100), square(60, 10, 10), square(10, 10, 10),
                                     square(200, 0, 50), square(210, 10, 10)}}});
    // The two small squares are given right one first and have to come out left one first, so the
    // sorting is seen to reach nested lists too. Each outer square follows directly after its own
    // contents, before the next outer square's contents begin.
    ASSERT_TRUE(orderInnerToOuter(*ring.head(), CornerType::TopLeft));
    EXPECT_EQ(order(*ring.head()), (std::vector<std::pair<double, double>>{
                                       {10, 10}, {60, 10}, {0, 0}, {210, 10}, {200, 0}}));
}

TEST(OrderInnerToOuter, SteepNeighboursAreNotOneRow) {
    // The second square lies left of the first but far below it: slope 20, beyond the limit.
    LayerRing ring = buildDrawing({{1, {square(10, 0, 1), square(0, 200, 1)}}});
    ASSERT_TRUE(orderInnerToOuter(*ring.head(), CornerType::TopLeft));
    EXPECT_EQ(order(*ring.head()), (std::vector<std::pair<double, double>>{{10, 0}, {0, 200}}));
    // The centres are (10.5, 0.5) and (0.5, 200.5), so the slope is 200 / -10 = -20. A limit of 30
    // admits it, the two count as one row, and the left square moves to the front. The call starts
    // from the order the first one left.
    ASSERT_TRUE(orderInnerToOuter(*ring.head(), CornerType::TopLeft, 30.0));
    EXPECT_EQ(order(*ring.head()), (std::vector<std::pair<double, double>>{{0, 200}, {10, 0}}));
}

// Thousands of concentric squares: the innermost first, without running out of stack (the
// tree is as deep as the nesting).
TEST(OrderInnerToOuter, DeepNestingComesOutInnermostFirst) {
    constexpr int count = 4000;
    LayerRing ring(new PenLayer);
    // Square i spans -i to i + 1 on both axes, so it strictly encloses square i - 1, and its box
    // minimum -i tells its depth to the loop at the end.
    for (int i = 0; i < count; ++i)
        ringAppend(ring.head()->paths, test::buildPath(square(-i, -i, 2.0 * i + 1)));
    ASSERT_TRUE(orderInnerToOuter(*ring.head(), CornerType::TopLeft));
    EXPECT_TRUE(checkLinks(ring.head()));
    ASSERT_EQ(ringSize(ring.head()->paths), std::size_t(count));
    int expected = 0;
    for (const Path& path : ringOf(ring.head()->paths))
        ASSERT_EQ(path.boxMin.x, -(expected++));
}

class StopAt : public StopRequest {
public:
    // The stop is requested at the poll with this number, counted from 1. With 0 the count never
    // matches, and the object merely counts the polls of a full run.
    explicit StopAt(int poll)
        : m_poll(poll) {}
    int polls = 0;

protected:
    void polled() override {
        if (++polls == m_poll)
            requestStop();
    }

private:
    int m_poll;
};

TEST(OrderInnerToOuter, AStopLeavesTheLayerAsItWas) {
    LayerRing ring = buildDrawing(
        {{1, {square(40, 0, 10), square(0, 0, 100), square(20, 0, 10), square(5, 5, 1)}}});
    const auto before = order(*ring.head());
    // This full run measures how many polls the ordering makes; the loop below then stops at each
    // of them in turn.
    StopAt never(0);
    ASSERT_TRUE(orderInnerToOuter(*ring.head(), CornerType::TopLeft, 10.0, &never));
    ASSERT_GT(never.polls, 1);
    // A second, identical layer is needed because the first one is now in its new order.
    LayerRing again = buildDrawing(
        {{1, {square(40, 0, 10), square(0, 0, 100), square(20, 0, 10), square(5, 5, 1)}}});
    // The last poll is included, so a stop there must still give false and an untouched layer;
    // relinking the ring can begin only once no poll is left. The same layer serves each round,
    // which means a change left behind by one stop would also show in the next.
    for (int k = 1; k <= never.polls; ++k) {
        SCOPED_TRACE(k);
        StopAt stop(k);
        EXPECT_FALSE(orderInnerToOuter(*again.head(), CornerType::TopLeft, 10.0, &stop));
        EXPECT_EQ(order(*again.head()), before);
        EXPECT_TRUE(checkLinks(again.head()));
    }
}

// ---- the literal form ----

struct LiteralNode {
    // A node's child is the first of the nodes inside or touching it, and next is the following
    // node of the same list. The nodes borrow their paths and live in the vector of literalOrder.
    Path* path = nullptr;
    double cx = 0, cy = 0;
    LiteralNode* child = nullptr;
    LiteralNode* next = nullptr;
};

// All four sides must lie strictly outside, so equal boxes, or boxes sharing a side, do not
// enclose each other. A NaN side makes its comparison false and with it the whole result.
bool enclosesStrictly(const LiteralNode* a, const LiteralNode* b) {
    return a->path->boxMax.x > b->path->boxMax.x && a->path->boxMax.y > b->path->boxMax.y &&
           a->path->boxMin.x < b->path->boxMin.x && a->path->boxMin.y < b->path->boxMin.y;
}

// Touching counts as meeting: boxes spanning 0 to 10 and 10 to 20 in x meet if their y ranges do.
// A box that merely overlaps the chosen one therefore becomes its child, not its sibling.
bool meet(const LiteralNode* o, const LiteralNode* r) {
    return o->path->boxMax.x >= r->path->boxMin.x && o->path->boxMax.y >= r->path->boxMin.y &&
           o->path->boxMin.x <= r->path->boxMax.x && o->path->boxMin.y <= r->path->boxMax.y;
}

// One node is chosen as root, and the others go below or beside it. With a small square inside a
// large one and a third standing apart, the large one is chosen, the small one becomes its child
// and the third its sibling. Each call takes one node out of the list, which ends the recursion.
LiteralNode* split(const std::vector<LiteralNode*>& list) {
    if (list.empty())
        return nullptr;
    LiteralNode* best = list.front();
    // A single pass in list order: best moves on whenever a node encloses the current best. Where
    // no box encloses the other, the earlier one stays, so the result depends on the ring order.
    for (LiteralNode* node : list)
        if (node != best && enclosesStrictly(node, best))
            best = node;
    // Both lists keep the order of the input, which the choice of the next root and the treatment
    // of equal centres depend on.
    std::vector<LiteralNode*> children, siblings;
    for (LiteralNode* node : list) {
        if (node != best)
            (meet(node, best) ? children : siblings).push_back(node);
    }
    best->child = split(children);
    best->next = split(siblings);
    return best;
}

// Exchanging two nodes exchanges their paths, centres and child lists.
void exchange(LiteralNode* a, LiteralNode* b) {
    // The next links stay where they are, so the sibling chain and the array of nodes built from
    // it remain valid while their contents move.
    std::swap(a->path, b->path);
    std::swap(a->cx, b->cx);
    std::swap(a->cy, b->cy);
    std::swap(a->child, b->child);
}

// t is the number of the corner type: 1 and 2 take small y first, 3 and 4 large y; 1 and 3 take
// small x first, 2 and 4 large x. Heights are sorted first, then neighbours along a row are
// exchanged, then each child list is treated the same way.
void sortLiteral(LiteralNode* first, int t) {
    std::vector<LiteralNode*> v;
    for (LiteralNode* n = first; n; n = n->next)
        v.push_back(n);
    const std::size_t n = v.size();
    // Each place i is compared with the later places from the end backwards. Heights 3, 1, 2
    // become 2, 1, 3 and then 1, 2, 3. Such distant exchanges can reorder equal heights, so this
    // exact sequence of pairs is part of the expected result.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = n - 1; j > i; --j)
            if (t <= 2 ? v[j]->cy < v[i]->cy : v[j]->cy > v[i]->cy)
                exchange(v[i], v[j]);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = n - 1; j > i; --j) {
            const bool side = t == 1 || t == 3 ? v[j]->cx < v[i]->cx : v[j]->cx > v[i]->cx;
            if (!side)
                continue;
            // The strict comparison above means the two x values differ here, so the divisor is
            // not zero. A NaN slope fails both tests below, and the pair stays as it is.
            const double slope = (v[j]->cy - v[i]->cy) / (v[j]->cx - v[i]->cx);
            // Being in one row is not transitive: two squares may each be level enough with a
            // third but not with each other. The outcome thus depends on the order of the pairs,
            // and a plain sort by x would not reproduce it. The limit has to equal the default of
            // orderInnerToOuter, which expectLiteralOrder calls without one.
            if (slope > -10.0 && slope < 10.0)
                exchange(v[i], v[j]);
        }
    }
    // Child lists have travelled with their nodes by now, so each is sorted under the node that
    // finally holds it.
    for (LiteralNode* node : v)
        if (node->child)
            sortLiteral(node->child, t);
}

std::vector<const Path*> literalOrder(PenLayer& layer, int t) {
    std::vector<LiteralNode> nodes;
    for (Path& path : ringOf(layer.paths))
        nodes.push_back(
            {&path, (path.boxMin.x + path.boxMax.x) / 2, (path.boxMin.y + path.boxMax.y) / 2});
    // Addresses are taken in a second loop, once the vector has stopped growing; an earlier
    // pointer would dangle after a reallocation.
    std::vector<LiteralNode*> list;
    for (LiteralNode& node : nodes)
        list.push_back(&node);
    LiteralNode* roots = split(list);
    sortLiteral(roots, t);
    std::vector<const Path*> emitted;
    // Each round goes down the first children to a node without any, emits it and puts its next
    // sibling in its place. For a root A with children B and C this gives B, then C, and then A,
    // whose child link has become null. Holding the address of the link lets roots and children be
    // removed alike.
    while (roots) {
        LiteralNode** slot = &roots;
        while ((*slot)->child)
            slot = &(*slot)->child;
        emitted.push_back((*slot)->path);
        *slot = (*slot)->next;
    }
    return emitted;
}

// The ring order after ordering `layer` with corner type `t`, checked against the literal form.
void expectLiteralOrder(PenLayer& layer, int t) {
    // The literal order is worked out first because the ring order is one of its inputs and the
    // call below changes it. Pointers are compared, so the paths themselves must be relinked, not
    // copied.
    const std::vector<const Path*> expected = literalOrder(layer, t);
    ASSERT_TRUE(orderInnerToOuter(layer, static_cast<CornerType>(t)));
    ASSERT_TRUE(checkLinks(&layer));
    std::vector<const Path*> actual;
    for (const Path& path : ringOf(layer.paths))
        actual.push_back(&path);
    EXPECT_EQ(actual, expected);
}

TEST(OrderInnerToOuter, AgreesWithTheLiteralFormOnRandomLayers) {
    std::mt19937 random(8);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // The four corner types take turns, 75 rounds each. Whole-number positions in a small
        // field make equal centres and shared sides frequent, and a count of 0 covers the empty
        // layer.
        const int t = 1 + round % 4;
        std::uniform_int_distribution<int> position(0, 60), size(1, 40), count(0, 25);
        LayerRing ring(new PenLayer);
        const int paths = count(random);
        for (int i = 0; i < paths; ++i)
            ringAppend(ring.head()->paths,
                       test::buildPath(square(position(random), position(random), size(random))));
        expectLiteralOrder(*ring.head(), t);
    }
}

// Long sibling lists and deep trees, where the ordering no longer looks at every pair: flat
// drawings with and without centres at one height, nesting in both ring orders, nested stacks
// side by side, and boxes with NaN or infinite sides among them.
struct ShapeCase {
    const char* name;
    std::function<std::vector<Corners>(std::mt19937&)> squares;
    // Every how many paths a box side is made NaN or infinite (0: none).
    int oddEvery = 0;
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
    *os << c.name;
}

class Shapes : public testing::TestWithParam<ShapeCase> {};

TEST_P(Shapes, AgreeWithTheLiteralForm) {
    // One generator serves the four corner types in turn, so a shape that draws random numbers
    // gives each of them a different layer.
    std::mt19937 random(21);
    for (int t = 1; t <= 4; ++t) {
        SCOPED_TRACE(t);
        LayerRing ring(new PenLayer);
        int i = 0;
        for (const Corners& corners : GetParam().squares(random)) {
            Path* path = test::buildPath(corners);
            const int every = GetParam().oddEvery;
            // With 7, the paths numbered 7, 14, 21 and so on get an odd side.
            if (every > 0 && ++i % every == 0) {
                constexpr double inf = std::numeric_limits<double>::infinity();
                // The side is replaced after the path is built, so its points stay finite and just
                // the box is odd.
                const double odd[] = {std::nan(""), inf, -inf};
                double* sides[] = {&path->boxMin.x, &path->boxMin.y, &path->boxMax.x,
                                   &path->boxMax.y};
                *sides[random() % 4] = odd[random() % 3];
            }
            ringAppend(ring.head()->paths, path);
        }
        expectLiteralOrder(*ring.head(), t);
    }
}

// Squares of side 10 lie in cells of 20, 40 to a row, shifted by at most 10, so they stay in their
// own cells and none encloses another. Square 41 starts from (20, 20). Tied shifts are 0, 1 or 2,
// which gives many centres the same height.
std::vector<Corners> scattered(std::mt19937& random, int count, bool tied) {
    std::uniform_real_distribution<double> offset(0.0, 10.0);
    std::vector<Corners> squares;
    for (int i = 0; i < count; ++i) {
        const double dx = tied ? double(random() % 3) : offset(random);
        const double dy = tied ? double(random() % 3) : offset(random);
        squares.push_back(square(20.0 * (i % 40) + dx, 20.0 * (i / 40) + dy, 10.0));
    }
    std::shuffle(squares.begin(), squares.end(), random);
    return squares;
}

std::vector<Corners> concentric(int count, bool innerFirst, double x = 0.0, double y = 0.0) {
    std::vector<Corners> squares;
    for (int i = 0; i < count; ++i) {
        // Square k has side 2k + 1 and reaches one unit further on each side than square k - 1.
        // The flag merely turns the order round: with a count of 3 and the outer one first, k runs
        // 2, 1, 0.
        const int k = innerFirst ? i : count - 1 - i;
        squares.push_back(square(x - k, y - k, 2.0 * k + 1));
    }
    return squares;
}

INSTANTIATE_TEST_SUITE_P(
    LongListsAndDeepTrees, Shapes,
    testing::Values(
        ShapeCase{"Flat", [](std::mt19937& r) { return scattered(r, 1200, false); }},
        ShapeCase{"FlatTied", [](std::mt19937& r) { return scattered(r, 1200, true); }},
        ShapeCase{"FlatWithOddBoxes", [](std::mt19937& r) { return scattered(r, 1200, false); }, 7},
        ShapeCase{"FlatTiedWithOddBoxes", [](std::mt19937& r) { return scattered(r, 600, true); },
                  5},
        ShapeCase{"DeepInnerFirst", [](std::mt19937&) { return concentric(1000, true); }},
        ShapeCase{"DeepOuterFirst", [](std::mt19937&) { return concentric(1000, false); }},
        ShapeCase{"DeepWithOddBoxes", [](std::mt19937&) { return concentric(600, true); }, 9},
        ShapeCase{"StacksSideBySide",
                  [](std::mt19937& r) {
                      // 100 stacks of up to 12, some overlapping their neighbours, interleaved.
                      std::vector<Corners> all;
                      for (int s = 0; s < 100; ++s) {
                          const auto stack = concentric(int(r() % 12) + 1, r() % 2 == 0,
                                                        30.0 * (s % 10), 30.0 * (s / 10));
                          all.insert(all.end(), stack.begin(), stack.end());
                      }
                      // Shuffling mixes the stacks, so neither nesting nor the stack a square
                      // belongs to can be read off the ring order.
                      std::shuffle(all.begin(), all.end(), r);
                      return all;
                  },
                  0},
        ShapeCase{"StacksWithOddBoxes",
                  [](std::mt19937& r) {
                      std::vector<Corners> all;
                      for (int s = 0; s < 100; ++s) {
                          const auto stack =
                              concentric(int(r() % 8) + 1, true, 20.0 * (s % 10), 20.0 * (s / 10));
                          all.insert(all.end(), stack.begin(), stack.end());
                      }
                      std::shuffle(all.begin(), all.end(), r);
                      return all;
                  },
                  6}),
    [](const testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace brenvox
