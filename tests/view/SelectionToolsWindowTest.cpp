// The selection tools in the real view, driven by mouse events: one test per tool, Remove
// block through the context menu, and drags abandoned when the window loses the mouse.
#include "view/CBrenvoxView.h"

#include "params/Startup.h"
#include "platform/MessageService.h"

#include "support/BmpFiles.h"
#include "support/TestSupport.h"
#include "support/WidgetSupport.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPaintEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace brenvox {
namespace {

// Collects the regions the viewport is asked to paint.
class PaintRecorder : public QObject {
public:
    // Returns false so that the viewport still gets the event and paints; the recorder only
    // listens.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
    std::vector<QRegion> regions;
};

// A test opens a document first, with openPicture() or openDrawing(), and then calls makeView(),
// which hands that document to the view and runs its initial update.
class SelectionToolsWindow : public ::testing::Test {
protected:
    // The application comes first because widgets cannot be created without one. The resources are
    // checked with ASSERT since makeView() dereferences them.
    void SetUp() override {
        test::widgetApplication();
        runStartup();
        resources = platform::loadResourceSet(QStringLiteral(":/brenvox/resources.json"));
        ASSERT_TRUE(resources);
    }
    // The runner is static and outlives a test, while the one set in a test refers to that test's
    // local variables, so it is cleared after each test.
    void TearDown() override { CBrenvoxView::setGroupSheetRunner({}); }

    // A white picture of 300 x 200 pixels: a bitmap document at zoom 1.
    void openPicture() {
        test::BmpFields fields;
        fields.width = 300;
        fields.height = 200;
        // Entry 0 is black and entry 1 white; the rows are filled with 1.
        fields.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        fields.rows.assign(200, std::vector<uint8_t>(300, 1));
        const std::filesystem::path path = test::makeTempDir("tools") / "picture.bmp";
        test::writeFile(path, test::makeBmp(fields));
        ASSERT_TRUE(platform::openDocumentFile(document, path.string()));
        ASSERT_EQ(document.kind(), DocumentKind::Bitmap);
    }
    // A vector drawing of 800 x 500 drawing units: zoom 1, 20 pixels of margin.
    void openDrawing() {
        const std::filesystem::path path = test::makeTempDir("tools") / "drawing.plt";
        // HP-GL: with pen 1, the outline of the rectangle from (0, 0) to (800, 500), once round
        // and back to the start.
        test::writeFile(path, "IN;SP1;PU0,0;PD800,0,800,500,0,500,0,0;PU;");
        ASSERT_TRUE(platform::openDocumentFile(document, path.string()));
        ASSERT_EQ(document.kind(), DocumentKind::Vector);
    }
    CBrenvoxView& makeView(QSize client = {600, 400}) {
        view = std::make_unique<CBrenvoxView>(document, &*resources);
        view->resize(client);
        view->show();
        view->onInitialUpdate();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return *view;
    }
    // Mouse events have to go to the viewport, the inner widget of the scrolling view; positions
    // are pixels from its corner, without the scroll.
    QWidget* viewport() { return view->viewport(); }
    void choose(int command) { ASSERT_TRUE(view->handleCommand(command)); }
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(viewport(), Qt::LeftButton, {}, from);
        const QPoint d = to - from;
        const int steps = std::max(1, std::max(std::abs(d.x()), std::abs(d.y())) / 5);
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(viewport(), from + d * i / steps);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, to);
    }
    void click(QPoint at) { QTest::mouseClick(viewport(), Qt::LeftButton, {}, at); }
    bool commandEnabled(int id) {
        platform::CommandState state;
        view->updateCommand(id, state);
        return state.enabled;
    }
    // The context menu of a right-button press; the view keeps it open until an item is chosen.
    QMenu* rightClick(QPoint at) {
        QTest::mousePress(viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(viewport(), Qt::RightButton, {}, at);
        // Null when the press opened no menu, so callers check it first.
        return view->findChild<QMenu*>(QStringLiteral("136"));
    }

    std::optional<platform::ResourceSet> resources;
    CBrenvoxDoc document;
    // Declared last and so destroyed first, before the document and the resources it was given.
    std::unique_ptr<CBrenvoxView> view;
};

TEST_F(SelectionToolsWindow, RectangleAreaToolDrawsAreasOnThePicture) {
    openPicture();
    CBrenvoxView& v = makeView();
    choose(CBrenvoxView::commandRectangleArea);
    EXPECT_EQ(v.cursorResourceNumber(), CBrenvoxView::cursorRectangleArea);
    EXPECT_FALSE(commandEnabled(CBrenvoxView::commandAdjustRectangle));
    drag({20, 20}, {29, 80}); // 9 wide: nothing
    EXPECT_TRUE(document.rectangles().empty());
    EXPECT_FALSE(document.IsModified());

    PaintRecorder paints;
    viewport()->installEventFilter(&paints);
    QTest::mousePress(viewport(), Qt::LeftButton, {}, {20, 20});
    QTest::mouseMove(viewport(), {100, 70});
    // Lets the paint caused by the first move happen now, so that after clear() the list holds
    // only what the second move repaints.
    QApplication::processEvents();
    paints.regions.clear();
    QTest::mouseMove(viewport(), {120, 80});
    QApplication::processEvents();
    // Moving the rubber band repaints its old and new outline, not the window.
    ASSERT_FALSE(paints.regions.empty());
    // The band grows from (100, 70) to (120, 80): x = 120 is its new right side, (60, 50) is
    // inside it and (300, 300) beyond it.
    const QRegion painted = paints.regions.back();
    EXPECT_TRUE(painted.contains(QPoint(120, 50)));
    EXPECT_FALSE(painted.contains(QPoint(60, 50)));
    EXPECT_FALSE(painted.contains(QPoint(300, 300)));
    const QImage band = v.paintedImage();
    // Counts the blue pixels on the band's left side, 61 rows at x = 20. The outline is dotted, so
    // the test asks for more than ten and not for all.
    int dots = 0;
    for (int y = 20; y <= 80; ++y)
        dots += band.pixel(20, y) == qRgb(0, 0, 255) ? 1 : 0;
    EXPECT_GT(dots, 10); // the dotted outline
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, {120, 80});
    viewport()->removeEventFilter(&paints);

    ASSERT_EQ(document.rectangles().size(), 1u);
    EXPECT_EQ(document.rectangles()[0].left, 20);
    EXPECT_EQ(document.rectangles()[0].bottom, 80);
    EXPECT_TRUE(document.IsModified());
    EXPECT_TRUE(commandEnabled(CBrenvoxView::commandAdjustRectangle));
    const QImage image = v.paintedImage();
    EXPECT_EQ(image.pixel(25, 25), qRgb(0, 255, 0)); // the top-left handle
    EXPECT_EQ(image.pixel(60, 50), qRgb(255, 255, 255));
    test::saveScreenshot(v, "rectangle-areas");
    // Off the picture (the scroll is 0; the picture ends at 299 x 199) nothing is made.
    drag({250, 150}, {320, 190});
    EXPECT_EQ(document.rectangles().size(), 1u);
}

TEST_F(SelectionToolsWindow, LineAreaToolDrawsPolygonsOnADrawing) {
    openDrawing();
    CBrenvoxView& v = makeView();
    // Put straight into the document, so that the first corner has a rectangle to clear.
    document.rectangles().push_back({100, 100, 200, 200});
    choose(CBrenvoxView::commandLineArea);
    EXPECT_EQ(v.cursorResourceNumber(), CBrenvoxView::cursorLineArea);
    click({100, 100});
    EXPECT_TRUE(document.rectangles().empty()); // one selection at a time
    click({300, 100});
    QTest::mouseMove(viewport(), {250, 250});
    click({200, 300});
    QTest::mouseClick(viewport(), Qt::RightButton, {}, {200, 300});
    EXPECT_EQ(v.selection().polygonInProgress, 0);
    ASSERT_EQ(document.linePointCounts(), std::vector<int32_t>{3});
    EXPECT_EQ(document.linePoints()[1].x, 300);
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(v.findChild<QMenu*>(QStringLiteral("136")), nullptr); // the press ended it
    // The closing line from the last corner back to the first is drawn.
    const QImage image = v.paintedImage();
    // Of the polygon's sides only the closing one, from (200, 300) to (100, 100), passes x = 150
    // between these rows, at about y = 200. The first side crosses the same column at y = 100,
    // which the loop leaves out.
    int blue = 0;
    for (int y = 110; y < 290; ++y)
        blue += image.pixel(150, y) == qRgb(0, 0, 255) ? 1 : 0;
    EXPECT_GT(blue, 0);
    // Two corners and the right button: nothing stays.
    click({400, 100});
    click({450, 150});
    QTest::mouseClick(viewport(), Qt::RightButton, {}, {450, 150});
    // The list is empty altogether: the first of the two clicks replaced the finished polygon, and
    // the right button then dropped the two new corners.
    EXPECT_TRUE(document.linePointCounts().empty());
}

TEST_F(SelectionToolsWindow, AdjustRectangleToolResizesAndMovesAndSnapsBack) {
    openPicture();
    CBrenvoxView& v = makeView();
    document.rectangles().push_back({50, 50, 150, 100});
    choose(CBrenvoxView::commandAdjustRectangle);
    EXPECT_EQ(v.cursorResourceNumber(), CBrenvoxView::cursorAdjustRectangle);
    // No button is down: the hover picks the cursor from the handle under the pointer, first the
    // top-left corner, then the inside, then the right middle.
    QTest::mouseMove(viewport(), {52, 52});
    EXPECT_EQ(v.cursorResourceNumber(), CBrenvoxView::cursorDiagonalDownSize);
    // Qt reports this shape for a cursor made from an image instead of one of its standard shapes.
    EXPECT_EQ(viewport()->cursor().shape(), Qt::BitmapCursor);
    QTest::mouseMove(viewport(), {100, 75});
    EXPECT_EQ(v.cursorResourceNumber(), CBrenvoxView::cursorMove);
    QTest::mouseMove(viewport(), {147, 75});
    EXPECT_EQ(v.cursorResourceNumber(), CBrenvoxView::cursorHorizontalSize);

    drag({148, 98}, {148, 123}); // bottom right, 25 down: 150 x 75, proportions kept
    EXPECT_EQ(document.rectangles()[0].right, 200);
    EXPECT_EQ(document.rectangles()[0].bottom, 125);
    EXPECT_TRUE(document.IsModified());
    // Dragged beyond the right of the picture, it comes back at the release.
    QTest::mousePress(viewport(), Qt::LeftButton, {}, {100, 80});
    // Thirty moves of 5 take the right edge from 200 to 350.
    for (int x = 105; x <= 250; x += 5)
        QTest::mouseMove(viewport(), {x, 80});
    EXPECT_GT(document.rectangles()[0].right, 299);
    const QImage grey = v.paintedImage();
    EXPECT_EQ(grey.pixel(50, 80), qRgb(128, 128, 128)); // where the area was, in grey
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, {250, 80});
    EXPECT_EQ(document.rectangles()[0].left, 50);
    EXPECT_EQ(document.rectangles()[0].right, 200);
    EXPECT_TRUE(v.selection().restoreRectangle.isEmpty());
    // Escape in the middle of a drag puts it back and ends it.
    QTest::mousePress(viewport(), Qt::LeftButton, {}, {100, 80});
    QTest::mouseMove(viewport(), {110, 90});
    QTest::keyClick(&v, Qt::Key_Escape);
    EXPECT_EQ(document.rectangles()[0].left, 50);
    EXPECT_FALSE(v.selection().buttonDown);
    EXPECT_FALSE(v.hasCapture());
    // The drag has ended although the button was not released yet; the rest of the gesture must
    // neither move the area nor start a new drag.
    QTest::mouseMove(viewport(), {150, 120});
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, {150, 120});
    EXPECT_EQ(document.rectangles()[0].left, 50);
}

TEST_F(SelectionToolsWindow, AdjustLineToolMovesPolygonsAndLetsGoWhenTheWindowDoes) {
    openDrawing();
    CBrenvoxView& v = makeView();
    document.linePoints() = {{100, 100}, {200, 100}, {150, 200}};
    document.linePointCounts() = {3};
    choose(CBrenvoxView::commandAdjustLine);
    QTest::mouseMove(viewport(), {150, 130});
    EXPECT_EQ(v.cursorResourceNumber(), CBrenvoxView::cursorMove);
    QTest::mouseMove(viewport(), {10, 10});
    EXPECT_EQ(v.cursorResourceNumber(), CBrenvoxView::cursorAdjustLine);
    // The shift (30, 20) applies to the whole polygon: the first x goes from 100 to 130 and the
    // lowest corner from 200 to 220.
    drag({150, 130}, {180, 150});
    EXPECT_EQ(document.linePoints()[0].x, 130);
    EXPECT_EQ(document.linePoints()[2].y, 220);
    EXPECT_TRUE(document.IsModified());
    // The window goes inactive in the middle of a drag: the polygon goes back, the capture goes.
    QTest::mousePress(viewport(), Qt::LeftButton, {}, {180, 150});
    QTest::mouseMove(viewport(), {200, 160});
    EXPECT_EQ(document.linePoints()[0].x, 150);
    ASSERT_TRUE(v.hasCapture());
    QEvent deactivate(QEvent::WindowDeactivate);
    // sendEvent delivers at once, so the result can be checked right after it. The polygon returns
    // to 130, where this drag began, and not to the 100 it had at first.
    QApplication::sendEvent(&v, &deactivate);
    EXPECT_EQ(document.linePoints()[0].x, 130);
    EXPECT_FALSE(v.hasCapture());
    EXPECT_FALSE(v.selection().buttonDown);
    // A move without the button (its release went to another window) also ends a drag.
    QTest::mousePress(viewport(), Qt::LeftButton, {}, {180, 150});
    QTest::mouseMove(viewport(), {190, 150});
    // Built by hand so that it carries no pressed button, from which the view can tell that a
    // release was missed.
    QMouseEvent lost(QEvent::MouseMove, QPointF(200, 150),
                     viewport()->mapToGlobal(QPointF(200, 150)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport(), &lost);
    EXPECT_EQ(document.linePoints()[0].x, 130);
    EXPECT_FALSE(v.hasCapture());
}

TEST_F(SelectionToolsWindow, RemoveBlockFromTheContextMenuTakesTheGroupsAlong) {
    openPicture();
    CBrenvoxView& v = makeView();
    choose(CBrenvoxView::commandRectangleArea);
    drag({10, 10}, {60, 60});   // block 1
    drag({100, 10}, {150, 60}); // block 2
    choose(CBrenvoxView::commandLineArea);
    for (const QPoint p : {QPoint(10, 100), QPoint(60, 100), QPoint(35, 150)})
        click(p);
    QTest::mouseClick(viewport(), Qt::RightButton, {}, {35, 150}); // block 3
    ASSERT_EQ(document.linePointCounts().size(), 1u);
    // Set after the areas are drawn, since a new rectangle renumbers the blocks behind it. Entry 6
    // of the parameters serves blocks 2 and 3, hence a useCount of 2, which is set in the view's
    // drawing and in the document alike.
    v.drawing().groups() = {{1, 5}, {2, 6}, {3, 6}};
    v.drawing().params()[6].useCount = 2;
    document.params()->at(6).useCount = 2;
    // Drawing has already set the flag; once it is cleared, the check at the end shows that the
    // removal sets it.
    document.SetModifiedFlag(false);

    // (120, 30) is inside block 2, which goes from (100, 10) to (150, 60).
    QMenu* menu = rightClick({120, 30});
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(v.tool(), ViewTool::Arrow);
    EXPECT_EQ(v.contextMenuPoint(), QPoint(120, 30));
    QAction* remove = menu->findChild<QAction*>(QStringLiteral("32783"));
    QAction* groups = menu->findChild<QAction*>(QStringLiteral("32797"));
    ASSERT_TRUE(remove && groups);
    EXPECT_TRUE(remove->isEnabled());
    EXPECT_FALSE(groups->isEnabled()); // no group sheet yet
    remove->trigger();
    menu->close();
    EXPECT_EQ(document.rectangles().size(), 1u);
    // The entry of block 2 is gone, and the polygon moves up from block 3 to 2 and keeps its 6.
    // One user of entry 6 is left, so both use counts fall from 2 to 1.
    EXPECT_EQ(v.drawing().groups(), (std::vector<GroupEntry>{{1, 5}, {2, 6}}));
    EXPECT_EQ(v.drawing().params()[6].useCount, 1);
    EXPECT_EQ(document.params()->at(6).useCount, 1);
    EXPECT_TRUE(document.IsModified());
}

TEST_F(SelectionToolsWindow, GroupSettingsHandsTheSheetTheBlocksUnderTheMenuPoint) {
    openPicture();
    CBrenvoxView& v = makeView();
    // Both areas contain (70, 70), so the sheet gets blocks 1 and 2, counted from 1.
    document.rectangles() = {{10, 10, 100, 100}, {50, 50, 150, 150}};
    EXPECT_FALSE(commandEnabled(CBrenvoxView::commandGroupSettings));
    std::vector<int32_t> seen;
    CBrenvoxView::setGroupSheetRunner([&](CBrenvoxView& runner, std::span<const int32_t> filter) {
        EXPECT_EQ(&runner, &v);
        // Copied, because a span does not own its numbers and they need not exist after the call.
        seen.assign(filter.begin(), filter.end());
        // The menu point is already back at (0, 0) when the sheet runs, although the press was at
        // (70, 70); the blocks under it reach the runner through the filter.
        EXPECT_EQ(runner.contextMenuPoint(), QPoint(0, 0));
        return false; // cancelled
    });
    EXPECT_TRUE(commandEnabled(CBrenvoxView::commandGroupSettings));
    QMenu* menu = rightClick({70, 70});
    ASSERT_NE(menu, nullptr);
    menu->findChild<QAction*>(QStringLiteral("32797"))->trigger();
    menu->close();
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(v.drawing().blockFilter().empty());
    EXPECT_FALSE(document.IsModified()); // a cancelled sheet changes nothing
}

TEST_F(SelectionToolsWindow, ZoomedAreasFollowTheZoom) {
    openPicture();
    CBrenvoxView& v = makeView();
    choose(CBrenvoxView::commandZoomIn);
    click({10, 10});
    ASSERT_EQ(v.geometry().zoom, 2.0f);
    choose(CBrenvoxView::commandRectangleArea);
    drag({40, 40}, {100, 80});
    ASSERT_EQ(document.rectangles().size(), 1u);
    const DRect& area = document.rectangles()[0];
    // Read from the view, since zooming may have scrolled it. With a scroll of 0 the area would
    // run from 40 / 2 = 20 to 100 / 2 = 50.
    const QPoint scroll = v.scrollPosition();
    EXPECT_EQ(area.left, (40 + scroll.x()) / 2.0);
    EXPECT_EQ(area.right, (100 + scroll.x()) / 2.0);
}

} // namespace
} // namespace brenvox
