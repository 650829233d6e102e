// The view's painting, read back from the painted image.
#include "view/ViewPainter.h"

#include "support/Drawing.h"

#include "model/CleanUp.h"
#include "model/Numeric.h"

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <random>

namespace brenvox {
namespace {

using test::buildDrawing;
using test::Corners;

constexpr uint32_t red = 0x0000FF;
constexpr uint32_t blue = 0xFF0000;
const QRgb white = qRgb(255, 255, 255);

// A vector drawing painted at zoom 1: drawing point (x, y) is image pixel (x + 20, y + 20).
struct VectorScene {
    LayerRing layers;
    std::vector<PenListEntry> pens;
    EngraveParamTable params{};
    std::vector<DRect> rectangles;
    std::vector<DPoint> linePoints;
    std::vector<int32_t> linePointCounts;
    ViewGeometry geometry;

    VectorScene(const std::vector<test::LayerSpec>& spec, std::vector<uint32_t> colours)
        : layers(buildDrawing(spec)) {
        for (std::size_t i = 0; i < spec.size(); ++i)
            pens.push_back({colours[i], spec[i].pen, int32_t(i + 1), "pen"});
        geometry.kind = DocumentKind::Vector;
    }
    ViewScene scene() const {
        ViewScene s;
        s.layers = layers.head();
        s.penList = &pens;
        s.params = &params;
        s.rectangles = &rectangles;
        s.linePoints = &linePoints;
        s.linePointCounts = &linePointCounts;
        return s;
    }
    QImage paint(QSize client = {400, 400}, QPoint scroll = {0, 0},
                 const ViewInteraction& interaction = {}) const {
        return paintView(geometry, scene(), interaction, client, scroll);
    }
};

const Corners square{{100, 100}, {200, 100}, {200, 200}, {100, 200}, {100, 100}};
const Corners inner{{130, 130}, {170, 130}, {170, 170}, {130, 170}, {130, 130}};

TEST(ViewPainter, EachLayerIsDrawnInItsPenColourWithoutItsLastPixel) {
    VectorScene scene({{1, {{{10, 10}, {100, 10}}}}, {2, {{{10, 50}, {10, 90}}}}}, {red, blue});
    const QImage image = scene.paint();
    EXPECT_EQ(image.size(), QSize(400, 400));
    EXPECT_EQ(image.pixel(30, 30), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(119, 30), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(120, 30), white);
    EXPECT_EQ(image.pixel(30, 29), white);
    EXPECT_EQ(image.pixel(30, 70), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(5, 5), white); // the margin shows the window colour
}

TEST(ViewPainter, AZeroLengthStretchIsOnePixel) {
    VectorScene scene({{1, {{{50, 60}}}}}, {blue});
    const QImage image = scene.paint();
    EXPECT_EQ(image.pixel(70, 80), qRgb(0, 0, 255));
    for (const QPoint neighbour : {QPoint(69, 80), QPoint(71, 80), QPoint(70, 79), QPoint(70, 81)})
        EXPECT_EQ(image.pixel(neighbour), white);
}

TEST(ViewPainter, ClosedPathsAreFilledEvenOddOnlyUnderSweepModes) {
    struct Case {
        uint8_t workMode;
        bool filled;
    };
    for (const Case c : {Case{6, false}, Case{9, true}, Case{12, true}, Case{0, false}}) {
        SCOPED_TRACE(int(c.workMode));
        VectorScene scene({{3, {square, inner}}}, {red});
        scene.params[3].workMode = c.workMode;
        const QImage image = scene.paint();
        EXPECT_EQ(image.pixel(120, 120), qRgb(255, 0, 0)); // outline
        // Between the two outlines: inside one polygon.
        EXPECT_EQ(image.pixel(135, 135) == qRgb(255, 0, 0), c.filled);
        // Inside both: the even-odd rule leaves the hole.
        EXPECT_EQ(image.pixel(170, 170), white);
    }
}

TEST(ViewPainter, AnOpenPathIsNeverFilled) {
    VectorScene scene({{1, {{{100, 100}, {200, 100}, {200, 200}, {100, 200}}}}}, {red});
    scene.params[1].workMode = 9;
    EXPECT_EQ(scene.paint().pixel(170, 170), white);
}

TEST(ViewPainter, SkippingPathsOutsideTheVisiblePartChangesNoPixel) {
    // Integer coordinates at zoom 1: the scrolled image is a crop of the unscrolled one.
    std::vector<Corners> paths;
    for (int i = 0; i < 60; ++i) {
        const double x = (i * 37) % 700;
        const double y = (i * 53) % 500;
        paths.push_back({{x, y}, {x + 40, y + 3}, {x + 20, y + 30}, {x, y}});
        paths.push_back({{x + 5, y + 5}});
    }
    VectorScene scene({{1, paths}, {2, {square}}}, {red, blue});
    scene.params[1].workMode = 12;
    const QImage whole = scene.paint({720, 560}, {0, 0});
    const QImage part = scene.paint({250, 180}, {300, 200});
    EXPECT_EQ(part, whole.copy(300, 200, 250, 180));
}

TEST(ViewPainter, AStepToANeighbouringPixelPaintsItsStartOnly) {
    // Every direction: the stretch from (100, 100) to its neighbour paints (120, 120) only.
    for (const auto& [dx, dy] :
         {std::pair{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}}) {
        SCOPED_TRACE(testing::Message() << dx << "," << dy);
        VectorScene scene({{1, {{{100, 100}, {100.0 + dx, 100.0 + dy}}}}}, {red});
        const QImage image = scene.paint();
        EXPECT_EQ(image.pixel(120, 120), qRgb(255, 0, 0));
        EXPECT_EQ(image.pixel(120 + dx, 120 + dy), white);
    }
}

// The layers painted plainly, path after path: a stretch to a neighbouring pixel paints its
// start pixel, a longer one is the painter's one-pixel line, a dot its pixel, and each layer's
// closed paths under a sweep mode are filled even-odd after its lines. The painter joins each
// one-pixel line to the one before it in the same call, so which lines share a call shows in
// the pixels: a layer's lines go in calls of 8192, in the order of its paths and stretches,
// leaving out the paths whose box lies more than a pixel outside the image (the part that is
// taken for visible reaches 20 pixels beyond the image's right and bottom edges).
QImage plainLayerPainting(const ViewScene& scene, double zoom, QSize client, QPoint scroll) {
    QImage image(client, QImage::Format_RGB32);
    image.fill(ViewWindowColour);
    QPainter painter(&image);
    painter.translate(20, 20);
    const auto map = [&](const PointRecord& p) {
        return QPoint(saturatingCast<int>(zoom * p.x - scroll.x()),
                      saturatingCast<int>(zoom * p.y - scroll.y()));
    };
    const auto put = [&](QPoint p, QRgb rgb) {
        p += QPoint(20, 20);
        if (image.rect().contains(p))
            image.setPixel(p, rgb);
    };
    std::size_t index = 0;
    for (const PenLayer& layer : ringOf(scene.layers)) {
        if (index == scene.penList->size())
            break;
        const PenListEntry& entry = (*scene.penList)[index++];
        const QColor colour = penColour(entry);
        QPen pen(colour, 0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setCosmetic(true);
        painter.setPen(pen);
        const uint8_t mode = (*scene.params)[std::size_t(entry.pen)].workMode;
        QPainterPath fill;
        fill.setFillRule(Qt::OddEvenFill);
        std::vector<QLine> lines;
        for (const Path& path : ringOf(layer.paths)) {
            // Painter coordinates: the image starts at -20.
            const auto mapX = [&](double x) { return zoom * x - scroll.x(); };
            const auto mapY = [&](double y) { return zoom * y - scroll.y(); };
            if (mapX(path.boxMax.x) < -21.0 || mapX(path.boxMin.x) > client.width() ||
                mapY(path.boxMax.y) < -21.0 || mapY(path.boxMin.y) > client.height())
                continue;
            const PathPoint* first = path.points;
            const PathPoint* last = first->prev;
            if (first == last && first->start.x == first->end.x && first->start.y == first->end.y) {
                put(map(first->start), colour.rgb());
                continue;
            }
            QPolygon polygon;
            for (const PathPoint& stretch : ringOf(first)) {
                const QPoint from = map(stretch.start);
                const QPoint to = map(stretch.end);
                const QPoint step = to - from;
                if (std::abs(step.x()) <= 1 && std::abs(step.y()) <= 1) {
                    if (step != QPoint(0, 0))
                        put(from, colour.rgb());
                } else {
                    lines.emplace_back(from, to);
                }
                polygon << from;
            }
            if ((mode == 9 || mode == 12) && first != last && first->start.x == last->end.x &&
                first->start.y == last->end.y)
                fill.addPolygon(polygon);
        }
        for (std::size_t at = 0; at < lines.size(); at += 8192)
            painter.drawLines(lines.data() + at,
                              int(std::min<std::size_t>(8192, lines.size() - at)));
        if (!fill.isEmpty())
            painter.fillPath(fill, colour);
    }
    return image;
}

// A big drawing of many kinds of paths over eight layers whose colours repeat, so that a layer
// painted out of turn would show: random walks with steps below and above a pixel at the
// fitted zoom, closed ones among them, paths smaller than a pixel (closed ones in fill layers
// too), dots, and paths whose stretches do not join.
struct BigScene {
    LayerRing layers;
    std::vector<PenListEntry> pens;
    EngraveParamTable params{};

    BigScene() {
        std::mt19937 random(11);
        std::uniform_real_distribution<double> place(0.0, 1.0);
        std::vector<test::LayerSpec> spec;
        for (uint16_t pen = 1; pen <= 8; ++pen) {
            spec.push_back({pen, {}});
            pens.push_back({pen % 2 ? red : blue, pen, pen, "pen"});
        }
        for (int i = 0; i < 10000; ++i) {
            Corners corners;
            double x = place(random) * 12000.0;
            double y = place(random) * 9000.0;
            // The first layer's paths are long enough for more lines than one painter call
            // takes.
            const int kind = i % 8 == 0 ? 0 : (i / 8) % 6;
            const double reach = kind == 0 ? 400.0 : kind == 1 ? 3.0 : 60.0;
            const int count = kind == 2 ? 1 : 4 + i % 17;
            for (int k = 0; k < count; ++k) {
                corners.emplace_back(x, y);
                x += (place(random) - 0.5) * reach;
                y += (place(random) - 0.5) * reach;
            }
            if (kind != 2 && place(random) < 0.3)
                corners.push_back(corners.front()); // closed
            spec[std::size_t(i % 8)].paths.push_back(corners);
        }
        layers = buildDrawing(spec);
        // Every fifth path of the third layer has a stretch that starts away from the end of the
        // one before it.
        int n = 0;
        for (Path& path : ringOf(layers.head()->next->next->paths)) {
            if (n++ % 5 == 0 && path.points->next != path.points) {
                path.points->next->start.x += 150.0;
                fitPathBounds(path);
            }
        }
        params[2].workMode = 9;
        params[3].workMode = 12;
        params[6].workMode = 9;
    }
    ViewScene scene() const {
        ViewScene s;
        s.layers = layers.head();
        s.penList = &pens;
        s.params = &params;
        return s;
    }
};

TEST(ViewPainter, BigDrawingsPaintTheSamePixelsAsPaintingPathAfterPath) {
    const BigScene big;
    ViewGeometry geometry;
    firstUpdateVector(geometry, big.layers.head());
    ASSERT_LT(geometry.zoom, 0.1f);
    std::vector<DRect> rectangles;
    std::vector<DPoint> points;
    struct View {
        int zoomIns;
        QSize client;
        QPoint scroll;
    };
    for (const View view : {View{0, {850, 600}, {0, 0}}, View{2, {850, 600}, {300, 200}},
                            View{5, {640, 480}, {3000, 2000}}}) {
        SCOPED_TRACE(view.zoomIns);
        ViewGeometry zoomed = geometry;
        for (int i = 0; i < view.zoomIns; ++i)
            zoomIn(zoomed, rectangles, points);
        const QImage painted = paintView(zoomed, big.scene(), {}, view.client, view.scroll);
        const QImage plain = plainLayerPainting(big.scene(), zoomed.zoom, view.client, view.scroll);
        EXPECT_EQ(painted, plain);
    }
}

TEST(ViewPainter, RectangleAreasShowGreenHandlesAndADottedOutline) {
    VectorScene scene({{1, {{{0, 0}, {1, 0}}}}}, {red});
    // View units: the drawing point plus 20 at zoom 1; this area covers image 5..105.
    scene.rectangles.push_back({5, 5, 105, 105});
    const QImage image = scene.paint();
    EXPECT_EQ(image.pixel(14, 10), qRgb(0, 0, 0));     // handle outline
    EXPECT_EQ(image.pixel(10, 10), qRgb(0, 255, 0));   // top-left handle
    EXPECT_EQ(image.pixel(100, 100), qRgb(0, 255, 0)); // bottom-right handle
    EXPECT_EQ(image.pixel(55, 10), qRgb(0, 255, 0));   // top-middle handle
    int blueDots = 0;
    for (int x = 16; x < 49; ++x)
        blueDots += image.pixel(x, 5) == qRgb(0, 0, 255);
    EXPECT_GT(blueDots, 5);
    EXPECT_LT(blueDots, 33); // dotted, not solid
    EXPECT_EQ(image.pixel(55, 55), white);
}

TEST(ViewPainter, TheRubberBandShowsWhileDraggingWithATool) {
    VectorScene scene({{1, {{{0, 0}, {1, 0}}}}}, {red});
    ViewInteraction interaction;
    interaction.buttonDown = true;
    interaction.pressPosition = {50, 50};
    interaction.lastPosition = {150, 120};
    const auto blueIn = [](const QImage& image) {
        int count = 0;
        for (int x = 50; x < 150; ++x)
            count += image.pixel(x, 50) == qRgb(0, 0, 255);
        return count;
    };
    EXPECT_EQ(blueIn(scene.paint({400, 400}, {0, 0}, interaction)), 0); // arrow tool
    interaction.tool = ViewTool::ZoomIn;
    EXPECT_GT(blueIn(scene.paint({400, 400}, {0, 0}, interaction)), 10);
    interaction.buttonDown = false;
    EXPECT_EQ(blueIn(scene.paint({400, 400}, {0, 0}, interaction)), 0);
}

TEST(ViewPainter, NothingIsPaintedWithoutLayersOrForAnEmptyDocument) {
    VectorScene scene({}, {});
    EXPECT_TRUE(scene.paint().isNull());
    scene.geometry.kind = DocumentKind::Empty;
    EXPECT_TRUE(scene.paint().isNull());
}

TEST(ViewPainter, PicturesAreStretchedWholePixelsOnGrey) {
    Picture picture;
    picture.width = 4;
    picture.height = 4;
    picture.rowLength = 4;
    picture.bitsPerPixel = 8;
    picture.colours = 256;
    picture.pixelDataSize = 16;
    std::vector<uint8_t> pixels(16, 255);
    pixels[3 * 4 + 0] = 0; // top-left: the top row is stored last
    const Palette palette = greyPalette();
    ViewScene scene;
    scene.picture = &picture;
    scene.pixels = pixels;
    scene.palette = &palette;
    ViewGeometry geometry;
    firstUpdateBitmap(geometry, 4, 4);
    restorePicture(geometry);
    QImage image = paintView(geometry, scene, {}, {20, 20}, {0, 0});
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(1, 0), white);
    EXPECT_EQ(image.pixel(3, 3), white);
    EXPECT_EQ(image.pixel(4, 0), qRgb(128, 128, 128));
    std::vector<DRect> areas;
    std::vector<DPoint> points;
    zoomIn(geometry, areas, points);
    image = paintView(geometry, scene, {}, {20, 20}, {0, 0});
    EXPECT_EQ(image.pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(2, 0), white);
    EXPECT_EQ(image.pixel(7, 7), white);
    EXPECT_EQ(image.pixel(8, 0), qRgb(128, 128, 128));
    // Scrolled by an odd amount at zoom 2 the picture stays aligned to whole picture pixels.
    image = paintView(geometry, scene, {}, {20, 20}, {1, 1});
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(1, 1), white);
}

TEST(ViewPainter, ThePreviewIsBlueAndTheRotationMarksAreCombinedByAnd) {
    // A red line through where the top-left mark lands, and a rectangle area that the shown
    // overlay hides.
    VectorScene scene({{1, {{{0, 5}, {300, 5}}}}}, {red});
    scene.rectangles = {{60, 60, 160, 160}};
    LayerRing preview = buildDrawing({{0, {{{200, 300}, {260, 300}}}}});
    // Marks: every pixel white except one black column at x = 3; the centre mark all black.
    QImage corner(14, 14, QImage::Format_RGB32);
    corner.fill(Qt::white);
    for (int y = 0; y < 14; ++y)
        corner.setPixel(3, y, qRgb(0, 0, 0));
    QImage centre(14, 14, QImage::Format_RGB32);
    centre.fill(Qt::black);
    const std::vector<QImage> marks{corner, corner, corner, corner, centre};
    const DRect overlay{20, 20, 120, 80}; // view units: image pixels at zoom 1
    const DPoint middle{70, 50};

    ViewScene s = scene.scene();
    s.preview = preview.head();
    QImage image = paintView(scene.geometry, s, {}, {400, 400}, {0, 0});
    EXPECT_EQ(image.pixel(240, 320), qRgb(0, 0, 200));
    EXPECT_NE(image.pixel(62, 62), white); // the area's top-left handle

    s.rotationRectangle = &overlay;
    s.rotationCentre = &middle;
    s.rotationMarks = marks;
    image = paintView(scene.geometry, s, {}, {400, 400}, {0, 0});
    EXPECT_EQ(image.pixel(62, 62), white);           // no areas while the overlay shows
    EXPECT_EQ(image.pixel(25, 25), qRgb(255, 0, 0)); // white of the mark: the line stays
    EXPECT_EQ(image.pixel(23, 25), qRgb(0, 0, 0));   // black of the mark over the line
    EXPECT_EQ(image.pixel(23, 30), qRgb(0, 0, 0));   // and over the window colour
    EXPECT_EQ(image.pixel(24, 30), white);
    EXPECT_EQ(image.pixel(109, 25), qRgb(0, 0, 0));         // top-right at (r - 14, t)
    EXPECT_EQ(image.pixel(109, 70), qRgb(0, 0, 0));         // bottom-right at (r - 14, b - 14)
    EXPECT_EQ(image.pixel(23, 70), qRgb(0, 0, 0));          // bottom-left at (l, b - 14)
    for (const QPoint p : {QPoint(63, 43), QPoint(76, 56)}) // the centre, 7 pixels each way
        EXPECT_EQ(image.pixel(p), qRgb(0, 0, 0));
    for (const QPoint p : {QPoint(62, 50), QPoint(77, 50)})
        EXPECT_EQ(image.pixel(p), white);
    EXPECT_EQ(image.pixel(240, 320), qRgb(0, 0, 200)); // the preview as well

    // While a corner is dragged only the centre mark shows.
    s.rotationRectangle = nullptr;
    image = paintView(scene.geometry, s, {}, {400, 400}, {0, 0});
    EXPECT_EQ(image.pixel(23, 30), white);
    EXPECT_EQ(image.pixel(63, 43), qRgb(0, 0, 0));
}

} // namespace
} // namespace brenvox
