// The view window: first update, zoom clicks, Restore picture, painting and cursors.
#include "view/CBrenvoxView.h"

#include "params/Startup.h"

#include "support/TestSupport.h"
#include "support/WidgetSupport.h"

#include <QTest>

#include <gtest/gtest.h>

namespace brenvox {
namespace {

// Drives a real view window over a small plot file and checks its zoom, scroll range, painted
// pixels and cursors. Each test opens the drawing before makeView, because the first update moves
// the pen list and the layers from the document into the view. From then on the tests change pen
// colours through the view's drawing, but pen parameters still through the document. The expected
// sizes rest on a margin of 20 pixels around the drawing.
class CBrenvoxViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::widgetApplication();
        runStartup(); // RegMsg gives the pen list
        resources = platform::loadResourceSet(QStringLiteral(":/brenvox/resources.json"));
        // A fatal failure in SetUp skips the test body, so no test goes on with empty resources.
        ASSERT_TRUE(resources);
    }

    // A vector document of 2000 x 1000 drawing units: two pens, a closed square on pen 2.
    void openDrawing() {
        const std::filesystem::path path = test::makeTempDir("view") / "drawing.plt";
        test::writeFile(path, "IN;SP1;PU0,0;PD2000,0,2000,1000;SP2;PU100,100;PD300,100,300,300,"
                              "100,300,100,100;PU;");
        ASSERT_TRUE(platform::openDocumentFile(document, path.string()));
        ASSERT_EQ(document.kind(), DocumentKind::Vector);
        ASSERT_EQ(document.width(), 2000);
    }

    // Makes the view and gives it its first update with a client of `client` pixels.
    CBrenvoxView& makeView(QSize client) {
        view = std::make_unique<CBrenvoxView>(document, &*resources);
        view->resize(client);
        view->show();
        view->onInitialUpdate();
        EXPECT_EQ(view->clientSize(), client);
        return *view;
    }

    // Destruction runs against the order of declaration: the view goes first, while the document
    // and the resources it was given still exist.
    std::optional<platform::ResourceSet> resources;
    CBrenvoxDoc document;
    std::unique_ptr<CBrenvoxView> view;
};

TEST_F(CBrenvoxViewTest, FirstUpdateTakesTheDrawingOverAndFits) {
    openDrawing();
    // A copy, taken before the view exists, because the first update empties the document's list.
    const std::vector<PenListEntry> pens = document.penList();
    ASSERT_EQ(pens.size(), 2u);
    CBrenvoxView& v = makeView({850, 600});
    EXPECT_EQ(v.geometry().zoom, 0.25f);
    // 2000 · 0.25 + 40 = 540 and 1000 · 0.25 + 40 = 290, with 20 of margin on either side; a page
    // is half of that.
    EXPECT_EQ(v.totalSize(), QSize(540, 290));
    EXPECT_EQ(v.pageSize(), QSize(270, 145));
    EXPECT_EQ(v.lineSize(), QSize(10, 5));
    EXPECT_TRUE(document.penList().empty());
    EXPECT_EQ(document.outputJob().layers.head(), nullptr);
    EXPECT_EQ(&document.workingDrawing(), &v.drawing());
    EXPECT_EQ(v.drawing().penList().size(), pens.size());
    EXPECT_EQ(v.drawing().params()[1].workMode, document.params()->at(1).workMode);
    view.reset();
    // Gone, the view hands the answering back to the document.
    EXPECT_EQ(document.workingDrawing().workingLayers(), nullptr);
}

TEST_F(CBrenvoxViewTest, ZoomClicksScaleScrollAndRestore) {
    openDrawing();
    CBrenvoxView& v = makeView({400, 300});
    ASSERT_TRUE(v.handleCommand(CBrenvoxView::commandZoomIn));
    EXPECT_EQ(v.tool(), ViewTool::ZoomIn);
    EXPECT_EQ(v.cursorResourceNumber(), 221);
    // The tool stays chosen after a click, so three clicks double the zoom from 0.25 to 2.
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(v.geometry().zoom, 0.5f);
    EXPECT_EQ(v.totalSize(), QSize(1040, 540));
    // The clicked point stays under the mouse: 100 + 2·0 − 20.
    EXPECT_EQ(v.scrollPosition(), QPoint(80, 80));
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(v.geometry().zoom, 2.0f);
    EXPECT_EQ(v.totalSize(), QSize(4040, 2040));
    v.handleCommand(CBrenvoxView::commandZoomOut);
    EXPECT_EQ(v.cursorResourceNumber(), 219);
    const QPoint before = v.scrollPosition();
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, QPoint(40, 60));
    EXPECT_EQ(v.geometry().zoom, 1.0f);
    // By the same rule the next two clicks scroll to 100 + 2·80 − 20 = 240 and then to 560.
    // Zooming out gives 280 − 20 + 10 = 270 across and 280 − 30 + 10 = 260 down; the 10 is half
    // the margin, which does not shrink with the zoom.
    EXPECT_EQ(v.scrollPosition(),
              QPoint(int(before.x() * 0.5 - 20) + 10, int(before.y() * 0.5 - 30) + 10));
    v.handleCommand(CBrenvoxView::commandRestorePicture);
    EXPECT_EQ(v.geometry().zoom, 0.25f);
    // Restore picture counts the margin once, 2000 · 0.25 + 20 = 520, unlike the 540 of the first
    // update.
    EXPECT_EQ(v.totalSize(), QSize(520, 270));
    v.handleCommand(CBrenvoxView::commandArrow);
    EXPECT_EQ(v.cursorResourceNumber(), 0);
    QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(v.geometry().zoom, 0.25f); // the arrow does not zoom
}

TEST_F(CBrenvoxViewTest, ZoomingInMovesTheRectangleAreaToTheNewMargin) {
    openDrawing();
    document.rectangles().push_back({5, 2, 50, 40});
    document.rectangles().push_back({60, 60, 70, 70});
    CBrenvoxView& v = makeView({850, 600});
    v.zoomInAt({10, 10}); // zoom becomes 0.5: 20 / 0.5 = 40
    // In view units the margin shrinks from 20 / 0.25 = 80 to 40, so areas shift by 40: the first
    // would run from -35 to 10 and is cut at 0. The second would start at 20, so the values below
    // show that it is the first that is left.
    ASSERT_EQ(document.rectangles().size(), 1u);
    EXPECT_EQ(document.rectangles()[0].left, 0.0);
    EXPECT_EQ(document.rectangles()[0].right, 10.0);
}

TEST_F(CBrenvoxViewTest, ThePaintedWindowShowsPenColoursAndTheFill) {
    openDrawing();
    document.params()->at(2).workMode = 9;
    CBrenvoxView& v = makeView({850, 600});
    // Set after the first update, since the list is the view's by then. The low byte is red, so
    // 0x0000FF paints as (255, 0, 0).
    v.drawing().penList()[0].colour = 0x0000FF;
    v.drawing().penList()[1].colour = 0x00C000;
    const QImage image = v.viewport()->grab().toImage();
    test::saveScreenshot(v, "view");
    // Plot y grows upwards, the drawing's downwards: at 0.25 the first stretch of the long
    // line runs along row 20 + 250, the square covers 45..95 by 195..245.
    EXPECT_EQ(image.pixel(100, 270), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(70, 220), qRgb(0, 192, 0));
    EXPECT_EQ(image.pixel(200, 200), qRgb(255, 255, 255));
    EXPECT_EQ(image, v.paintedImage().convertToFormat(image.format()));
}

TEST_F(CBrenvoxViewTest, TheKeptLayersFollowChangedPenSettings) {
    openDrawing();
    CBrenvoxView& v = makeView({850, 600});
    // This painting has to come first: without it nothing would be kept, and the change below
    // could not reveal a stale layer.
    EXPECT_EQ(v.paintedImage().pixel(70, 220), qRgb(255, 255, 255)); // painted and kept
    // What a confirmed pen sheet changes: the square's pen now fills, in another colour.
    document.params()->at(2).workMode = 9;
    v.drawing().penList()[1].colour = 0x00C000;
    EXPECT_EQ(v.paintedImage().pixel(70, 220), qRgb(0, 192, 0));
}

TEST_F(CBrenvoxViewTest, ToolCursorsAndMarksComeFromTheResources) {
    openDrawing();
    CBrenvoxView& v = makeView({300, 200});
    for (const int number :
         {181, 182, 183, 219, 221, 224, 226, 227, 228, 229, 230, 254, 255, 268}) {
        SCOPED_TRACE(number);
        const QCursor cursor = resources->cursor(number);
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
        EXPECT_FALSE(cursor.pixmap().isNull());
    }
    // The rotation overlay's marks: 14 x 14, ink on white for the AND combination.
    for (int number = 249; number <= 253; ++number) {
        SCOPED_TRACE(number);
        const QImage mark = resources->bitmap(number);
        ASSERT_EQ(mark.size(), QSize(14, 14));
        int black = 0;
        int white = 0;
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 14; ++x) {
                // A comparison adds 0 or 1, so the sums count pixels; together they must reach
                // 196, which leaves no room for a third colour.
                black += mark.pixel(x, y) == qRgb(0, 0, 0);
                white += mark.pixel(x, y) == qRgb(255, 255, 255);
            }
        EXPECT_EQ(black + white, 14 * 14);
        EXPECT_GT(black, 10);
        EXPECT_GT(white, 100);
    }
    EXPECT_TRUE(resources->bitmap(248).isNull());
    v.handleCommand(CBrenvoxView::commandZoomIn);
    EXPECT_EQ(v.viewport()->cursor().shape(), Qt::BitmapCursor);
    v.handleCommand(CBrenvoxView::commandArrow);
    EXPECT_EQ(v.viewport()->cursor().shape(), Qt::ArrowCursor);
}

} // namespace
} // namespace brenvox
