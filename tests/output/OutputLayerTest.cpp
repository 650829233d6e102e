// The output layers of one pen, of the whole picture and of a group: work methods, attributes,
// compensation, ordering, dotting, blanking of group blocks, and the source left unchanged.
#include "output/OutputLayer.h"
#include "output/RasterPreparation.h"

#include "OutputFixture.h"

#include "model/RingOps.h"
#include "platform/MessageService.h"

#include <gtest/gtest.h>

#include <cstring>

namespace brenvox {
namespace {

using test::Corners;
using test::layerKinds;
using test::OutputFixture;

// The fifth corner repeats the first, which closes the path. Tests that need an area to sweep
// depend on this, and the comparisons with cornersOf depend on the order of the corners.
Corners square(double x, double y, double size) {
    return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}};
}

// Source and context live only for this call, and the finished ring is returned by value. A test
// that must read the context afterwards, such as its memoryFailed flag, builds its own. The pen
// must have a layer in the fixture's drawing, because the result of findLayer is dereferenced
// directly.
LayerRing penOutput(OutputFixture& fixture, uint16_t pen, int32_t key,
                    PathOrder order = PathOrder::Original, DataCoordinatePosition position = 1) {
    const OutputSource source = fixture.source();
    OutputContext context{source};
    context.position = position;
    context.pathOrder = order;
    const PenLayer* layer = findLayer(fixture.layers.head(), pen);
    return buildPenOutput(context, *layer, pen, key);
}

struct ModeCase {
    uint8_t workMode;
    const char* kinds; // "pen:kind" of the layers built
};

class PenWorkModes : public testing::TestWithParam<ModeCase> {};

// The kinds are compared as one string in ring order, so the test fixes the sequence as well as
// the set: the sweep, kind 2, has to stand before the outline, kind 1. The loop then checks that
// the key passed in, 7, reaches each layer and that both state words start at 0.
TEST_P(PenWorkModes, GiveSweepThenOutline) {
    OutputFixture fixture = OutputFixture::vector({{3, {square(0, 0, 100)}}});
    fixture.record(3).workMode = GetParam().workMode;
    const LayerRing layers = penOutput(fixture, 3, 7);
    EXPECT_EQ(layerKinds(layers.head()), GetParam().kinds);
    EXPECT_TRUE(checkLinks(layers.head()));
    for (const PenLayer& layer : layers.nodes()) {
        EXPECT_EQ(layer.orderKey, 7);
        EXPECT_EQ(layer.state[0], 0);
        EXPECT_EQ(layer.state[1], 0);
    }
}

// Method 6 gives the outline alone, 9 the sweep alone and 12 both, sweep first.
INSTANTIATE_TEST_SUITE_P(Modes, PenWorkModes,
                         testing::Values(ModeCase{0, ""}, ModeCase{6, "3:1"}, ModeCase{9, "3:2"},
                                         ModeCase{12, "3:2 3:1"}, ModeCase{5, ""},
                                         ModeCase{1, ""}));

TEST(BuildPenOutput, CarriesTheRecordsAttributes) {
    OutputFixture fixture = OutputFixture::vector({{2, {square(0, 0, 100)}}});
    EngraveParamRecord& pen = fixture.record(2);
    pen.workMode = penOutlineAndSweep;
    pen.sweepDirection = 3;
    // Record speeds are in metres per minute and layer speeds in millimetres per second: 6.0 *
    // 1000 / 60 = 100 here, and 0.3 * 1000 / 60 = 5 for the sweep below.
    pen.outlineSpeed = 6.0f; // 100 mm/s
    pen.sweepSpeed = 0.3f;   // 5 mm/s
    pen.maxDepth = 250;
    pen.minDepth = 20;
    pen.dotTime = 1.5f;
    // The line distance is the resolution divided by the precision: 1016 / 254 = 4 units.
    pen.scanPrecision = 254; // a line every 4 units
    const LayerRing layers = penOutput(fixture, 2, 4);
    ASSERT_EQ(layerKinds(layers.head()), "2:2 2:1");
    const PenLayer& sweep = *layers.head();
    const PenLayer& outline = *layers.head()->next;
    // Both entries of speed hold the same value, taken from the sweep speed for this layer and
    // from the outline speed for the next.
    EXPECT_FLOAT_EQ(sweep.speed[0], 5.0f);
    EXPECT_FLOAT_EQ(sweep.speed[1], 5.0f);
    EXPECT_FLOAT_EQ(outline.speed[0], 100.0f);
    EXPECT_FLOAT_EQ(outline.speed[1], 100.0f);
    for (const PenLayer* layer : {&sweep, &outline}) {
        EXPECT_EQ(layer->sweepDirection, 3);
        EXPECT_EQ(layer->maxDepth, 250);
        EXPECT_EQ(layer->minDepth, 20);
        float dotTime = 0;
        // Copying the bytes reads the stored bit pattern as a float. A plain assignment would
        // convert the value instead if the field had another type.
        std::memcpy(&dotTime, &layer->dotTime, sizeof dotTime);
        EXPECT_EQ(dotTime, 1.5f);
    }
    // The sweep: one path of vertical segments over the 101 x 101 raster, 26 lines.
    ASSERT_EQ(ringSize(sweep.paths), 1u);
    // Lines stand at 0, 4, 8 and so on up to 100, so there are 100 / 4 + 1 = 26, each one point of
    // the ring with its own start and end.
    EXPECT_EQ(ringSize(sweep.paths->points), 26u);
    EXPECT_EQ(sweep.paths->boxMax.x, 100.0);
    // The outline is the pen's path itself.
    EXPECT_EQ(test::cornersOf(*outline.paths), square(0, 0, 100));
}

// Compensation moves the contour outwards by 10 units on each side, so the box from 0 to 100
// becomes -10 to 110. Both layers must show it, since a sweep made from the uncompensated path
// would no longer meet its outline.
TEST(BuildPenOutput, CompensatesBothLayersAndLeavesTheDrawingAlone) {
    OutputFixture fixture = OutputFixture::vector({{1, {square(0, 0, 100)}}});
    fixture.record(1).workMode = penOutlineAndSweep;
    fixture.record(1).compensation = 0.25f; // 10 units at 1016 per inch
    // A description taken before the build and compared at the end shows that the compensation
    // worked on copies of the paths and not on the drawing's own ones.
    const auto before = test::describe(fixture.layers.head());
    const LayerRing layers = penOutput(fixture, 1, 1);
    ASSERT_EQ(layerKinds(layers.head()), "1:2 1:1");
    const Path& outline = *layers.head()->next->paths;
    EXPECT_NEAR(outline.boxMin.x, -10, 1e-6);
    EXPECT_NEAR(outline.boxMax.y, 110, 1e-6);
    const Path& sweep = *layers.head()->paths;
    EXPECT_NEAR(sweep.boxMin.x, -10, 1e-6);
    EXPECT_NEAR(sweep.boxMax.x, 110, 1e-6);
    EXPECT_EQ(test::describe(fixture.layers.head()), before);
}

// Two steps are checked on one drawing: the order of the paths and the replacement of small paths
// by dots. The small rectangle is drawn second but lies inside the large square, so a change of
// place shows which order was applied.
TEST(BuildPenOutput, OrdersInnerToOuterAndDots) {
    const Corners small = {{40, 40}, {43, 40}, {43, 42}, {40, 42}, {40, 40}}; // 3 x 2 units
    OutputFixture fixture = OutputFixture::vector({{1, {square(0, 0, 100), small}}});
    fixture.record(1).workMode = penOutline;
    fixture.record(1).dotting = 1;
    // At 40 units per millimetre, 0.1 mm is 4 units. The small rectangle, 3 by 2, fits within that
    // and becomes a dot; the square of 100 does not and keeps its corners.
    fixture.record(1).dotRange = 0.1f; // 4 units
    const LayerRing inner = penOutput(fixture, 1, 1, PathOrder::InnerToOuter);
    ASSERT_EQ(ringSize(inner.head()->paths), 2u);
    EXPECT_EQ(inner.head()->paths->dot, 1);
    // A dot is a path whose start and end coincide. The middle of 40 to 43 is 41.5, and the
    // expected x is 41, without the half; the middle of 40 to 42 is exactly 41.
    EXPECT_EQ(test::cornersOf(*inner.head()->paths), (Corners{{41, 41}, {41, 41}}));
    EXPECT_EQ(test::cornersOf(*inner.head()->paths->next), square(0, 0, 100));
    // Under PathOrder::Shortest the large square comes first, as in the drawing, so the changed
    // order above is due to InnerToOuter.
    const LayerRing original = penOutput(fixture, 1, 1, PathOrder::Shortest);
    EXPECT_EQ(test::cornersOf(*original.head()->paths), square(0, 0, 100));
}

// A line of two points encloses no area. The sweep layer is then left out altogether instead of
// being added without paths, while the outline is still built.
TEST(BuildPenOutput, OpenPathsGiveNoSweep) {
    OutputFixture fixture = OutputFixture::vector({{1, {{{0, 0}, {50, 50}}}}});
    fixture.record(1).workMode = penOutlineAndSweep;
    EXPECT_EQ(layerKinds(penOutput(fixture, 1, 1).head()), "1:1");
}

// With one raster pixel per unit, a square of 4e6 units would need about 1.6e13 pixels. The
// failure costs the pen its sweep but not its outline, and it is recorded in the context instead
// of ending the build.
TEST(BuildPenOutput, ASweepTooLargeToMakeYieldsNothingAndIsNoted) {
    OutputFixture fixture = OutputFixture::vector({{1, {square(0, 0, 4e6)}}});
    fixture.record(1).workMode = penOutlineAndSweep;
    const OutputSource source = fixture.source();
    OutputContext context{source};
    const LayerRing layers = buildPenOutput(context, *fixture.layers.head(), 1, 1);
    EXPECT_EQ(layerKinds(layers.head()), "1:1");
    EXPECT_TRUE(context.memoryFailed);
}

// ---- pictures ----

// A 16 x 12 picture: an ink rectangle at (2, 2) to (5, 4) and another at (9, 6) to (13, 9).
const std::vector<std::string> twoRectangles = {
    "################", "################", "##....##########", "##....##########",
    "##....##########", "################", "#########.....##", "#########.....##",
    "#########.....##", "#########.....##", "################", "################"};

TEST(BuildPictureOutput, OutlineModeTracesThePicture) {
    OutputFixture fixture = OutputFixture::bitmap(twoRectangles, pictureOutline);
    EngraveParamRecord& whole = fixture.record(0);
    const int32_t key = 5;
    // The order key of the whole picture sits in the bytes from offset 4 of record 0, so it is
    // written there bytewise. The layer must return it as its orderKey.
    std::memcpy(reinterpret_cast<uint8_t*>(&whole) + 4, &key, sizeof key);
    // 1.2 metres per minute is 1200 / 60 = 20 mm/s.
    whole.customSpeed = 1.2f;
    const OutputSource source = fixture.source();
    OutputContext context{source};
    const LayerRing layers = buildPictureOutput(context, IncludeGroups::Yes);
    ASSERT_EQ(layerKinds(layers.head()), "0:1");
    EXPECT_EQ(layers.head()->orderKey, 5);
    EXPECT_FLOAT_EQ(layers.head()->speed[0], 20.0f);
    EXPECT_EQ(ringSize(layers.head()->paths), 2u);
    EXPECT_EQ(layers.head()->paths->boxMin.x, 2);
    // Outline coordinates are those of the ink pixels themselves: the last inked row of the first
    // rectangle is 4, and the box ends there, not at 5.
    EXPECT_EQ(layers.head()->paths->boxMax.y, 4);
}

TEST(BuildPictureOutput, SweepModesSweepThePixelsOfTheirKind) {
    for (const uint8_t mode : {reliefMode, intaglioMode}) {
        SCOPED_TRACE(int(mode));
        OutputFixture fixture = OutputFixture::bitmap(twoRectangles, mode);
        // 1016 / 1016 gives a line distance of 1, so no row is skipped and the rows can be counted
        // exactly.
        fixture.record(0).scanPrecision = 1016; // every row
        // Direction 0 gives horizontal lines, which the count by y below relies on.
        fixture.record(0).sweepDirection = 0;
        const OutputSource source = fixture.source();
        OutputContext context{source};
        const LayerRing layers = buildPictureOutput(context, IncludeGroups::No);
        ASSERT_EQ(layerKinds(layers.head()), "0:2");
        const Path& path = *layers.head()->paths;
        EXPECT_EQ(path.boxMax.x, 16); // the picture's box
        EXPECT_EQ(path.boxMax.y, 12);
        // Relief sweeps the white pixels (every row has some); intaglio the two ink areas.
        std::size_t rows = 0;
        // No row has y = -1, so the first segment counts as a new row.
        double lastY = -1;
        for (const PathPoint& segment : ringOf(path.points)) {
            // A row can give several segments, such as the white on both sides of an ink area.
            // Counting changes of y counts such a row once, provided the segments of a row follow
            // each other.
            if (segment.start.y != lastY)
                ++rows;
            lastY = segment.start.y;
        }
        // Relief finds white in all 12 rows. Intaglio finds ink in rows 2 to 4 and 6 to 9, which
        // makes 3 + 4 = 7.
        EXPECT_EQ(rows, mode == reliefMode ? 12u : 7u);
    }
}

TEST(BuildPictureOutput, LinesAsDrawnGiveNoLayer) {
    OutputFixture fixture = OutputFixture::bitmap(twoRectangles, pictureLinesAsDrawn);
    const OutputSource source = fixture.source();
    OutputContext context{source};
    EXPECT_FALSE(buildPictureOutput(context, IncludeGroups::Yes));
}

// Group 2 holds a rectangle area around the second ink rectangle.
OutputFixture pictureWithGroup(uint8_t groupMode) {
    OutputFixture fixture = OutputFixture::bitmap(twoRectangles, pictureOutline);
    // The area leaves one pixel of white around the ink at (9, 6) to (13, 9), so the whole
    // rectangle belongs to the block.
    fixture.rectangles = {{8, 5, 14, 10}};
    // The pair assigns block 1, the rectangle above, to group 2. Block numbers start at 1.
    fixture.groups = {{1, 2}};
    fixture.record(2).useCount = 1;
    fixture.record(2).workMode = groupMode;
    return fixture;
}

// The blocks of a group are blanked out of the whole picture whether or not the groups are output.
// Without that, leaving the groups out would engrave their content with the picture's own
// settings.
TEST(BuildPictureOutput, GroupsComeFirstAndTheirBlocksLeaveThePicture) {
    for (const IncludeGroups include : {IncludeGroups::Yes, IncludeGroups::No}) {
        SCOPED_TRACE(include == IncludeGroups::Yes ? "include" : "without");
        OutputFixture fixture = pictureWithGroup(pictureOutline);
        std::vector<Raster> kept;
        const OutputSource source = fixture.source();
        OutputContext context{source};
        context.keptBlocks = &kept;
        const LayerRing layers = buildPictureOutput(context, include);
        ASSERT_EQ(layerKinds(layers.head()), include == IncludeGroups::Yes ? "2:1 0:1" : "0:1");
        // The ring is circular, so prev of the head is its last layer. That is the whole picture
        // in both rounds, and the head itself when it stands alone.
        const PenLayer& whole = *layers.head()->prev;
        ASSERT_EQ(ringSize(whole.paths), 1u); // only the first rectangle is left to it
        EXPECT_EQ(whole.paths->boxMax.x, 5);
        if (include == IncludeGroups::Yes) {
            const Path& group = *layers.head()->paths;
            // Counted from the block's own corner at 8 the ink would start at 1; the expected 9
            // shows that the block's offset was added back.
            EXPECT_EQ(group.boxMin.x, 9); // in picture coordinates
            EXPECT_EQ(group.boxMin.y, 6);
            EXPECT_EQ(kept.size(), 1u);
        } else {
            EXPECT_TRUE(kept.empty());
        }
        // The document's picture is not touched.
        EXPECT_EQ(fixture.picture.at(9, 11 - 6), 0);
    }
}

// Method, precision and speed come from the group's own record 2, while dotting and its range come
// from record 0. Giving the two records different settings shows which one is read.
TEST(BuildGroupOutput, UsesTheGroupsMethodAndRecordZerosDotting) {
    OutputFixture fixture = pictureWithGroup(intaglioMode);
    fixture.record(2).scanPrecision = 1016;
    fixture.record(2).customSpeed = 0.6f;
    fixture.record(0).dotting = 1;
    fixture.record(0).dotRange = 0.2f; // 8 pixels: the 5 x 4 block sweep becomes a dot
    const OutputSource source = fixture.source();
    OutputContext context{source};
    context.position = 1; // lines from the top left
    const LayerRing layer = buildGroupOutput(context, 2);
    ASSERT_EQ(layerKinds(layer.head()), "2:2");
    EXPECT_FLOAT_EQ(layer.head()->speed[0], 10.0f);
    EXPECT_EQ(layer.head()->paths->dot, 1);

    // The same context is used again after the change, so its source has to see the fixture's
    // records as they are now.
    fixture.record(0).dotting = 0;
    const LayerRing swept = buildGroupOutput(context, 2);
    ASSERT_EQ(layerKinds(swept.head()), "2:2");
    // Without dotting the block gives one segment per inked row, each from x = 9 to 13 in picture
    // coordinates.
    EXPECT_EQ(ringSize(swept.head()->paths->points), 4u); // rows 6 to 9 of the ink
    EXPECT_EQ(swept.head()->paths->points->start.x, 9);
    EXPECT_EQ(swept.head()->paths->points->end.x, 13);
}

// Two ways to end up with nothing, a group that names no existing block and a method that makes no
// paths, both give an empty ring instead of a layer without paths.
TEST(BuildGroupOutput, AGroupWithoutBlocksOrPathsIsDropped) {
    OutputFixture fixture = pictureWithGroup(pictureOutline);
    fixture.groups = {{7, 2}}; // names no block
    const OutputSource source = fixture.source();
    OutputContext context{source};
    EXPECT_FALSE(buildGroupOutput(context, 2));
    fixture.groups = {{1, 2}};
    fixture.record(2).workMode = pictureLinesAsDrawn;
    EXPECT_FALSE(buildGroupOutput(context, 2));
}

// Blocks are numbered from 1 through the rectangles and on into the line areas: here 1 is the
// rectangle, 2 and 3 the line areas.
TEST(BlockCorners, RectanglesThenLineAreas) {
    OutputFixture fixture = OutputFixture::bitmap(twoRectangles, pictureOutline);
    fixture.rectangles = {{1, 2, 3, 4}};
    fixture.linePoints = {{0, 0}, {5, 0}, {5, 5}, {1, 1}, {2, 1}, {2, 2}};
    // The counts cut the flat point list into areas: points 0 to 2 form the first and 3 to 5 the
    // second, which therefore begins at (1, 1).
    fixture.linePointCounts = {3, 3};
    const OutputSource source = fixture.source();
    EXPECT_EQ(blockCorners(source, 1)->size(), 4u);
    EXPECT_EQ(blockCorners(source, 2)->front().x, 0);
    EXPECT_EQ(blockCorners(source, 3)->front().x, 1);
    // Numbers 0 and 4 lie just outside the three blocks and give no corners.
    EXPECT_FALSE(blockCorners(source, 0));
    EXPECT_FALSE(blockCorners(source, 4));
    // 3 + 4 = 7 points are claimed but the list has 6, so block 3 must be refused instead of being
    // read past the end.
    fixture.linePointCounts = {3, 4}; // more points than the list holds
    const OutputSource shortList = fixture.source();
    EXPECT_FALSE(blockCorners(shortList, 3));
}

} // namespace
} // namespace brenvox
