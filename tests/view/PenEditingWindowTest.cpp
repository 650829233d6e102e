// Pen editing in the real view: Add pen, Delete and Undo from the context-menu point, and paths
// moved by dragging the selection area.
#include "view/CBrenvoxView.h"

#include "model/RingOps.h"
#include "params/Startup.h"
#include "platform/FileDialogService.h"
#include "platform/MessageService.h"
#include "texts/TextTable.h"

#include "app/cli/CliRun.h"
#include "support/BmpFiles.h"
#include "support/Drawing.h"
#include "support/TestSupport.h"
#include "support/WidgetSupport.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace brenvox {
namespace {

class PenEditingWindow : public ::testing::Test {
protected:
    void SetUp() override {
        test::widgetApplication();
        runStartup();
        resources = platform::loadResourceSet(QStringLiteral(":/brenvox/resources.json"));
        ASSERT_TRUE(resources);
        // Pen 1 a frame, pen 2 two strokes inside it.
        const std::filesystem::path path = test::makeTempDir("pens") / "drawing.plt";
        test::writeFile(path, "IN;SP1;PU0,0;PD800,0,800,500,0,500,0,0;PU;"
                              "SP2;PU100,100;PD200,100;PU300,100;PD400,100;PU;");
        ASSERT_TRUE(platform::openDocumentFile(document, path.string()));
        ASSERT_EQ(document.kind(), DocumentKind::Vector);
        view = std::make_unique<CBrenvoxView>(document, &*resources);
        view->resize(1000, 700);
        view->show();
        view->onInitialUpdate();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        document.SetModifiedFlag(false);
    }

    QWidget* viewport() { return view->viewport(); }
    double zoom() const { return view->geometry().zoom; }
    // The client pixel of a drawing point (scroll position 0).
    QPoint client(double x, double y) const { return {int(zoom() * x) + 20, int(zoom() * y) + 20}; }
    // The box of the first path of the layer at `index`.
    DRect firstPathBox(std::size_t index) {
        const Path* path = layerAt(view->drawing().layers().head(), index)->paths;
        return {path->boxMin.x, path->boxMin.y, path->boxMax.x, path->boxMax.y};
    }
    void drag(QPoint from, QPoint to) {
        QTest::mousePress(viewport(), Qt::LeftButton, {}, from);
        const QPoint d = to - from;
        const int steps = std::max(1, std::max(std::abs(d.x()), std::abs(d.y())) / 5);
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(viewport(), from + d * i / steps);
        QTest::mouseRelease(viewport(), Qt::LeftButton, {}, to);
    }
    // A rectangle area around a drawing box, 10 pixels to spare.
    void selectAround(const DRect& box) {
        ASSERT_TRUE(view->handleCommand(CBrenvoxView::commandRectangleArea));
        drag(client(box.left, box.top) - QPoint(10, 10),
             client(box.right, box.bottom) + QPoint(10, 10));
        ASSERT_EQ(document.rectangles().size(), 1u);
    }
    // The context menu at a right-button press, closed again: the press sets the menu point.
    void menuAt(QPoint at) {
        QTest::mousePress(viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(viewport(), Qt::RightButton, {}, at);
        if (QMenu* menu = view->findChild<QMenu*>(QStringLiteral("136")))
            menu->close();
    }
    // Saves the document as a .carve file and returns what brenvox-cli open shows of it.
    QJsonObject saveAndOpen(const std::string& name) {
        const std::string path = (test::makeTempDir("saved") / name).string();
        platform::ScriptedFileDialogService files;
        files.answer(platform::FileDialogChoice{path, 0});
        EXPECT_EQ(document.OnFileSave(), SaveResult::Saved);
        EXPECT_FALSE(document.IsModified());
        const test::CliRun run =
            test::runCli({QStringLiteral("open"), QString::fromStdString(path)});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return QJsonDocument::fromJson(run.out).object();
    }
    // The pens of the saved pen list and of the saved layers, which must agree, and the number
    // of paths of each layer.
    static std::vector<int> savedPens(const QJsonObject& saved, std::vector<int>* paths = nullptr) {
        std::vector<int> list;
        for (const QJsonValue& entry : saved["pens"].toArray())
            list.push_back(entry["pen"].toInt());
        std::vector<int> layers;
        for (const QJsonValue& layer : saved["layers"].toArray()) {
            layers.push_back(layer["pen"].toInt());
            if (paths)
                paths->push_back(int(layer["paths"].toArray().size()));
        }
        EXPECT_EQ(list, layers);
        return list;
    }
    std::vector<int> pens() {
        std::vector<int> result;
        for (const PenListEntry& entry : view->drawing().penList())
            result.push_back(entry.pen);
        return result;
    }

    std::optional<platform::ResourceSet> resources;
    CBrenvoxDoc document;
    std::unique_ptr<CBrenvoxView> view;
};

TEST_F(PenEditingWindow, AddPenAndUndoFromTheMenuPoint) {
    platform::RecordingMessageService messages;
    ASSERT_TRUE(view->handleCommand(CBrenvoxView::commandAddPen));
    EXPECT_EQ(messages.texts(), QStringList{interfaceText(3, 7)}); // no selection
    messages.clear();

    // An area holding no complete path.
    selectAround({600, 300, 700, 400});
    menuAt(client(650, 350));
    ASSERT_TRUE(view->handleCommand(CBrenvoxView::commandAddPen));
    EXPECT_EQ(messages.texts(), QStringList{interfaceText(3, 5)});
    EXPECT_EQ(pens(), (std::vector<int>{1, 2}));
    messages.clear();

    const DRect stroke = firstPathBox(1);
    selectAround(stroke);
    document.SetModifiedFlag(false);
    menuAt(client(stroke.left, stroke.top) + QPoint(200, 200)); // outside the area
    ASSERT_TRUE(view->handleCommand(CBrenvoxView::commandAddPen));
    EXPECT_EQ(messages.texts(), QStringList{interfaceText(3, 6)});
    EXPECT_FALSE(document.IsModified());
    messages.clear();

    menuAt(client(stroke.left, stroke.top));
    ASSERT_TRUE(view->handleCommand(CBrenvoxView::commandAddPen));
    EXPECT_EQ(messages.texts(), QStringList{interfaceText(3, 4)});
    EXPECT_EQ(pens(), (std::vector<int>{1, 2, 257}));
    EXPECT_TRUE(checkLinks(view->drawing().layers().head()));
    EXPECT_TRUE(document.IsModified());

    // Undo by its key; the selection goes with it.
    document.SetModifiedFlag(false);
    ASSERT_TRUE(view->handleCommand(CBrenvoxView::commandUndoPlot));
    EXPECT_EQ(pens(), (std::vector<int>{1, 2}));
    EXPECT_EQ(ringSize(layerAt(view->drawing().layers().head(), 1)->paths), 2u);
    EXPECT_TRUE(document.rectangles().empty());
    EXPECT_TRUE(document.IsModified());
    EXPECT_TRUE(checkLinks(view->drawing().layers().head()));
}

TEST_F(PenEditingWindow, DeleteRefusesTheWholeDrawingAndTakesPartsOfIt) {
    platform::RecordingMessageService messages;
    const DRect frame = firstPathBox(0);
    selectAround(frame);
    menuAt(client(frame.left + 50, frame.top + 50));
    ASSERT_TRUE(view->handleCommand(CBrenvoxView::commandDeletePlot));
    EXPECT_EQ(messages.texts(), QStringList{interfaceText(3, 3)});
    EXPECT_EQ(pens(), (std::vector<int>{1, 2}));

    messages.clear();
    ASSERT_TRUE(view->handleCommand(CBrenvoxView::commandUndoPlot)); // nothing to undo
    const DRect stroke = firstPathBox(1);
    selectAround(stroke);
    document.SetModifiedFlag(false);
    menuAt(client(stroke.left, stroke.top));
    ASSERT_TRUE(view->handleCommand(CBrenvoxView::commandDeletePlot));
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(pens(), (std::vector<int>{1, 2}));
    EXPECT_EQ(ringSize(layerAt(view->drawing().layers().head(), 1)->paths), 1u);
    EXPECT_TRUE(document.IsModified());
    ASSERT_TRUE(view->handleCommand(CBrenvoxView::commandUndoPlot));
    EXPECT_EQ(ringSize(layerAt(view->drawing().layers().head(), 1)->paths), 2u);
}

TEST_F(PenEditingWindow, DraggingTheAreaMovesItsPathsIntoANewPen) {
    const DRect stroke = firstPathBox(1);
    selectAround(stroke);
    ASSERT_TRUE(view->handleCommand(CBrenvoxView::commandAdjustRectangle));
    document.SetModifiedFlag(false);
    const QPoint from = client((stroke.left + stroke.right) / 2, stroke.top);
    QTest::mousePress(viewport(), Qt::LeftButton, {}, from);
    // The press picks the preview: copies only, the drawing keeps its paths.
    ASSERT_NE(view->penEditor().preview(), nullptr);
    EXPECT_EQ(ringSize(view->penEditor().preview()->paths), 1u);
    for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(viewport(), from + QPoint(4 * i, 3 * i));
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, from + QPoint(40, 30));
    EXPECT_EQ(view->penEditor().preview(), nullptr);
    EXPECT_EQ(pens(), (std::vector<int>{1, 2, 257}));
    EXPECT_TRUE(document.IsModified());
    const DRect moved = firstPathBox(2);
    EXPECT_NEAR(moved.left - stroke.left, int(40 / zoom()), 1.0);
    EXPECT_NEAR(moved.top - stroke.top, int(30 / zoom()), 1.0);
    EXPECT_TRUE(checkLinks(view->drawing().layers().head()));

    ASSERT_TRUE(view->handleCommand(CBrenvoxView::commandUndoPlot));
    EXPECT_EQ(pens(), (std::vector<int>{1, 2}));
    // The stroke is back at its place, at the end of pen 2's paths.
    const Path* back = layerAt(view->drawing().layers().head(), 1)->paths->prev;
    EXPECT_EQ(back->boxMin.x, stroke.left);
    EXPECT_EQ(back->boxMin.y, stroke.top);
}

TEST_F(PenEditingWindow, EachEditIsInTheSavedDocument) {
    // Pen 2 has its own speed, as a confirmed pen sheet leaves it.
    document.params()->at(2).outlineSpeed = 50.0f;
    view->drawing().params()[2].outlineSpeed = 50.0f;
    const auto speed = [](const QJsonObject& saved, int pen) {
        return saved["params"][QString::number(pen)]["outlineSpeed"].toDouble();
    };

    // Add pen around both strokes of pen 2: pen 2 is gone and its record reset.
    const DRect first = firstPathBox(1);
    const Path* second = layerAt(view->drawing().layers().head(), 1)->paths->next;
    selectAround({first.left, first.top, second->boxMax.x, second->boxMax.y});
    menuAt(client(first.left, first.top));
    platform::RecordingMessageService messages;
    ASSERT_TRUE(view->handleCommand(CBrenvoxView::commandAddPen));
    std::vector<int> paths;
    QJsonObject saved = saveAndOpen("addpen.carve");
    EXPECT_EQ(savedPens(saved, &paths), (std::vector<int>{1, 257}));
    EXPECT_EQ(paths, (std::vector<int>{1, 2}));
    EXPECT_EQ(speed(saved, 2), 0.0);
    EXPECT_EQ(saved["params"][QStringLiteral("2")]["workMode"].toInt(), 6);

    // Undo: pen 2 and its speed are back.
    ASSERT_TRUE(view->handleCommand(CBrenvoxView::commandUndoPlot));
    saved = saveAndOpen("undo.carve");
    EXPECT_EQ(savedPens(saved), (std::vector<int>{1, 2}));
    EXPECT_EQ(speed(saved, 2), 50.0);

    // A move of the first stroke with its rectangle: a pen of its own, moved.
    selectAround(first);
    ASSERT_TRUE(view->handleCommand(CBrenvoxView::commandAdjustRectangle));
    const QPoint from = client((first.left + first.right) / 2, first.top);
    drag(from, from + QPoint(0, 60));
    paths.clear();
    saved = saveAndOpen("move.carve");
    EXPECT_EQ(savedPens(saved, &paths), (std::vector<int>{1, 2, 257}));
    EXPECT_EQ(paths, (std::vector<int>{1, 1, 1}));
    const QJsonArray box = saved["layers"][2]["paths"][0]["box"].toArray();
    EXPECT_NEAR(box[1].toDouble() - first.top, int(60 / zoom()), 1.0);

    // Delete of the moved stroke: its pen goes, the other strokes stay.
    menuAt(client((first.left + first.right) / 2, first.top + int(60 / zoom())));
    ASSERT_TRUE(view->handleCommand(CBrenvoxView::commandDeletePlot));
    paths.clear();
    saved = saveAndOpen("delete.carve");
    EXPECT_EQ(savedPens(saved, &paths), (std::vector<int>{1, 2}));
    EXPECT_EQ(paths, (std::vector<int>{1, 1}));

    // An import: a blue pen above every other, its paths in one layer.
    const std::filesystem::path plot = test::makeTempDir("import") / "part.plt";
    test::writeFile(plot, "IN;SP1;PU0,0;PD100,0,100,50;PU;SP3;PU0,50;PD50,50;PU;");
    CBrenvoxView::setImportResolutionAsker([] { return std::optional<int>(1016); });
    platform::ScriptedFileDialogService files;
    files.answer(platform::FileDialogChoice{plot.string(), 0});
    ASSERT_TRUE(view->handleCommand(CBrenvoxView::commandImport));
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, {400, 300});
    CBrenvoxView::setImportResolutionAsker({});
    paths.clear();
    saved = saveAndOpen("import.carve");
    EXPECT_EQ(savedPens(saved, &paths), (std::vector<int>{1, 2, 357}));
    EXPECT_EQ(paths, (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(saved["pens"][2]["colour"].toArray(), (QJsonArray{0, 0, 255}));
    EXPECT_TRUE(messages.texts().contains(interfaceText(3, 4)));
}

} // namespace
} // namespace brenvox

namespace brenvox {
namespace {

TEST_F(PenEditingWindow, ImportPlacesAPlotFileWhereTheOperatorClicks) {
    const std::filesystem::path plot = test::makeTempDir("import") / "part.plt";
    test::writeFile(plot, "IN;SP1;PU0,0;PD100,0,100,50;PU;SP3;PU0,50;PD50,50;PU;");
    CBrenvoxView::setImportResolutionAsker([] { return std::optional<int>(1016); });
    platform::ScriptedFileDialogService files;
    files.answer(platform::FileDialogChoice{plot.string(), 0});
    files.answer(platform::FileDialogChoice{plot.string(), 0});
    files.answer(std::nullopt);
    files.answer(platform::FileDialogChoice{plot.string(), 0});

    // Escape cancels the waiting placement.
    ASSERT_TRUE(view->handleCommand(CBrenvoxView::commandImport));
    ASSERT_EQ(files.askedOpen().size(), 1u);
    EXPECT_EQ(files.askedOpen()[0].filter, QStringLiteral("PLT (*.plt)|*.plt||"));
    EXPECT_TRUE(view->importState().pending);
    EXPECT_EQ(view->cursorResourceNumber(), CBrenvoxView::cursorImportPlacement);
    QTest::keyClick(view.get(), Qt::Key_Escape);
    EXPECT_FALSE(view->importState().pending);
    EXPECT_FALSE(document.IsModified());

    ASSERT_TRUE(view->handleCommand(CBrenvoxView::commandImport));
    // A click outside the client area leaves the placement waiting, the mouse still held.
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, {-30, 200});
    EXPECT_TRUE(view->importState().pending);
    EXPECT_TRUE(view->hasCapture());
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, {300, 200});
    EXPECT_FALSE(view->importState().pending);
    EXPECT_FALSE(view->hasCapture());
    EXPECT_EQ(pens(), (std::vector<int>{1, 2, 357}));
    EXPECT_EQ(view->drawing().penList().back().colour, 0xff0000u);
    EXPECT_EQ(view->tool(), ViewTool::AdjustRectangle);
    EXPECT_TRUE(document.IsModified());
    EXPECT_TRUE(checkLinks(view->drawing().layers().head()));
    PenLayer* imported = ringLast(view->drawing().layers().head());
    EXPECT_EQ(ringSize(imported->paths), 2u); // both pens of the file in one layer
    const double z = zoom();
    EXPECT_NEAR(imported->paths->boxMin.x, 300 / z, 1e-9);
    ASSERT_EQ(document.rectangles().size(), 1u);
    const DRect area = document.rectangles().back();
    EXPECT_NEAR(area.left, 300 / z + 20 / z, 1e-9);
    EXPECT_NEAR(area.right - area.left, 100, 1e-9);

    // The bottom-right handle stretches the imported layer with its rectangle.
    const QPoint corner(int(z * area.right) - 1, int(z * area.bottom) - 1);
    drag(corner, corner + QPoint(40, 20));
    const DRect stretched = document.rectangles().back();
    EXPECT_GT(stretched.right, area.right);
    PenLayer* layer = ringLast(view->drawing().layers().head());
    double maxX = 0;
    for (const Path& path : ringOf(layer->paths))
        maxX = std::max(maxX, path.boxMax.x);
    EXPECT_NEAR(maxX, stretched.right - 20 / z, 1e-6);

    // The arrow ends the tie: the rectangle goes, the layer stays.
    ASSERT_TRUE(view->handleCommand(CBrenvoxView::commandArrow));
    EXPECT_TRUE(document.rectangles().empty());
    EXPECT_FALSE(view->importState().importedLayer);
    EXPECT_EQ(pens(), (std::vector<int>{1, 2, 357}));

    ASSERT_TRUE(view->handleCommand(CBrenvoxView::commandImport)); // cancelled dialog
    EXPECT_FALSE(view->importState().pending);
    // The context menu takes the mouse from a waiting placement.
    files.answer(platform::FileDialogChoice{plot.string(), 0});
    ASSERT_TRUE(view->handleCommand(CBrenvoxView::commandImport));
    ASSERT_TRUE(view->importState().pending);
    menuAt({400, 400});
    EXPECT_FALSE(view->importState().pending);
    // Another window coming up releases a waiting placement.
    ASSERT_TRUE(view->handleCommand(CBrenvoxView::commandImport));
    EXPECT_TRUE(view->importState().pending);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(view.get(), &deactivate);
    EXPECT_FALSE(view->importState().pending);

    // Add pen on the imported rectangle makes a new last layer: the tie ends there, and the
    // rectangle stays as the selection.
    files.answer(platform::FileDialogChoice{plot.string(), 0});
    ASSERT_TRUE(view->handleCommand(CBrenvoxView::commandImport));
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, {500, 400});
    ASSERT_TRUE(view->importState().importedLayer);
    EXPECT_EQ(pens(), (std::vector<int>{1, 2, 357, 358}));
    const DRect second = document.rectangles().back();
    platform::RecordingMessageService messages;
    menuAt({int(z * (second.left + second.right) / 2), int(z * (second.top + second.bottom) / 2)});
    ASSERT_TRUE(view->handleCommand(CBrenvoxView::commandAddPen));
    EXPECT_EQ(messages.texts(), QStringList{interfaceText(3, 4)});
    EXPECT_EQ(pens().back(), 359);
    EXPECT_FALSE(view->importState().importedLayer);
    EXPECT_EQ(document.rectangles().size(), 1u);
    CBrenvoxView::setImportResolutionAsker({});
}

} // namespace
} // namespace brenvox

namespace brenvox {
namespace {

TEST(ImportWindow, AnImportOverAPictureFitsItAndSavingSaysItIsNotKept) {
    test::widgetApplication();
    runStartup();
    std::optional<platform::ResourceSet> resources =
        platform::loadResourceSet(QStringLiteral(":/brenvox/resources.json"));
    ASSERT_TRUE(resources);
    test::BmpFields fields;
    fields.width = 300;
    fields.height = 200;
    fields.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    fields.rows.assign(200, std::vector<uint8_t>(300, 1));
    const std::filesystem::path dir = test::makeTempDir("import");
    test::writeFile(dir / "picture.bmp", test::makeBmp(fields));
    test::writeFile(dir / "wide.plt", "IN;SP1;PU0,0;PD2000,0,2000,500;PU;");
    CBrenvoxDoc document;
    ASSERT_TRUE(platform::openDocumentFile(document, (dir / "picture.bmp").string()));
    CBrenvoxView view(document, &*resources);
    view.resize(600, 400);
    view.show();
    view.onInitialUpdate();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    CBrenvoxView::setImportResolutionAsker([] { return std::optional<int>(); });
    platform::ScriptedFileDialogService files;
    files.answer(platform::FileDialogChoice{(dir / "wide.plt").string(), 0});
    ASSERT_TRUE(view.handleCommand(CBrenvoxView::commandImport));
    // The picture is drawn at its pixels' scale: clicks beside it leave the placement waiting.
    const double z = view.geometry().zoom;
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, {int(z * 300) + 5, 10});
    EXPECT_TRUE(view.importState().pending);
    // (A null point would be the widget's centre to the test library.)
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, {1, 1});
    EXPECT_FALSE(view.importState().pending);
    ASSERT_EQ(document.rectangles().size(), 1u);
    // The picture's 300 pixels hold the file's 2000 units, at its own scale (1016 per inch
    // of a file into a picture of its resolution).
    const DRect area = document.rectangles().back();
    EXPECT_LE(area.right, 300.0);
    EXPECT_EQ(view.drawing().penList().back().pen, 257);
    EXPECT_TRUE(checkLinks(view.drawing().layers().head()));

    // Group settings: the imported rectangle is no block, it goes before the sheet opens.
    bool sheetRan = false;
    CBrenvoxView::setGroupSheetRunner([&](CBrenvoxView&, std::span<const int32_t> filter) {
        sheetRan = true;
        EXPECT_TRUE(document.rectangles().empty());
        EXPECT_TRUE(filter.empty());
        return false;
    });
    document.SetModifiedFlag(false);
    view.setContextMenuPoint({10, 10});
    ASSERT_TRUE(view.handleCommand(CBrenvoxView::commandGroupSettings));
    EXPECT_TRUE(sheetRan);
    EXPECT_FALSE(view.importState().importedLayer);
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(view.drawing().penList().size(), 1u); // the layer stays
    CBrenvoxView::setGroupSheetRunner({});

    // Remove block of the imported rectangle ends the tie as well; a block before it does not.
    document.rectangles().push_back({200, 150, 280, 190});
    files.answer(platform::FileDialogChoice{(dir / "wide.plt").string(), 0});
    ASSERT_TRUE(view.handleCommand(CBrenvoxView::commandImport));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, {1, 1});
    ASSERT_TRUE(view.importState().importedLayer);
    ASSERT_EQ(document.rectangles().size(), 2u);
    view.setContextMenuPoint({int(z * 240), int(z * 170)});
    view.removeBlock();
    ASSERT_EQ(document.rectangles().size(), 1u);
    EXPECT_TRUE(view.importState().importedLayer);
    view.setContextMenuPoint({int(z * 5), int(z * 5)});
    view.removeBlock();
    EXPECT_TRUE(document.rectangles().empty());
    EXPECT_FALSE(view.importState().importedLayer);
    EXPECT_EQ(view.drawing().penList().size(), 2u);

    platform::RecordingMessageService messages;
    files.answer(std::nullopt);
    EXPECT_EQ(document.OnFileSave(), SaveResult::Cancelled);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains(QStringLiteral("not saved")));
    CBrenvoxView::setImportResolutionAsker({});
}

} // namespace
} // namespace brenvox

namespace brenvox {
namespace {

TEST_F(PenEditingWindow, TheArrowRotatesThePathsInsideTheAreaByACornerMark) {
    const DRect stroke = firstPathBox(1);
    selectAround(stroke);
    ASSERT_TRUE(view->handleCommand(CBrenvoxView::commandArrow));
    EXPECT_TRUE(document.rectangles().empty());
    ASSERT_EQ(document.linePointCounts(), (std::vector<int32_t>{4}));
    const double z = zoom();
    const DPoint topLeft = document.linePoints()[0];
    const DPoint bottomRight = document.linePoints()[2];
    const QPoint middle(int(z * (topLeft.x + bottomRight.x) / 2),
                        int(z * (topLeft.y + bottomRight.y) / 2));
    QTest::mouseClick(viewport(), Qt::LeftButton, {}, middle + QPoint(20, 0));
    ASSERT_TRUE(view->rotationOverlay().shown);
    const DPoint c = view->rotationOverlay().centre;
    const QPoint centre(int(z * c.x), int(z * c.y));

    const QPoint a(int(z * topLeft.x) + 3, int(z * topLeft.y) + 3);
    const QPoint b = centre + QPoint(centre.y() - a.y(), a.x() - centre.x());
    document.SetModifiedFlag(false);
    QTest::mousePress(viewport(), Qt::LeftButton, {}, a);
    EXPECT_EQ(view->cursorResourceNumber(), 255);
    ASSERT_NE(view->penEditor().preview(), nullptr);
    QTest::mouseMove(viewport(), (a + b) / 2);
    QTest::mouseMove(viewport(), b);
    QTest::mouseRelease(viewport(), Qt::LeftButton, {}, b);
    EXPECT_EQ(pens(), (std::vector<int>{1, 2, 257}));
    EXPECT_TRUE(document.IsModified());
    EXPECT_TRUE(view->rotationOverlay().shown);
    // The stroke now stands upright.
    const DRect turned = firstPathBox(2);
    EXPECT_NEAR(turned.right - turned.left, 0, 1.0);
    EXPECT_NEAR(turned.bottom - turned.top, stroke.right - stroke.left, 2.0);
    EXPECT_TRUE(checkLinks(view->drawing().layers().head()));
    view->paintedImage(); // the marks paint

    ASSERT_TRUE(view->handleCommand(CBrenvoxView::commandUndoPlot));
    EXPECT_EQ(pens(), (std::vector<int>{1, 2}));
    EXPECT_FALSE(view->rotationOverlay().shown);
    EXPECT_TRUE(document.linePoints().empty());
}

} // namespace
} // namespace brenvox
