// The selection tools' rules without a window: handles, resizing, the tools' steps, auto-scroll.
#include "view/Selection.h"
#include "view/ToolDispatcher.h"

#include "platform/MessageService.h"

#include <gtest/gtest.h>

namespace brenvox {
namespace {

// A document's areas, the view's state and a window of 400 x 300 pixels, driven through the
// dispatcher as the view drives it.
struct Desk {
    explicit Desk(DocumentKind kind, float zoom = 1.0f) {
        geometry.kind = kind;
        geometry.zoom = zoom;
        if (kind == DocumentKind::Bitmap)
            firstUpdateBitmap(geometry, 300, 200); // bounds (0, 0, 299, 199)
    }
    // Built afresh for each event by run(). The values are matched to ToolContext by position, so
    // their order has to follow it. The empty braces at the end give each event its own effects,
    // while the lists and the state belong to the desk and carry over.
    ToolContext context() {
        return {geometry.kind, geometry, state,  rectangles, points,
                counts,        groups,   scroll, client,     {}};
    }
    // Like the five helpers after it, returns the effects of one event. Nothing here carries an
    // effect out: after a tick that asks for a new scroll position, desk.scroll is still the old
    // one.
    ToolEffects press(QPoint p) {
        return run([&](ToolContext& c) { dispatcher.leftDown(c, p); });
    }
    ToolEffects move(QPoint p) {
        return run([&](ToolContext& c) { dispatcher.mouseMove(c, p); });
    }
    ToolEffects release(QPoint p) {
        return run([&](ToolContext& c) { dispatcher.leftUp(c, p); });
    }
    ToolEffects rightUp(QPoint p) {
        return run([&](ToolContext& c) { dispatcher.rightUp(c, p); });
    }
    ToolEffects tick() {
        return run([&](ToolContext& c) { dispatcher.timer(c); });
    }
    ToolEffects abandon(AbandonReason reason) {
        return run([&](ToolContext& c) { dispatcher.abandon(c, reason); });
    }
    void choose(ViewTool tool) {
        run([&](ToolContext& c) { dispatcher.chooseTool(c, tool); });
    }
    // Press, moves in steps of at most 5 pixels, release.
    ToolEffects drag(QPoint from, QPoint to) {
        // The press gives the starting effects; of the moves only modified and startAutoScroll are
        // merged in, and of the release only modified. To look at another effect, such as the
        // repaint region, a test has to send that event by itself.
        ToolEffects all = press(from);
        const QPoint d = to - from;
        // A drag by (50, 50) makes 50 / 5 = 10 moves. Under 5 pixels the division gives 0, and the
        // outer max still sends one move.
        const int steps = std::max(1, std::max(std::abs(d.x()), std::abs(d.y())) / 5);
        for (int i = 1; i <= steps; ++i) {
            // Multiplying before dividing keeps the points on the straight way, and the last one,
            // i == steps, falls exactly on the end, so the release comes where the last move was.
            const ToolEffects e = move(from + d * i / steps);
            all.modified |= e.modified;
            all.startAutoScroll |= e.startAutoScroll;
        }
        const ToolEffects up = release(to);
        all.modified |= up.modified;
        return all;
    }
    void click(QPoint p) {
        press(p);
        release(p);
    }
    template <typename Step>
    ToolEffects run(Step step) {
        ToolContext c = context();
        step(c);
        return c.effects;
    }

    ViewGeometry geometry;
    SelectionState state;
    std::vector<DRect> rectangles;
    std::vector<DPoint> points;
    // Cuts points into polygons: {3, 2} means that the first three points are one polygon and the
    // next two another. The counts must add up to points.size(), so a test that fills one list
    // fills the other to match.
    std::vector<int32_t> counts;
    // An entry starts with a block number, counted from 1 through the rectangles and then on
    // through the polygons: with two rectangles the first polygon is block 3.
    std::vector<GroupEntry> groups;
    QPoint scroll{0, 0};
    QSize client{400, 300};
    ToolDispatcher dispatcher;
};

void expectRect(const DRect& r, double l, double t, double rr, double b) {
    EXPECT_DOUBLE_EQ(r.left, l);
    EXPECT_DOUBLE_EQ(r.top, t);
    EXPECT_DOUBLE_EQ(r.right, rr);
    EXPECT_DOUBLE_EQ(r.bottom, b);
}

// Press and hover each have an expected code because the two functions differ: a press refuses
// some handles on a small area, and the hover reports opposite handles under one code, for
// instance TopLeft for the bottom-right corner as well.
struct HandleCase {
    const char* name;
    DRect area; // zoom 1
    QPoint point;
    HandleCode press;
    HandleCode hover;
};

class Handle : public ::testing::TestWithParam<HandleCase> {};

// At zoom 1 the points can be read straight against the area. In the 100 x 100 area both 45 and 54
// hit a middle handle and 95 still hits a corner, while 100 is already outside. In the 15 x 40
// area the press refuses (14, 1), which the hover reports as the top-right corner.
TEST_P(Handle, PressHasSizeConditionsHoverHasNone) {
    const HandleCase& c = GetParam();
    const ZoomedEdges edges = zoomedEdges(c.area, 1.0);
    EXPECT_EQ(pressHandle(edges, c.point), c.press);
    EXPECT_EQ(hoverHandle(edges, c.point), c.hover);
}

// A 15 x 40 area offers only the top-left and bottom-right handles at a press, while the hover
// shows every kind; a 100 x 100 area offers all eight.
INSTANTIATE_TEST_SUITE_P(
    Cases, Handle,
    ::testing::Values(
        HandleCase{
            "NarrowTopLeft", {0, 0, 15, 40}, {2, 2}, HandleCode::TopLeft, HandleCode::TopLeft},
        HandleCase{"NarrowBottomRight",
                   {0, 0, 15, 40},
                   {12, 38},
                   HandleCode::BottomRight,
                   HandleCode::TopLeft},
        HandleCase{
            "NarrowTopRight", {0, 0, 15, 40}, {14, 1}, HandleCode::None, HandleCode::TopRight},
        HandleCase{"NarrowOverlap",
                   {0, 0, 15, 40},
                   {7, 1},
                   HandleCode::TopLeft,
                   HandleCode::TopLeft}, // the squares overlap; top-left comes first
        HandleCase{
            "NarrowBottomLeft", {0, 0, 15, 40}, {1, 35}, HandleCode::None, HandleCode::TopRight},
        HandleCase{
            "NarrowLeftMiddle", {0, 0, 15, 40}, {1, 20}, HandleCode::None, HandleCode::LeftMiddle},
        HandleCase{"NarrowTopMiddle", {0, 0, 15, 40}, {7, 11}, HandleCode::None, HandleCode::None},
        HandleCase{
            "TopRight", {0, 0, 100, 100}, {95, 5}, HandleCode::TopRight, HandleCode::TopRight},
        HandleCase{
            "BottomLeft", {0, 0, 100, 100}, {0, 99}, HandleCode::BottomLeft, HandleCode::TopRight},
        HandleCase{
            "TopMiddle", {0, 0, 100, 100}, {45, 0}, HandleCode::TopMiddle, HandleCode::TopMiddle},
        HandleCase{"BottomMiddle",
                   {0, 0, 100, 100},
                   {54, 95},
                   HandleCode::BottomMiddle,
                   HandleCode::TopMiddle},
        HandleCase{"RightMiddle",
                   {0, 0, 100, 100},
                   {99, 50},
                   HandleCode::RightMiddle,
                   HandleCode::LeftMiddle},
        HandleCase{"LeftMiddle",
                   {0, 0, 100, 100},
                   {5, 45},
                   HandleCode::LeftMiddle,
                   HandleCode::LeftMiddle},
        HandleCase{
            "RightEdgeExcluded", {0, 0, 100, 100}, {100, 50}, HandleCode::None, HandleCode::None},
        HandleCase{"Inside", {0, 0, 100, 100}, {50, 50}, HandleCode::None, HandleCode::None}),
    [](const auto& info) { return info.param.name; });

// The second area lies inside the first. (52, 52) is inside the first but on the second one's
// corner, and the corner wins. (75, 75) is inside both and on no handle, so the lower index wins
// with Move. At zoom 2 the first area ends at 200 x 2 = 400, which puts (395, 395) in its
// bottom-right square.
TEST(AreaHit, HandlesOfAnyAreaComeBeforeTheInsideOfTheFirst) {
    const std::vector<DRect> areas{{0, 0, 200, 200}, {50, 50, 100, 100}};
    EXPECT_EQ(pressHitRectangle(areas, 1.0, {52, 52}).index, 1);
    EXPECT_EQ(pressHitRectangle(areas, 1.0, {52, 52}).handle, HandleCode::TopLeft);
    EXPECT_EQ(pressHitRectangle(areas, 1.0, {75, 75}).index, 0);
    EXPECT_EQ(pressHitRectangle(areas, 1.0, {75, 75}).handle, HandleCode::Move);
    EXPECT_EQ(pressHitRectangle(areas, 1.0, {300, 75}).index, -1);
    // Zoomed: the area at 2 shows at (100, 100) .. (400, 400).
    EXPECT_EQ(pressHitRectangle(areas, 2.0, {395, 395}).handle, HandleCode::BottomRight);
}

struct ResizeCase {
    const char* name;
    HandleCode handle;
    QPoint shift;
    DRect expected;
};

class Resize : public ::testing::TestWithParam<ResizeCase> {};

// The press rectangle 100 x 50 at (100, 100); zoom 1.
TEST_P(Resize, HandlesMoveTheirEdgesCornersKeepProportions) {
    const ResizeCase& c = GetParam();
    const DRect area{100, 100, 200, 150};
    const DRect r = resizedArea(area, area, 1.0, c.handle, c.shift, c.shift);
    expectRect(r, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom);
}

// A corner keeps the 2 to 1 proportions while the opposite corner stays: BottomRight 25 down makes
// 75 high, so 150 wide, with the right at 250. TopRight 50 up makes 100 high and 200 wide, with
// the right at 300. A middle handle moves one edge and ignores the other part of the shift, such
// as the 7 of TopMiddle.
INSTANTIATE_TEST_SUITE_P(
    Cases, Resize,
    ::testing::Values(
        // Made 200 wide by the top-left handle: 100 high, the bottom-right corner stays.
        ResizeCase{"TopLeft", HandleCode::TopLeft, {-100, 0}, {0, 50, 200, 150}},
        ResizeCase{"TopMiddle", HandleCode::TopMiddle, {7, -20}, {100, 80, 200, 150}},
        ResizeCase{"TopRight", HandleCode::TopRight, {0, -50}, {100, 50, 300, 150}},
        ResizeCase{"LeftMiddle", HandleCode::LeftMiddle, {30, 9}, {130, 100, 200, 150}},
        ResizeCase{"RightMiddle", HandleCode::RightMiddle, {-30, 9}, {100, 100, 170, 150}},
        ResizeCase{"BottomLeft", HandleCode::BottomLeft, {50, 0}, {150, 100, 200, 125}},
        ResizeCase{"BottomMiddle", HandleCode::BottomMiddle, {3, 10}, {100, 100, 200, 160}},
        ResizeCase{"BottomRight", HandleCode::BottomRight, {0, 25}, {100, 100, 250, 175}},
        ResizeCase{"Move", HandleCode::Move, {-4, 6}, {96, 106, 196, 156}}),
    [](const auto& info) { return info.param.name; });

// A corner needs the ratio of the press rectangle's sides, and a width of 0 gives none. The area
// comes back as it was, and the shift of (5, 5) has no effect.
TEST(ResizedArea, APressRectangleWithoutWidthLeavesTheCornersAlone) {
    const DRect flat{10, 10, 10, 40};
    expectRect(resizedArea(flat, flat, 1.0, HandleCode::TopLeft, {5, 5}, {5, 5}), 10, 10, 10, 40);
}

// The limits apply to zoomed edges, that is to pixels on the screen: exactly 10 is accepted and
// 9.9 refused. The inverted area, 50 to 20, has a width of -30. Negative edges are accepted for a
// bitmap because its areas may leave the picture during a drag and are put back at the release.
TEST(AcceptsResizedArea, BothSidesMustStayAtLeastTenPixels) {
    struct Case {
        DRect zoomed;
        DocumentKind kind;
        bool accepted;
    };
    for (const Case& c : {Case{{0, 0, 10, 10}, DocumentKind::Bitmap, true},
                          Case{{0, 0, 9.9, 100}, DocumentKind::Bitmap, false},
                          Case{{0, 0, 100, 9}, DocumentKind::Bitmap, false},
                          Case{{50, 0, 20, 100}, DocumentKind::Bitmap, false}, // inverted
                          Case{{-1, 0, 50, 50}, DocumentKind::Bitmap, true},
                          Case{{-1, 0, 50, 50}, DocumentKind::Vector, false},
                          Case{{0, -0.5, 50, 50}, DocumentKind::Vector, false}}) {
        SCOPED_TRACE(c.zoomed.right);
        EXPECT_EQ(acceptsResizedArea(c.zoomed, c.kind), c.accepted);
    }
}

// ---- Rectangle area tool ----

struct NewRectangleCase {
    const char* name;
    DocumentKind kind;
    QPoint from;
    QPoint to;
    bool made;
};

class NewRectangle : public ::testing::TestWithParam<NewRectangleCase> {};

// Zoom 2 and a scroll of 10 make the order of adding and dividing show in the result: Backwards,
// from (80, 90) to (20, 20), gives left (20 + 10) / 2 = 15, top 10 and right 15 + 60 / 2 = 45.
TEST_P(NewRectangle, ADragSpansARectangleOfTenPixelsOrMore) {
    const NewRectangleCase& c = GetParam();
    Desk desk(c.kind, 2.0f);
    desk.state.tool = ViewTool::RectangleArea;
    desk.scroll = {10, 0};
    // The bounds are in zoomed pixels: the last column 299 and the last row 199, times the zoom of
    // 2.
    desk.geometry.pictureBounds = {0, 0, 598, 398};
    const ToolEffects effects = desk.drag(c.from, c.to);
    ASSERT_EQ(desk.rectangles.size(), c.made ? 1u : 0u);
    EXPECT_EQ(effects.modified, c.made);
    EXPECT_FALSE(desk.state.buttonDown);
    if (c.made) {
        // Normalised, plus the scroll, divided by the zoom.
        const double l = (std::min(c.from.x(), c.to.x()) + 10) / 2.0;
        const double t = std::min(c.from.y(), c.to.y()) / 2.0;
        EXPECT_DOUBLE_EQ(desk.rectangles[0].left, l);
        EXPECT_DOUBLE_EQ(desk.rectangles[0].top, t);
        EXPECT_DOUBLE_EQ(desk.rectangles[0].right, l + std::abs(c.to.x() - c.from.x()) / 2.0);
    }
}

// The ten pixels are counted on the screen, so TenWide is an area 5 wide at zoom 2. The bounds
// include their edge: 588 + 10 = 598 is accepted, 589 + 10 = 599 and -11 + 10 = -1 are refused. A
// rectangle that sticks out is dropped, not cut to the picture.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewRectangle,
    ::testing::Values(
        NewRectangleCase{"NineWide", DocumentKind::Vector, {20, 20}, {29, 60}, false},
        NewRectangleCase{"TenWide", DocumentKind::Vector, {20, 20}, {30, 60}, true},
        NewRectangleCase{"NineHigh", DocumentKind::Bitmap, {20, 20}, {60, 29}, false},
        NewRectangleCase{"Backwards", DocumentKind::Bitmap, {80, 90}, {20, 20}, true},
        // Bounds (0, 0, 598, 398) at zoom 2; the scroll adds 10.
        NewRectangleCase{"AtTheEdge", DocumentKind::Bitmap, {20, 20}, {588, 398}, true},
        NewRectangleCase{"PastTheRight", DocumentKind::Bitmap, {20, 20}, {589, 200}, false},
        NewRectangleCase{"PastTheBottom", DocumentKind::Bitmap, {20, 20}, {60, 399}, false},
        NewRectangleCase{"LeftOfThePicture", DocumentKind::Bitmap, {-11, 20}, {60, 60}, false}),
    [](const auto& info) { return info.param.name; });

// The polygons start as blocks 3 and 4. The new rectangle becomes block 3 and pushes them to 4 and
// 5, and the group entries must follow or they would belong to other areas. The entry {1, 2} stays
// because its block comes before the new one.
TEST(RectangleAreaTool, ANewRectangleRenumbersTheBlocksAfterTheRectangles) {
    Desk desk(DocumentKind::Bitmap);
    desk.rectangles = {{0, 0, 20, 20}, {30, 0, 50, 20}};
    desk.points = {{0, 50}, {20, 50}, {10, 70}, {40, 50}, {60, 50}, {50, 70}};
    desk.counts = {3, 3};
    desk.groups = {{3, 5}, {4, 7}, {1, 2}};
    desk.state.tool = ViewTool::RectangleArea;
    desk.drag({100, 100}, {150, 150});
    ASSERT_EQ(desk.rectangles.size(), 3u);
    EXPECT_EQ(desk.groups, (std::vector<GroupEntry>{{4, 5}, {5, 7}, {1, 2}}));
}

TEST(RectangleAreaTool, TheRectangleAfterTheLastOneAFileKeepsIsRefused) {
    Desk desk(DocumentKind::Bitmap);
    desk.rectangles.assign(maxBitmapAreas, DRect{0, 0, 20, 20});
    desk.state.tool = ViewTool::RectangleArea;
    // Handed to nobody: it collects the message texts just by existing, so it must be created
    // before the drag.
    platform::RecordingMessageService messages;
    const ToolEffects effects = desk.drag({100, 100}, {150, 150});
    EXPECT_EQ(desk.rectangles.size(), maxBitmapAreas);
    EXPECT_FALSE(effects.modified);
    EXPECT_EQ(messages.texts().size(), 1);
}

// The desk starts with both a rectangle and a polygon to show that one new rectangle clears them
// all. Points and counts must go together, since points without a count belong to no polygon.
TEST(RectangleAreaTool, InAVectorDrawingTheRectangleReplacesTheLineArea) {
    Desk desk(DocumentKind::Vector);
    desk.points = {{0, 0}, {40, 0}, {20, 30}};
    desk.counts = {3};
    desk.rectangles = {{0, 0, 30, 30}};
    desk.state.tool = ViewTool::RectangleArea;
    desk.drag({100, 100}, {150, 150});
    ASSERT_EQ(desk.rectangles.size(), 1u);
    expectRect(desk.rectangles[0], 100, 100, 150, 150);
    EXPECT_TRUE(desk.points.empty());
    EXPECT_TRUE(desk.counts.empty());
}

// The first move draws the band to (100, 80), the second takes it to (110, 90). Only the effects
// of the second are looked at, because it has an old outline to remove as well as a new one to
// draw.
TEST(RectangleAreaTool, TheRubberBandRepaintsOnlyItsOutline) {
    Desk desk(DocumentKind::Bitmap);
    desk.state.tool = ViewTool::RectangleArea;
    desk.press({10, 10});
    desk.move({100, 80});
    const ToolEffects effects = desk.move({110, 90});
    EXPECT_FALSE(effects.repaintAll);
    // The old and the new outline, not the inside of the band.
    EXPECT_TRUE(effects.repaint.contains(QPoint(100, 50)));
    EXPECT_TRUE(effects.repaint.contains(QPoint(110, 50)));
    EXPECT_TRUE(effects.repaint.contains(QPoint(50, 90)));
    EXPECT_FALSE(effects.repaint.contains(QPoint(50, 50)));
    EXPECT_FALSE(effects.repaint.contains(QPoint(200, 200)));
}

// ---- Line area tool ----

TEST(LineAreaTool, TheRightButtonKeepsAPolygonOfThreeCornersOnly) {
    for (const DocumentKind kind : {DocumentKind::Bitmap, DocumentKind::Vector}) {
        for (const int corners : {1, 2, 3, 4}) {
            SCOPED_TRACE(corners);
            Desk desk(kind);
            desk.state.tool = ViewTool::LineArea;
            // The corners zigzag, (20, 20), (50, 37), (80, 20), (110, 37), so no two coincide and
            // three of them enclose something.
            for (int i = 0; i < corners; ++i)
                desk.click({20 + 30 * i, 20 + 17 * (i % 2)});
            EXPECT_EQ(desk.state.polygonInProgress, corners);
            // The growing polygon is in the lists from its first corner on, so ending it means
            // either leaving it there or taking its points and its count out again.
            ASSERT_EQ(desk.counts, std::vector<int32_t>{corners});
            desk.rightUp({0, 0});
            EXPECT_EQ(desk.state.polygonInProgress, 0);
            EXPECT_EQ(desk.counts.size(), corners >= 3 ? 1u : 0u);
            EXPECT_EQ(desk.points.size(), corners >= 3 ? std::size_t(corners) : 0u);
        }
    }
}

TEST(LineAreaTool, BitmapPolygonsFollowEachOtherAndAClickOffThePictureCancelsOne) {
    Desk desk(DocumentKind::Bitmap);
    desk.state.tool = ViewTool::LineArea;
    for (const QPoint p : {QPoint(10, 10), QPoint(50, 10), QPoint(30, 40)})
        desk.click(p);
    desk.rightUp({0, 0});
    desk.click({100, 100});
    desk.click({150, 100});
    ASSERT_EQ(desk.counts, (std::vector<int32_t>{3, 2}));
    desk.click({350, 100}); // beyond the right of the picture (299)
    EXPECT_EQ(desk.counts, std::vector<int32_t>{3});
    EXPECT_EQ(desk.points.size(), 3u);
    EXPECT_EQ(desk.state.polygonInProgress, 0);
    // Off the picture as a first corner it changes nothing at all.
    EXPECT_FALSE(desk.press({350, 100}).modified);
    desk.release({350, 100});
    EXPECT_EQ(desk.counts, std::vector<int32_t>{3});
    EXPECT_EQ(desk.points.size(), 3u);
    // Zoomed, the corner is in picture pixels.
    desk.geometry.zoom = 2.0f;
    desk.click({101, 51});
    EXPECT_DOUBLE_EQ(desk.points.back().x, 50.5);
    EXPECT_DOUBLE_EQ(desk.points.back().y, 25.5);
}

TEST(LineAreaTool, TheLineAreaAfterTheLastOneAFileKeepsIsRefused) {
    Desk desk(DocumentKind::Bitmap);
    desk.counts.assign(maxBitmapAreas, 3);
    desk.points.assign(3 * maxBitmapAreas, DPoint{1, 1});
    desk.state.tool = ViewTool::LineArea;
    platform::RecordingMessageService messages;
    desk.click({10, 10});
    EXPECT_EQ(desk.counts.size(), maxBitmapAreas);
    EXPECT_EQ(desk.points.size(), 3 * maxBitmapAreas);
    EXPECT_EQ(desk.state.polygonInProgress, 0);
    EXPECT_EQ(messages.texts().size(), 1);
}

// The finished polygon stays in the lists with polygonFinished set, and the next press starts
// over: only a count of 1 and the corner (100, 100) remain. A bitmap would keep the first polygon
// and put the second behind it.
TEST(LineAreaTool, InAVectorDrawingTheLineAreaReplacesTheRectangleAndTheLastPolygon) {
    Desk desk(DocumentKind::Vector);
    desk.rectangles = {{0, 0, 30, 30}};
    desk.state.tool = ViewTool::LineArea;
    for (const QPoint p : {QPoint(10, 10), QPoint(50, 10), QPoint(30, 40)})
        desk.click(p);
    EXPECT_TRUE(desk.rectangles.empty());
    desk.rightUp({0, 0});
    EXPECT_TRUE(desk.state.polygonFinished);
    desk.click({100, 100});
    EXPECT_EQ(desk.counts, std::vector<int32_t>{1});
    ASSERT_EQ(desk.points.size(), 1u);
    EXPECT_DOUBLE_EQ(desk.points[0].x, 100);
}

// Escape throws the unfinished polygon away, while choosing another tool ends it by the rule of
// the right button: three corners stay, one is dropped. Dropping the lone corner must leave the
// three points of the earlier polygon alone.
TEST(LineAreaTool, EscapeRemovesThePolygonAnotherToolEndsIt) {
    Desk desk(DocumentKind::Bitmap);
    desk.state.tool = ViewTool::LineArea;
    for (const QPoint p : {QPoint(10, 10), QPoint(50, 10), QPoint(30, 40)})
        desk.click(p);
    desk.abandon(AbandonReason::Escape);
    EXPECT_TRUE(desk.counts.empty());
    EXPECT_TRUE(desk.points.empty());
    for (const QPoint p : {QPoint(10, 10), QPoint(50, 10), QPoint(30, 40)})
        desk.click(p);
    desk.choose(ViewTool::AdjustLine);
    EXPECT_EQ(desk.counts, std::vector<int32_t>{3});
    EXPECT_EQ(desk.state.polygonInProgress, 0);
    desk.choose(ViewTool::LineArea);
    desk.click({100, 100});
    desk.choose(ViewTool::Arrow); // a lone corner encloses nothing
    EXPECT_EQ(desk.counts, std::vector<int32_t>{3});
    EXPECT_EQ(desk.points.size(), 3u);
}

// ---- Adjust rectangle ----

TEST(AdjustRectangleTool, HandlesResizeAndTheInsideMoves) {
    Desk desk(DocumentKind::Vector);
    desk.rectangles = {{100, 100, 200, 150}};
    desk.state.tool = ViewTool::AdjustRectangle;
    // The top-left handle, dragged 100 to the left: 200 wide, 100 high, bottom right stays.
    EXPECT_TRUE(desk.drag({102, 102}, {2, 102}).modified);
    expectRect(desk.rectangles[0], 0, 50, 200, 150);
    // The area is 200 wide by now, so the middle of its top is at x = 100; each drag starts from
    // where the one before left the area.
    desk.drag({100, 52}, {100, 72}); // top middle
    expectRect(desk.rectangles[0], 0, 70, 200, 150);
    desk.drag({100, 110}, {130, 125}); // inside
    expectRect(desk.rectangles[0], 30, 85, 230, 165);
    EXPECT_EQ(desk.state.selectedIndex, -1);
}

TEST(AdjustRectangleTool, AMiddleHandleStopsWhereASideWouldGoBelowTenPixels) {
    for (const DocumentKind kind : {DocumentKind::Bitmap, DocumentKind::Vector}) {
        Desk desk(kind);
        desk.rectangles = {{50, 50, 100, 150}};
        desk.state.tool = ViewTool::AdjustRectangle;
        // The handle is grabbed 5 pixels left of the edge at 100, and that distance stays: with
        // the pointer at 70 the shift is -25 and the edge is at 75.
        desk.press({95, 100}); // right middle
        ASSERT_EQ(desk.state.handle, HandleCode::RightMiddle);
        desk.move({70, 100});
        expectRect(desk.rectangles[0], 50, 50, 75, 150);
        desk.move({54, 100}); // 9 wide: refused, the area stays as it was
        expectRect(desk.rectangles[0], 50, 50, 75, 150);
        desk.move({30, 100}); // inverted: refused
        desk.release({30, 100});
        expectRect(desk.rectangles[0], 50, 50, 75, 150);
    }
}

// During the drag the area may leave the picture; the release decides. restoreRectangle holds the
// area as it was at the press, goes back into the list when the drop is off the picture, and is
// empty afterwards.
TEST(AdjustRectangleTool, ABitmapAreaDraggedOffThePictureSnapsBack) {
    Desk desk(DocumentKind::Bitmap);
    desk.rectangles = {{200, 50, 250, 100}};
    desk.state.tool = ViewTool::AdjustRectangle;
    desk.press({225, 75});
    EXPECT_EQ(desk.state.handle, HandleCode::Move);
    expectRect(desk.state.restoreRectangle, 200, 50, 250, 100);
    for (int x = 230; x <= 300; x += 5)
        desk.move({x, 75});
    expectRect(desk.rectangles[0], 275, 50, 325, 100); // beyond the right (299) meanwhile
    desk.release({300, 75});
    expectRect(desk.rectangles[0], 200, 50, 250, 100);
    EXPECT_TRUE(desk.state.restoreRectangle.isEmpty());
    // Inside the picture it stays where it was dropped.
    desk.drag({225, 75}, {245, 95});
    expectRect(desk.rectangles[0], 220, 70, 270, 120);
}

// Unlike in a bitmap, the limit works during the drag: a step that would take an edge below 0 is
// refused, while the steps before it stand.
TEST(AdjustRectangleTool, AVectorAreaNeverMovesToNegativeCoordinates) {
    Desk desk(DocumentKind::Vector);
    desk.rectangles = {{10, 10, 60, 60}};
    desk.state.tool = ViewTool::AdjustRectangle;
    desk.drag({30, 30}, {25, 30});
    expectRect(desk.rectangles[0], 5, 10, 55, 60);
    desk.drag({30, 30}, {20, 30}); // the second step of 5 would take the left to −5
    expectRect(desk.rectangles[0], 0, 10, 50, 60);
}

// The step back inside is measured from the first point outside, (500, 120), and not from the
// later (520, 130): 399 - 500 = -101 takes the left from 105 to 4, and the top stays at 100.
// Measured from the last point inside, 125, the area would jump 274 to the right.
TEST(AdjustRectangleTool, ThePointerOutsideTheWindowHoldsTheDrag) {
    Desk desk(DocumentKind::Bitmap);
    desk.rectangles = {{100, 100, 150, 150}};
    desk.state.tool = ViewTool::AdjustRectangle;
    desk.press({120, 120});
    desk.move({125, 120});
    desk.move({500, 120}); // outside: remembered, no move
    expectRect(desk.rectangles[0], 105, 100, 155, 150);
    desk.move({520, 130});
    desk.move({399, 120}); // back inside: the step counts from where it left
    expectRect(desk.rectangles[0], 4, 100, 54, 150);
}

// The press takes the bottom-right handle, so a resize is undone here. Nothing of the drag may be
// left behind, or the next move would go on with it.
TEST(AdjustRectangleTool, AbandoningPutsTheAreaBack) {
    Desk desk(DocumentKind::Bitmap);
    desk.rectangles = {{100, 100, 150, 150}};
    desk.state.tool = ViewTool::AdjustRectangle;
    desk.press({148, 148});
    desk.move({180, 180});
    const ToolEffects effects = desk.abandon(AbandonReason::MouseLost);
    expectRect(desk.rectangles[0], 100, 100, 150, 150);
    EXPECT_TRUE(effects.releaseMouse);
    EXPECT_FALSE(desk.state.buttonDown);
    EXPECT_TRUE(desk.state.restoreRectangle.isEmpty());
}

// No button is down, so the moves only set state.handle. The bottom-left corner reports TopRight
// because the two share one hover code. At y = 20 the pointer is in the middle square and at y =
// 28 below it, where the inside gives Move; off the area the old code must not stick.
TEST(AdjustRectangleTool, HoverSetsTheHandleForTheCursor) {
    Desk desk(DocumentKind::Bitmap);
    desk.rectangles = {{0, 0, 15, 40}};
    desk.state.tool = ViewTool::AdjustRectangle;
    desk.move({2, 38});
    EXPECT_EQ(desk.state.handle, HandleCode::TopRight);
    desk.move({7, 20}); // the left-middle square
    EXPECT_EQ(desk.state.handle, HandleCode::LeftMiddle);
    desk.move({7, 28});
    EXPECT_EQ(desk.state.handle, HandleCode::Move);
    desk.move({70, 20});
    EXPECT_EQ(desk.state.handle, HandleCode::None);
}

// ---- Adjust line ----

TEST(AdjustLineTool, ADragInsideMovesTheAreaABitmapOneOffThePictureSnapsBack) {
    Desk desk(DocumentKind::Bitmap);
    desk.points = {{0, 0}, {10, 0}, {5, 10}, {100, 100}, {160, 100}, {130, 160}};
    desk.counts = {3, 3};
    desk.state.tool = ViewTool::AdjustLine;
    desk.move({130, 120});
    EXPECT_EQ(desk.state.handle, HandleCode::Move);
    EXPECT_TRUE(desk.drag({130, 120}, {150, 110}).modified);
    EXPECT_DOUBLE_EQ(desk.points[3].x, 120);
    EXPECT_DOUBLE_EQ(desk.points[3].y, 90);
    EXPECT_DOUBLE_EQ(desk.points[0].x, 0); // the other area stays
    // The triangle is now (120, 90), (180, 90), (150, 150), and (140, 110) lies inside it.
    desk.press({140, 110});
    for (int x = 145; x <= 300; x += 5)
        desk.move({x, 110});
    EXPECT_GT(desk.points[4].x, 299);
    EXPECT_EQ(desk.state.workingPolygon.size(), 3u);
    desk.release({300, 110});
    EXPECT_DOUBLE_EQ(desk.points[3].x, 120);
    EXPECT_DOUBLE_EQ(desk.points[4].x, 180);
    EXPECT_TRUE(desk.state.workingPolygon.empty());
}

// A refused move leaves the corner where the last accepted one put it, at 15. Escape goes further
// back, to the position at the press, so the whole drag is undone.
TEST(AdjustLineTool, AVectorAreaNeverMovesToNegativeCoordinatesAndEscapePutsItBack) {
    Desk desk(DocumentKind::Vector);
    desk.points = {{10, 10}, {60, 10}, {30, 50}};
    desk.counts = {3};
    desk.state.tool = ViewTool::AdjustLine;
    desk.press({30, 20});
    desk.move({35, 20});
    EXPECT_DOUBLE_EQ(desk.points[0].x, 15);
    desk.move({10, 20}); // would take the first corner to −10
    EXPECT_DOUBLE_EQ(desk.points[0].x, 15);
    desk.abandon(AbandonReason::Escape);
    EXPECT_DOUBLE_EQ(desk.points[0].x, 10);
    EXPECT_FALSE(desk.state.buttonDown);
}

// ---- Auto-scroll ----

TEST(AutoScrollStep, StepsFiveTowardsTheSideTheBoxSticksOutOf) {
    // The box is in the same coordinates as the scroll: at (100, 100) the window shows 100 to 500
    // across and 100 to 400 down. dx and dy are the shift of the box that goes with the new scroll
    // position.
    struct Case {
        const char* name;
        DRect box;
        QPoint scroll;
        std::optional<QPoint> newScroll;
        double dx, dy;
    };
    // LeftNearZero has only 3 left before 0, so the box moves by -3 instead of -5 and the scroll
    // goes straight to 0. RightAndTop sticks out on two sides, 600 beyond 500 and 50 above 100,
    // and steps on both axes at once.
    for (const Case& c :
         {Case{"Inside", {110, 110, 200, 200}, {100, 100}, std::nullopt, 0, 0},
          Case{"Left", {90, 110, 200, 200}, {100, 100}, QPoint(95, 100), -5, 0},
          Case{"LeftNearZero", {3, 110, 200, 200}, {100, 100}, QPoint(0, 100), -3, 0},
          Case{"Bottom", {110, 110, 200, 450}, {100, 100}, QPoint(100, 105), 0, 5},
          Case{"RightAndTop", {110, 50, 600, 200}, {100, 100}, QPoint(105, 95), 5, -5}}) {
        SCOPED_TRACE(c.name);
        const auto step = autoScrollStep(c.box, c.scroll, {400, 300});
        ASSERT_EQ(step.has_value(), c.newScroll.has_value());
        if (!step)
            continue;
        EXPECT_EQ(step->scroll, *c.newScroll);
        EXPECT_DOUBLE_EQ(step->dx, c.dx);
        EXPECT_DOUBLE_EQ(step->dy, c.dy);
    }
}

// The move by 30 takes the right edge from 380 to 410 and starts the timer. The tick scrolls by 5
// and shifts the area by the same 5, so the area keeps its place in the window while the pointer
// rests.
TEST(AutoScroll, AVectorMoveAcrossTheWindowEdgeScrollsUntilTheRelease) {
    Desk desk(DocumentKind::Vector);
    desk.rectangles = {{300, 100, 380, 150}};
    desk.state.tool = ViewTool::AdjustRectangle;
    desk.press({340, 120});
    ToolEffects effects = desk.move({370, 120}); // right edge 410 > 400
    EXPECT_TRUE(effects.startAutoScroll);
    EXPECT_TRUE(desk.state.autoScrollTimer);
    effects = desk.tick();
    ASSERT_TRUE(effects.scrollTo);
    EXPECT_EQ(*effects.scrollTo, QPoint(5, 0));
    expectRect(desk.rectangles[0], 335, 100, 415, 150);
    EXPECT_TRUE(effects.extentGrew == false); // 415 is inside the extent of 850
    effects = desk.release({370, 120});
    EXPECT_TRUE(effects.stopAutoScroll);
    EXPECT_FALSE(desk.state.autoScrollTimer);
}

// At a scroll of 20 the window shows 20 to 420. The first move takes the left from 10 to 15, still
// out of sight, but the right edge at 385 is visible.
TEST(AutoScroll, AVectorMoveOfAnAreaWiderThanTheWindowEnds) {
    Desk desk(DocumentKind::Vector);
    desk.rectangles = {{10, 10, 380, 100}};
    desk.scroll = {20, 0};
    desk.state.tool = ViewTool::AdjustRectangle;
    desk.press({100, 50});
    ASSERT_EQ(desk.state.selectedIndex, 0);
    desk.move({105, 50}); // sticks out at the left only: the drag goes on
    EXPECT_EQ(desk.state.selectedIndex, 0);
    // Set by hand in the middle of the drag: 15 to 500 is 485 wide, more than the window's 400,
    // and the next move ends the drag by clearing selectedIndex.
    desk.rectangles[0].right = 500;
    desk.move({110, 50});
    EXPECT_EQ(desk.state.selectedIndex, -1);
}

// ---- The dispatcher ----

TEST(ToolDispatcher, AddedHandlersSeeEveryEventAfterTheSelectionTools) {
    // Logs the number of rectangles at each call, which shows the order: at the release the new
    // rectangle is already counted, so the selection tool ran first. Moves leave no entry because
    // mouseMove is not overridden.
    struct Recorder : ToolHandler {
        // Points to the test's own vector, since the dispatcher takes over the recorder and the
        // test cannot reach it afterwards.
        std::vector<std::string>* log;
        bool applies(const ToolContext&) const override { return true; }
        void leftDown(ToolContext& c, QPoint) override {
            log->push_back("down " + std::to_string(c.rectangles.size()));
        }
        void leftUp(ToolContext& c, QPoint) override {
            log->push_back("up " + std::to_string(c.rectangles.size()));
        }
        void rightDown(ToolContext&, QPoint) override { log->push_back("right"); }
    };
    std::vector<std::string> log;
    Desk desk(DocumentKind::Bitmap);
    auto recorder = std::make_unique<Recorder>();
    recorder->log = &log;
    desk.dispatcher.add(std::move(recorder));
    desk.state.tool = ViewTool::RectangleArea;
    desk.drag({10, 10}, {60, 60});
    EXPECT_EQ(log, (std::vector<std::string>{"down 0", "up 1"}));
    // A right press outside a polygon opens the menu with the arrow tool at the zoomed point.
    desk.scroll = {7, 3};
    const ToolEffects effects =
        desk.run([&](ToolContext& c) { desk.dispatcher.rightDown(c, QPoint(20, 30)); });
    EXPECT_TRUE(effects.openContextMenu);
    EXPECT_EQ(desk.state.tool, ViewTool::Arrow);
    EXPECT_EQ(desk.state.contextMenuPoint, QPoint(27, 33));
}

// While corners are being set, the right button belongs to the polygon. Its release ends the
// polygon, here by dropping the single corner, and after that a right press opens the menu again.
TEST(ToolDispatcher, NoContextMenuWhileAPolygonIsDrawn) {
    Desk desk(DocumentKind::Bitmap);
    desk.state.tool = ViewTool::LineArea;
    desk.click({10, 10});
    ToolEffects effects =
        desk.run([&](ToolContext& c) { desk.dispatcher.rightDown(c, QPoint(20, 30)); });
    EXPECT_FALSE(effects.openContextMenu);
    desk.rightUp({20, 30});
    effects = desk.run([&](ToolContext& c) { desk.dispatcher.rightDown(c, QPoint(20, 30)); });
    EXPECT_TRUE(effects.openContextMenu);
}

} // namespace
} // namespace brenvox
