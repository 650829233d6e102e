// Blocks of a bitmap document: Remove block with the group pairs and counts, the block filter.
#include "view/Blocks.h"

#include <gtest/gtest.h>

namespace brenvox {
namespace {

// Rectangle areas A (0..100) and B (200..300), line areas P1 (a triangle at 0..100 below them)
// and P2 (at 200..300 below them): blocks 1, 2, 3, 4. Groups 5 and 7.
struct Picture {
    Picture() {
        params[5].useCount = 2;
        params[7].useCount = 1;
        params[5].workMode = 1;
        params[7].workMode = 4;
        params[7].halftoneSize = 2.5;
        stored = params;
    }
    BlockAreas areas() { return {rectangles, points, counts}; }
    std::vector<int32_t> remove(QPoint at, double zoom = 1.0) {
        return removeBlocksAt(areas(), groups, params, &stored, zoom, at);
    }

    std::vector<DRect> rectangles{{0, 0, 100, 100}, {200, 0, 300, 100}};
    std::vector<DPoint> points{{0, 200}, {100, 200}, {50, 300}, {200, 200}, {300, 200}, {250, 300}};
    std::vector<int32_t> counts{3, 3};
    std::vector<GroupEntry> groups{{1, 5}, {3, 5}, {4, 7}};
    EngraveParamTable params{};
    EngraveParamTable stored{};
};

TEST(RemoveBlock, RemovingAMiddleBlockRenumbersTheLaterPairs) {
    Picture p;
    EXPECT_EQ(p.remove({250, 50}), std::vector<int32_t>{2});
    EXPECT_EQ(p.rectangles.size(), 1u);
    EXPECT_EQ(p.groups, (std::vector<GroupEntry>{{1, 5}, {2, 5}, {3, 7}}));
    EXPECT_EQ(p.params[5].useCount, 2);
    EXPECT_EQ(p.params[7].useCount, 1);
}

TEST(RemoveBlock, RemovingAGroupedBlockDropsItsPairAndCount) {
    Picture p;
    EXPECT_EQ(p.remove({50, 50}), std::vector<int32_t>{1});
    EXPECT_EQ(p.groups, (std::vector<GroupEntry>{{2, 5}, {3, 7}}));
    EXPECT_EQ(p.params[5].useCount, 1);
    EXPECT_EQ(p.stored[5].useCount, 1);
    EXPECT_EQ(p.params[5].workMode, 1); // still in use: the record keeps its settings
}

TEST(RemoveBlock, TheLastBlockOfAGroupResetsItsRecordInBothTables) {
    Picture p;
    EXPECT_EQ(p.remove({250, 250}), std::vector<int32_t>{4});
    EXPECT_EQ(p.points.size(), 3u);
    EXPECT_EQ(p.counts, std::vector<int32_t>{3});
    EXPECT_EQ(p.groups, (std::vector<GroupEntry>{{1, 5}, {3, 5}}));
    for (const EngraveParamTable* table : {&p.params, &p.stored}) {
        const EngraveParamRecord& r = (*table)[7];
        EXPECT_EQ(r.useCount, 0);
        EXPECT_EQ(r.workMode, 5);
        EXPECT_EQ(r.sweepDirection, 1);
        EXPECT_EQ(r.scanPrecision, 96);
        EXPECT_EQ(r.maxDepth, 100);
        EXPECT_EQ(r.dotting, 1);
        EXPECT_EQ(r.halftoneSize, 2.5); // not a group default: kept
    }
}

TEST(RemoveBlock, OverlappingAreasGoTogetherAndEveryPairFollowsItsArea) {
    Picture p;
    // A third rectangle over A, and a polygon P3 over it too: blocks 1, 2, 3 (C), 4, 5, 6 (P3).
    p.rectangles.push_back({50, 50, 150, 150});
    p.points.insert(p.points.end(), {{40, 40}, {160, 40}, {100, 160}});
    p.counts.push_back(3);
    p.groups = {{1, 5}, {2, 7}, {3, 5}, {4, 9}, {5, 7}, {6, 9}};
    p.params[5].useCount = 2;
    p.params[7].useCount = 2;
    p.params[9].useCount = 2;
    p.stored = p.params;
    EXPECT_EQ(p.remove({60, 60}), (std::vector<int32_t>{1, 3, 6}));
    EXPECT_EQ(p.rectangles.size(), 1u);
    EXPECT_EQ(p.rectangles[0].left, 200);
    EXPECT_EQ(p.counts, (std::vector<int32_t>{3, 3}));
    // B is block 1 now, P1 block 2, P2 block 3, each still in its group.
    EXPECT_EQ(p.groups, (std::vector<GroupEntry>{{1, 7}, {2, 9}, {3, 7}}));
    EXPECT_EQ(p.params[5].useCount, 0);
    EXPECT_EQ(p.params[5].workMode, 5);
    EXPECT_EQ(p.stored[5].workMode, 5);
    EXPECT_EQ(p.params[7].useCount, 2);
    EXPECT_EQ(p.params[9].useCount, 1);
    EXPECT_EQ(p.stored[9].useCount, 1);
}

TEST(RemoveBlock, NothingUnderThePointChangesNothing) {
    Picture p;
    const std::vector<GroupEntry> groups = p.groups;
    EXPECT_TRUE(p.remove({150, 150}).empty());
    EXPECT_EQ(p.rectangles.size(), 2u);
    EXPECT_EQ(p.counts.size(), 2u);
    EXPECT_EQ(p.groups, groups);
    // Right and bottom edges are not inside.
    EXPECT_TRUE(p.remove({100, 50}).empty());
}

TEST(RemoveBlock, ThePointIsInZoomedPixels) {
    Picture p;
    EXPECT_TRUE(p.remove({250, 50}, 0.5).empty()); // B shows at 100..150
    EXPECT_EQ(p.remove({120, 20}, 0.5), std::vector<int32_t>{2});
}

TEST(BlocksAt, RectanglesThenLineAreasInBlockOrder) {
    Picture p;
    p.rectangles.push_back({40, 240, 60, 260}); // block 3, inside P1 (now block 4)
    EXPECT_EQ(blocksAt(p.rectangles, p.points, p.counts, 1.0, {50, 250}),
              (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(blocksAt(p.rectangles, p.points, p.counts, 1.0, {0, 0}), std::vector<int32_t>{1});
    EXPECT_TRUE(blocksAt(p.rectangles, p.points, p.counts, 1.0, {150, 250}).empty());
}

} // namespace
} // namespace brenvox
