// Repainting the view: a drawing of many stretches at the fitted zoom, and zoomed in; beside
// it, the same stretches drawn as plain one-pixel lines from an array (the painter alone,
// without walking the drawing), to compare the fitted repaint with.
#include "view/ViewGeometry.h"
#include "view/ViewPainter.h"

#include "model/Numeric.h"
#include "model/Ring.h"

#include <QPainter>

#include <benchmark/benchmark.h>

#include <random>

namespace {

using namespace brenvox;

// A drawing of `stretches` stretches in paths of 20 on `penCount` pens, spread over
// 20000 x 14000 drawing units: short random walks, every fourth path closed, as plot files
// bring them.
LayerRing makeDrawing(int stretches, int penCount = 4) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> place(0.0, 1.0);
    std::uniform_real_distribution<double> step(-40.0, 40.0);
    PenLayer* head = nullptr;
    constexpr int perPath = 20;
    for (int pen = 1; pen <= penCount; ++pen) {
        auto* layer = new PenLayer;
        layer->pen = static_cast<uint16_t>(pen);
        ringAppend(head, layer);
    }
    PenLayer* layer = head;
    for (int made = 0, path = 0; made < stretches; made += perPath, ++path) {
        auto* p = new Path;
        double x = place(random) * 20000.0;
        double y = place(random) * 14000.0;
        const double startX = x;
        const double startY = y;
        p->boxMin = {x, y};
        p->boxMax = {x, y};
        for (int i = 0; i < perPath; ++i) {
            auto* point = new PathPoint;
            point->start = {x, y};
            const bool last = i + 1 == perPath && path % 4 == 0;
            x = last ? startX : x + step(random);
            y = last ? startY : y + step(random);
            point->end = {x, y};
            ringAppend(p->points, point);
            p->boxMin = {std::min(p->boxMin.x, x), std::min(p->boxMin.y, y)};
            p->boxMax = {std::max(p->boxMax.x, x), std::max(p->boxMax.y, y)};
        }
        p->closed = path % 4 == 0;
        ringAppend(layer->paths, p);
        layer = layer->next;
    }
    return LayerRing(head);
}

void paintDrawing(benchmark::State& state, int zoomIns, int penCount = 4) {
    const LayerRing drawing = makeDrawing(static_cast<int>(state.range(0)), penCount);
    std::vector<PenListEntry> pens;
    for (int pen = 1; pen <= penCount; ++pen)
        pens.push_back({0x0000FFu << (pen % 3 * 8), pen, pen, "pen"});
    EngraveParamTable params{};
    params[2].workMode = 9;
    ViewGeometry geometry;
    firstUpdateVector(geometry, drawing.head());
    std::vector<DRect> rectangles;
    std::vector<DPoint> points;
    for (int i = 0; i < zoomIns; ++i)
        zoomIn(geometry, rectangles, points);
    ViewScene scene;
    scene.layers = drawing.head();
    scene.penList = &pens;
    scene.params = &params;
    // Zoomed in, the window looks at the middle of the drawing.
    const QSize total = scrollSizes(geometry, ScrollMargin::Standard).total;
    const QPoint scroll =
        zoomIns == 0 ? QPoint(0, 0) : QPoint(total.width() / 2 - 425, total.height() / 2 - 300);
    for (auto _ : state) {
        QImage image = paintView(geometry, scene, {}, QSize(850, 600), scroll);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["stretches"] = double(state.range(0));
}

void BM_RepaintFitted(benchmark::State& state) {
    paintDrawing(state, 0);
}
void BM_RepaintZoomedIn8(benchmark::State& state) {
    paintDrawing(state, 3);
}
// All paths in one pen: a single path ring to walk.
void BM_RepaintFittedOnePen(benchmark::State& state) {
    paintDrawing(state, 0, 1);
}

// The fitted drawing's stretches as lines in an array, drawn with a one-pixel pen.
void BM_PlainLineDrawing(benchmark::State& state) {
    const LayerRing drawing = makeDrawing(static_cast<int>(state.range(0)));
    ViewGeometry geometry;
    firstUpdateVector(geometry, drawing.head());
    const double z = geometry.zoom;
    std::vector<QLine> lines;
    for (const PenLayer& layer : ringOf(drawing.head())) {
        for (const Path& path : ringOf(layer.paths)) {
            for (const PathPoint& point : ringOf(path.points))
                lines.emplace_back(
                    saturatingCast<int>(z * point.start.x), saturatingCast<int>(z * point.start.y),
                    saturatingCast<int>(z * point.end.x), saturatingCast<int>(z * point.end.y));
        }
    }
    QPen pen(Qt::red, 0);
    pen.setCosmetic(true);
    for (auto _ : state) {
        QImage image(QSize(850, 600), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.translate(20, 20);
        painter.setPen(pen);
        for (std::size_t at = 0; at < lines.size(); at += 8192)
            painter.drawLines(lines.data() + at,
                              static_cast<int>(std::min<std::size_t>(8192, lines.size() - at)));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["stretches"] = double(state.range(0));
}

// A rubber-band move over the same drawing: the view keeps the painted layers and paints only
// the areas and the band over a copy of them (what a repaint costs while the band moves).
void BM_RubberBandMove(benchmark::State& state) {
    const LayerRing drawing = makeDrawing(static_cast<int>(state.range(0)));
    std::vector<PenListEntry> pens;
    for (int pen = 1; pen <= 4; ++pen)
        pens.push_back({0x0000FFu << (pen % 3 * 8), pen, pen, "pen"});
    EngraveParamTable params{};
    params[2].workMode = 9;
    ViewGeometry geometry;
    firstUpdateVector(geometry, drawing.head());
    std::vector<DRect> rectangles{{30, 30, 200, 150}};
    ViewScene scene;
    scene.layers = drawing.head();
    scene.penList = &pens;
    scene.params = &params;
    scene.rectangles = &rectangles;
    ViewInteraction interaction;
    interaction.tool = ViewTool::RectangleArea;
    interaction.buttonDown = true;
    interaction.pressPosition = QPoint(100, 100);
    const QImage base = paintViewBase(geometry, scene, QSize(850, 600), QPoint(0, 0));
    int step = 0;
    for (auto _ : state) {
        interaction.lastPosition = QPoint(300 + step % 200, 250 + step % 150);
        ++step;
        QImage image = base;
        paintViewOverlay(image, geometry, scene, interaction, QPoint(0, 0));
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["stretches"] = double(state.range(0));
}

} // namespace

BENCHMARK(BM_RubberBandMove)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintFitted)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintFittedOnePen)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLineDrawing)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepaintZoomedIn8)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
