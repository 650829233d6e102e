// Placement in millimetres from each reference position, the machine's position under the
// mirror switches, the mirror, and rings or scales that cannot be placed.
#include "output/Placement.h"

#include "support/Drawing.h"

#include "model/RingOps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace brenvox {
namespace {

using test::buildDrawing;

// The drawing of the examples: from (100, 200) to (500, 600) units at 1016 per inch, a 10 mm
// square.
const DrawingBox box{100, 200, 500, 600};
// 1016 / 25.4 = 40 units per millimetre, so the 400 units of the box make 10 mm.
const double unitsPerMm = vectorUnitsPerMm(1016);

// The line runs from the smallest to the largest corner of the box. Its two ends therefore show
// where both corners land and whether an axis changed direction.
LayerRing diagonal() {
    return buildDrawing({{1, {{{100, 200}, {500, 600}}}}});
}

// The first pair of coordinates is where (100, 200) lands and the second where (500, 600) does, in
// millimetres.
struct PlaceCase {
    DataCoordinatePosition position;
    double x0, y0, x1, y1; // the placed stretch
    double offsetX, offsetY;
};

// GoogleTest finds this function by argument-dependent lookup and uses it to print the parameter;
// without it a failing case would be shown as raw bytes.
void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << "position " << c.position;
}

class PlaceOutput : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceOutput, MeasuresFromTheReferencePoint) {
    const PlaceCase& c = GetParam();
    LayerRing ring = diagonal();
    const Placement placement = placeOutput(ring.head(), box, unitsPerMm, unitsPerMm, c.position,
                                            MachineMirror::None, OutputMirror::Off);
    ASSERT_EQ(placement.status, PlacementStatus::Placed);
    EXPECT_DOUBLE_EQ(placement.widthMm, 10);
    EXPECT_DOUBLE_EQ(placement.heightMm, 10);
    EXPECT_DOUBLE_EQ(placement.offsetXMm, c.offsetX);
    EXPECT_DOUBLE_EQ(placement.offsetYMm, c.offsetY);
    // With no machine mirror the position sent is the one asked for.
    EXPECT_EQ(placement.machinePosition, c.position);
    const PathPoint& stretch = *ring.head()->paths->points;
    EXPECT_DOUBLE_EQ(stretch.start.x, c.x0);
    EXPECT_DOUBLE_EQ(stretch.start.y, c.y0);
    EXPECT_DOUBLE_EQ(stretch.end.x, c.x1);
    EXPECT_DOUBLE_EQ(stretch.end.y, c.y1);
    // The box stays ordered and encloses the points.
    EXPECT_TRUE(test::boxesEnclosePoints(ring.head()));
    const Path& path = *ring.head()->paths;
    EXPECT_DOUBLE_EQ(path.boxMax.x - path.boxMin.x, 10);
    EXPECT_DOUBLE_EQ(path.boxMax.y - path.boxMin.y, 10);
    // At positions where an axis is reversed, the corner that was the smallest becomes the
    // largest. The box limits must then change places: at position 3, x runs from 10 to 0, yet
    // boxMin.x has to be 0.
    EXPECT_DOUBLE_EQ(path.boxMin.x, std::min(c.x0, c.x1));
    EXPECT_DOUBLE_EQ(path.boxMin.y, std::min(c.y0, c.y1));
}

// Positions 1, 4 and 7 measure x from the left edge, 2, 5 and 8 from the centre, and 3, 6 and 9
// backwards from the right edge. From 4 on, y runs backwards too. At position 5 the first corner
// gives x = (100 - 300) / 40 = -5 and y = (400 - 200) / 40 = 5. An offset of -5, half the size,
// appears on the centred axes alone.
INSTANTIATE_TEST_SUITE_P(
    Positions, PlaceOutput,
    testing::Values(PlaceCase{1, 0, 0, 10, 10, 0, 0}, PlaceCase{2, -5, 0, 5, 10, -5, 0},
                    PlaceCase{3, 10, 0, 0, 10, 0, 0}, PlaceCase{4, 0, 5, 10, -5, 0, -5},
                    PlaceCase{5, -5, 5, 5, -5, -5, -5}, PlaceCase{6, 10, 5, 0, -5, 0, -5},
                    PlaceCase{7, 0, 10, 10, 0, 0, 0}, PlaceCase{8, -5, 10, 5, 0, -5, 0},
                    PlaceCase{9, 10, 10, 0, 0, 0, 0}));

TEST(PositionForMachine, MirrorSwitchesSwapSides) {
    // Both tables are indexed by the position itself, with slot 0 as filler. The X switch swaps
    // the outer columns and keeps 2, 5 and 8; the Y switch swaps the outer rows and keeps 4, 5 and
    // 6.
    const DataCoordinatePosition byX[] = {0, 3, 2, 1, 6, 5, 4, 9, 8, 7};
    const DataCoordinatePosition byY[] = {0, 7, 8, 9, 4, 5, 6, 1, 2, 3};
    for (DataCoordinatePosition p = 1; p <= 9; ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(positionForMachine(p, MachineMirror::None), p);
        EXPECT_EQ(positionForMachine(p, MachineMirror::X), byX[p]);
        EXPECT_EQ(positionForMachine(p, MachineMirror::Y), byY[p]);
        // Both switches act one after the other: 1 becomes 3 by X and then 9 by Y.
        EXPECT_EQ(positionForMachine(p, MachineMirror::Both), byY[byX[p]]);
    }
    // A number outside 1 to 9 comes back unchanged, so the mirror tables are never applied to it.
    EXPECT_EQ(positionForMachine(0, MachineMirror::Both), 0);
    EXPECT_EQ(positionForMachine(12, MachineMirror::X), 12);
}

// The machine mirrors change what is sent, not how the data is placed. The coordinates still
// follow position 9, so the corner at x = 100 lies (500 - 100) / 40 = 10 mm from the right edge.
TEST(PlaceOutputTest, BothMachineMirrorsSend1ButPlaceFor9) {
    LayerRing ring = diagonal();
    const Placement placement = placeOutput(ring.head(), box, unitsPerMm, unitsPerMm, 9,
                                            MachineMirror::Both, OutputMirror::Off);
    EXPECT_EQ(placement.machinePosition, 1);
    EXPECT_DOUBLE_EQ(ring.head()->paths->points->start.x, 10); // measured from max x
}

TEST(PlaceOutputTest, MirrorFlipsXWithinTheDataExtent) {
    struct Case {
        DataCoordinatePosition position;
        double x;        // drawing units
        double placedMm; // before the mirror
        double mirrorMm; // after it
    };
    // At the edge positions the mirror takes x to width - x: at position 1, 180 is placed at 80 /
    // 40 = 2 and flipped to 10 - 2 = 8. At the centred positions it changes the sign, so -3
    // becomes 3 and the centre itself stays at 0.
    const Case cases[] = {{2, 180, -3, 3}, {1, 180, 2, 8}, {3, 180, 8, 2}, {5, 300, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        for (OutputMirror mirror : {OutputMirror::Off, OutputMirror::On}) {
            LayerRing ring = buildDrawing({{1, {{{c.x, 300}, {500, 600}}}}});
            const Placement placement = placeOutput(ring.head(), box, unitsPerMm, unitsPerMm,
                                                    c.position, MachineMirror::None, mirror);
            ASSERT_EQ(placement.status, PlacementStatus::Placed);
            EXPECT_DOUBLE_EQ(ring.head()->paths->points->start.x,
                             mirror == OutputMirror::On ? c.mirrorMm : c.placedMm);
            EXPECT_TRUE(test::boxesEnclosePoints(ring.head()));
            // A flip turns the smallest x into the largest, so this fails if the box limits are
            // flipped without being swapped.
            EXPECT_LE(ring.head()->paths->boxMin.x, ring.head()->paths->boxMax.x);
        }
    }
}

TEST(PlaceOutputTest, PicturesUseTheirPixelsPerMetre) {
    LayerRing ring = buildDrawing({{1, {{{0, 0}, {400, 200}}}}});
    // Pixels per metre divided by 1000 give 40 per millimetre across and 20 down. Each axis needs
    // its own scale: 400 / 40 and 200 / 20 both make 10 mm, although the picture is twice as wide
    // as high in pixels.
    const double scale = pictureUnitsPerMm(40000);
    const Placement placement =
        placeOutput(ring.head(), DrawingBox{0, 0, 400, 200}, scale, pictureUnitsPerMm(20000), 1,
                    MachineMirror::None, OutputMirror::Off);
    EXPECT_DOUBLE_EQ(placement.widthMm, 10);
    EXPECT_DOUBLE_EQ(placement.heightMm, 10);
}

// Placement works on the nodes in place, so the reference to the first layer stays valid for the
// checks. Of the working values, state[0] and a dot of 1 must survive, while state[1], a negative
// dot and the extra fields of the points are reset.
TEST(PlaceOutputTest, ClearsWorkingFieldsInTheSamePass) {
    LayerRing ring = buildDrawing({{1, {{{100, 200}, {500, 600}}, {{200, 300}, {300, 300}}}},
                                   {2, {{{100, 200}, {150, 250}}}}});
    PenLayer& first = *ring.head();
    first.state[0] = 7;
    first.state[1] = 9;
    ring.head()->next->state[1] = 4;
    first.paths->dot = -3; // an extraction mark of pen editing
    first.paths->next->dot = 1;
    first.paths->points->start.extra[0] = 5;
    first.paths->points->end.extra[1] = 6;
    ASSERT_EQ(placeOutput(ring.head(), box, unitsPerMm, unitsPerMm, 1, MachineMirror::None,
                          OutputMirror::Off)
                  .status,
              PlacementStatus::Placed);
    EXPECT_EQ(first.state[0], 7);
    EXPECT_EQ(first.state[1], 0);
    EXPECT_EQ(ring.head()->next->state[1], 0);
    EXPECT_EQ(first.paths->dot, 0);
    EXPECT_EQ(first.paths->next->dot, 1);
    EXPECT_EQ(first.paths->points->start.extra[0], 0);
    EXPECT_EQ(first.paths->points->end.extra[1], 0);
    // Every layer is converted.
    EXPECT_DOUBLE_EQ(ring.head()->next->paths->points->end.x, 1.25);
    EXPECT_TRUE(checkLinks(ring.head()));
}

// A null ring, a layer without paths and a path without points all count as nothing to place. The
// position then comes back as given, 9, though both mirrors would turn it into 1, and the working
// fields are not cleared.
TEST(PlaceOutputTest, NothingToPlaceLeavesEverythingAlone) {
    Placement placement =
        placeOutput(nullptr, box, unitsPerMm, unitsPerMm, 9, MachineMirror::Both, OutputMirror::On);
    EXPECT_EQ(placement.status, PlacementStatus::NothingToPlace);
    EXPECT_EQ(placement.machinePosition, 9);

    LayerRing noPaths(new PenLayer);
    noPaths.head()->state[1] = 3;
    placement = placeOutput(noPaths.head(), box, unitsPerMm, unitsPerMm, 1, MachineMirror::None,
                            OutputMirror::Off);
    EXPECT_EQ(placement.status, PlacementStatus::NothingToPlace);
    EXPECT_EQ(noPaths.head()->state[1], 3);

    LayerRing noPoints(new PenLayer);
    ringAppend(noPoints.head()->paths, new Path);
    placement = placeOutput(noPoints.head(), box, unitsPerMm, unitsPerMm, 1, MachineMirror::None,
                            OutputMirror::Off);
    EXPECT_EQ(placement.status, PlacementStatus::NothingToPlace);
}

// Scales, box and position have to be checked before the first point is converted, since a refusal
// halfway would leave a ring partly in millimetres. The position comes back unmirrored as well: 1
// stays 1 although the X switch would make it 3.
TEST(PlaceOutputTest, UnusableScalesBoxesAndPositionsChangeNothing) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        DrawingBox box;
        double sx, sy;
        DataCoordinatePosition position;
    };
    // The positions 0 and 10 lie just outside the valid range on either side. A zero, negative or
    // non-finite scale, or a box that is not finite, would give meaningless coordinates.
    const Case cases[] = {
        {"ZeroScale", box, 0, unitsPerMm, 1},
        {"NegativeScale", box, unitsPerMm, -1, 1},
        {"NotANumberScale", box, nan, unitsPerMm, 1},
        {"InfiniteScale", box, unitsPerMm, inf, 1},
        {"PositionZero", box, unitsPerMm, unitsPerMm, 0},
        {"PositionTen", box, unitsPerMm, unitsPerMm, 10},
        {"BoxNotANumber", {nan, 0, 1, 1}, unitsPerMm, unitsPerMm, 1},
        {"BoxInfinite", {0, 0, inf, 1}, unitsPerMm, unitsPerMm, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerRing ring = diagonal();
        const auto before = test::describe(ring.head());
        const Placement placement = placeOutput(ring.head(), c.box, c.sx, c.sy, c.position,
                                                MachineMirror::X, OutputMirror::On);
        EXPECT_EQ(placement.status, PlacementStatus::Unusable);
        EXPECT_EQ(placement.machinePosition, c.position);
        EXPECT_EQ(test::describe(ring.head()), before);
    }
}

} // namespace
} // namespace brenvox
