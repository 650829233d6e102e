// The view's painting: layers, pictures, areas with handles and the rubber band.
#include "ViewPainter.h"

#include "model/Numeric.h"
#include "model/Ring.h"
#include "params/WorkMode.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <iterator>
#include <span>
#include <thread>
#include <utility>
#include <vector>

namespace brenvox {

namespace {

constexpr QColor areaOutlineColour{0, 0, 255};
constexpr QColor dragOutlineColour{128, 128, 128};
constexpr QColor handleColour{0, 255, 0};
constexpr QColor pictureBackground{128, 128, 128};

// Lines are handed to the painter in batches; one call per line costs more than the line.
constexpr std::size_t lineBatch = 8192;

// A one-pixel pen. Lines leave out their last pixel, as the window system's lines do, so a
// stretch that starts and ends on the same pixel draws nothing; dots are drawn as points.
QPen onePixelPen(const QColor& colour, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(colour, 0, style, Qt::FlatCap, Qt::MiterJoin);
    pen.setCosmetic(true);
    return pen;
}

// Pixel of a coordinate: trunc(z·v − s + o).
struct PixelMapping {
    double zoom;
    double scrollX;
    double scrollY;
    double offsetX;
    double offsetY;

    QPoint operator()(double x, double y) const {
        return {saturatingCast<int>(zoom * x - scrollX + offsetX),
                saturatingCast<int>(zoom * y - scrollY + offsetY)};
    }
    double mapX(double x) const { return zoom * x - scrollX + offsetX; }
    double mapY(double y) const { return zoom * y - scrollY + offsetY; }
};

bool isFillMode(const EngraveParamTable* params, int pen) {
    if (!params || pen < 0 || pen >= engraveParamCount)
        return false;
    const uint8_t mode = (*params)[static_cast<std::size_t>(pen)].workMode;
    return penSweeps(mode);
}

// Writes single pixels straight into the image: a stretch whose ends fall on neighbouring
// pixels paints its start pixel only, as the window system's lines leave out their end. (Qt's
// own one-pixel lines leave out one end or the other depending on the direction; here the rule
// is the window system's, the same in every direction.) At the fitted zoom of a big drawing nearly
// every stretch is such a step, and the painter's cost per line would dominate the repaint.
class PixelWriter {
public:
    // `origin` is the image pixel of painter point (0, 0). The image must stay unshared while
    // the writer lives (its bits are fetched once).
    PixelWriter(QImage& image, QPoint origin)
        : m_bits(image.bits())
        , m_stride(image.bytesPerLine())
        , m_width(image.width())
        , m_height(image.height())
        , m_origin(origin) {}
    void setColour(const QColor& colour) { m_rgb = colour.rgb(); }
    void put(QPoint point) {
        const int x = point.x() + m_origin.x();
        const int y = point.y() + m_origin.y();
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return;
        reinterpret_cast<QRgb*>(m_bits + std::ptrdiff_t(y) * m_stride)[x] = m_rgb;
    }

private:
    uchar* m_bits;
    qsizetype m_stride;
    int m_width;
    int m_height;
    QPoint m_origin;
    QRgb m_rgb = 0;
};

// Drawing the layers of a big drawing is bound by memory, not by painting: the records lie
// wherever they were allocated, and walking a ring node by node waits on memory at nearly every
// node. So the walks are interleaved to keep many loads under way at once: first every layer's
// path ring is walked from both ends at the same time to list the paths that can show, then
// each layer's listed paths are drawn several at a time. Within a layer every pixel, line and
// fill has the layer's colour, so the order in which its paths' pixels reach the image changes
// no pixel. Lines are another matter: the painter joins each one-pixel line to the one before
// it in the same call, so a layer's lines go to the painter in the order of their paths and
// stretches, in calls of lineBatch lines, exactly as drawing path after path gives them.
// Layers are drawn one after the other, and fill polygons are added in the order of their
// paths.

// Asks for the memory of a record before it is read; a record may straddle two cache lines.
template <class T>
void prefetchRecord(const T* record) {
    __builtin_prefetch(record);
    __builtin_prefetch(reinterpret_cast<const char*>(record) + sizeof(T) - 1);
}

// A path that can reach a visible pixel.
struct ListedPath {
    const PathPoint* first = nullptr;
    bool withinPixel = false; // the whole path maps to one pixel
};

// Lists the paths of every layer that can reach a visible pixel, in ring order: the box holds
// every corner, and the mapping keeps the order of coordinates, so a path whose box is not
// visible cannot draw a visible pixel.
class PathLister {
public:
    PathLister(const PixelMapping& map, const QRect& visible)
        : m_map(map)
        , m_left(visible.left() - 1.0) // a pixel to spare on every side for the truncation
        , m_top(visible.top() - 1.0)
        , m_right(visible.right() + 1.0)
        , m_bottom(visible.bottom() + 1.0) {}

    // `lists[i]` receives the paths of the i-th layer; there are as many lists as layers taken.
    void list(const PenLayer* layers, std::size_t layerCount,
              std::vector<std::vector<ListedPath>>& lists) {
        lists.resize(layerCount);
        m_walks.clear();
        std::size_t index = 0;
        for (const PenLayer& layer : ringOf(layers)) {
            if (index == layerCount)
                break;
            lists[index].clear();
            if (layer.paths)
                m_walks.push_back({layer.paths, layer.paths->prev, false, &lists[index], {}});
            ++index;
        }
        // Each walk takes one path from its front and one from its back in turn, and every
        // walk takes its turn before any takes the next.
        std::size_t active = m_walks.size();
        while (active > 0) {
            active = 0;
            for (RingWalk& walk : m_walks) {
                if (walk.done)
                    continue;
                takeFront(walk);
                if (!walk.done)
                    takeBack(walk);
                active += walk.done ? 0 : 1;
            }
        }
        for (RingWalk& walk : m_walks)
            walk.list->insert(walk.list->end(), walk.fromBack.rbegin(), walk.fromBack.rend());
    }

private:
    // The paths from `front` to `back` are still to be listed.
    struct RingWalk {
        const Path* front;
        const Path* back;
        bool done;
        std::vector<ListedPath>* list; // in ring order: the paths taken from the front
        std::vector<ListedPath> fromBack;
    };

    void takeFront(RingWalk& walk) {
        const Path& path = *walk.front;
        if (walk.front == walk.back) {
            walk.done = true;
        } else {
            walk.front = path.next;
            prefetchRecord(walk.front);
        }
        add(path, *walk.list);
    }

    void takeBack(RingWalk& walk) {
        const Path& path = *walk.back;
        if (walk.back == walk.front) {
            walk.done = true;
        } else {
            walk.back = path.prev;
            prefetchRecord(walk.back);
        }
        add(path, walk.fromBack);
    }

    void add(const Path& path, std::vector<ListedPath>& to) const {
        if (!path.points)
            return;
        const double minX = m_map.mapX(path.boxMin.x);
        const double maxX = m_map.mapX(path.boxMax.x);
        const double minY = m_map.mapY(path.boxMin.y);
        const double maxY = m_map.mapY(path.boxMax.y);
        if (maxX < m_left || minX > m_right || maxY < m_top || minY > m_bottom)
            return;
        const bool withinPixel = std::isfinite(minX + maxX + minY + maxY) &&
                                 saturatingCast<int>(minX) == saturatingCast<int>(maxX) &&
                                 saturatingCast<int>(minY) == saturatingCast<int>(maxY);
        to.push_back({path.points, withinPixel});
    }

    const PixelMapping& m_map;
    double m_left;
    double m_top;
    double m_right;
    double m_bottom;
    std::vector<RingWalk> m_walks;
};

// A line of a path, with the path's place in its layer.
struct PathLine {
    std::size_t order;
    QLine line;
};

// What walking a share of a layer's listed paths gives: the pixels, lines and fill polygons
// to paint in the layer's colour. Lines and polygons are in the order of their paths.
struct LayerShare {
    std::vector<QPoint> pixels; // painter coordinates
    std::vector<PathLine> lines;
    std::vector<std::pair<std::size_t, QPolygon>> polygons; // with their paths' places
};

// Walks listed paths several at a time and turns their stretches into pixels and lines by the
// window system's rules. Reads the rings only: shares may be walked on several threads.
class ShareWalker {
public:
    ShareWalker(const PixelMapping& map, bool fills)
        : m_map(map)
        , m_fills(fills) {}

    // `firstOrder` is the place of the first of `paths` in its layer.
    void walk(std::span<const ListedPath> paths, std::size_t firstOrder, LayerShare& out) {
        m_paths = paths;
        m_next = 0;
        m_firstOrder = firstOrder;
        m_out = &out;
        for (std::size_t i = 0; i < std::min(paths.size(), prefetchAhead); ++i)
            prefetchRecord(paths[i].first);
        std::size_t active = 0;
        for (PathWalk& walk : m_walks)
            active += take(walk) ? 1 : 0;
        while (active > 0) {
            for (PathWalk& walk : m_walks) {
                if (walk.first && !step(walk))
                    active -= take(walk) ? 0 : 1;
            }
        }
        // Each path's lines are in order already; the paths were walked side by side.
        const auto byPath = [](const auto& a, const auto& b) { return a.first < b.first; };
        std::stable_sort(out.lines.begin(), out.lines.end(),
                         [](const PathLine& a, const PathLine& b) { return a.order < b.order; });
        std::sort(out.polygons.begin(), out.polygons.end(), byPath);
    }

private:
    // Paths walked side by side, and how far ahead of the walks the first stretches of the
    // coming paths are fetched.
    static constexpr std::size_t pathsAtOnce = 12;
    static constexpr std::size_t prefetchAhead = 32;

    // Where the walk of one path stands; a free walk has no first stretch.
    struct PathWalk {
        const PathPoint* first = nullptr;
        const PathPoint* point = nullptr; // the stretch to draw next
        bool starting = false;            // `point` is the first stretch
        bool withinPixel = false;
        std::size_t order = 0; // the path's place in its layer
        PointRecord start;     // the path's first corner
        // A stretch starts where the one before it ended: its start pixel is the end pixel
        // already mapped, unless a path breaks that rule.
        double endX = 0.0;
        double endY = 0.0;
        QPoint lastTo;
        std::vector<QPoint> corners; // the start pixels of the stretches, in a filling layer
    };

    // Gives the walk the next listed path; false when there is none.
    bool take(PathWalk& walk) {
        if (m_next == m_paths.size()) {
            walk.first = nullptr;
            return false;
        }
        if (m_next + prefetchAhead < m_paths.size())
            prefetchRecord(m_paths[m_next + prefetchAhead].first);
        const ListedPath& path = m_paths[m_next];
        walk.first = path.first;
        walk.point = path.first;
        walk.starting = true;
        walk.withinPixel = path.withinPixel;
        walk.order = m_firstOrder + m_next++;
        walk.corners.clear();
        return true;
    }

    // Draws the walk's next stretch; false when its path is done.
    bool step(PathWalk& walk) {
        const PathPoint& point = *walk.point;
        const PathPoint* next = point.next;
        prefetchRecord(next);
        if (walk.starting) {
            walk.starting = false;
            // A single stretch whose start equals its end is a dot: one pixel.
            if (next == &point && point.start.x == point.end.x && point.start.y == point.end.y) {
                m_out->pixels.push_back(m_map(point.start.x, point.start.y));
                return false;
            }
            // Every other stretch of a path within one pixel starts and ends on that pixel and
            // draws nothing, and its fill polygon has no area.
            if (walk.withinPixel)
                return false;
            walk.start = point.start;
            walk.endX = point.start.x;
            walk.endY = point.start.y;
            walk.lastTo = m_map(point.start.x, point.start.y);
        }
        const QPoint from = point.start.x == walk.endX && point.start.y == walk.endY
                                ? walk.lastTo
                                : m_map(point.start.x, point.start.y);
        const QPoint to = m_map(point.end.x, point.end.y);
        walk.endX = point.end.x;
        walk.endY = point.end.y;
        walk.lastTo = to;
        const int dx = to.x() - from.x();
        const int dy = to.y() - from.y();
        if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) {
            if (dx != 0 || dy != 0)
                m_out->pixels.push_back(from);
        } else {
            m_out->lines.push_back({walk.order, QLine(from, to)});
        }
        if (m_fills)
            walk.corners.push_back(from);
        if (next != walk.first) {
            walk.point = next;
            return true;
        }
        // A fill candidate has more than one stretch and ends exactly where it starts.
        if (m_fills && &point != walk.first && walk.start.x == point.end.x &&
            walk.start.y == point.end.y)
            m_out->polygons.emplace_back(walk.order,
                                         QPolygon(walk.corners.begin(), walk.corners.end()));
        return false;
    }

    const PixelMapping& m_map;
    bool m_fills;
    std::span<const ListedPath> m_paths;
    std::size_t m_next = 0;
    std::size_t m_firstOrder = 0;
    LayerShare* m_out = nullptr;
    std::array<PathWalk, pathsAtOnce> m_walks;
};

// A share of one layer's listed paths.
struct ShareTask {
    std::size_t layer = 0;
    std::size_t firstOrder = 0;
    std::span<const ListedPath> paths;
};

// Walks the shares, on a few threads when there are enough paths to pay for starting them:
// each thread keeps its own loads under way.
void walkShares(const std::vector<ShareTask>& tasks, std::span<const uint8_t> layerFills,
                const PixelMapping& map, std::vector<LayerShare>& shares, std::size_t threads) {
    shares.assign(tasks.size(), {});
    std::atomic<std::size_t> nextTask{0};
    const auto work = [&] {
        for (std::size_t t = nextTask++; t < tasks.size(); t = nextTask++) {
            ShareWalker walker(map, layerFills[tasks[t].layer] != 0);
            walker.walk(tasks[t].paths, tasks[t].firstOrder, shares[t]);
        }
    };
    std::vector<std::jthread> helpers;
    for (std::size_t i = 1; i < threads; ++i)
        helpers.emplace_back(work);
    work();
}

// Paths per share; a drawing with fewer listed paths than this is walked on the painting
// thread alone.
constexpr std::size_t pathsPerShare = 2048;
constexpr std::size_t mostPaintThreads = 4;

void drawLayers(QPainter& painter, PixelWriter& pixels, const ViewScene& scene,
                const PixelMapping& map, const QRect& visible) {
    if (!scene.layers || !scene.penList)
        return;
    // A layer without its pen list entry has no colour; the two grow together, so this only
    // guards against a list that was cut short.
    const std::size_t layerCount = std::min(ringSize(scene.layers), scene.penList->size());
    std::vector<std::vector<ListedPath>> paths;
    PathLister(map, visible).list(scene.layers, layerCount, paths);

    std::vector<ShareTask> tasks;
    std::vector<uint8_t> layerFills(layerCount);
    std::size_t listed = 0;
    for (std::size_t layer = 0; layer < layerCount; ++layer) {
        layerFills[layer] = isFillMode(scene.params, (*scene.penList)[layer].pen) ? 1 : 0;
        const std::span<const ListedPath> all(paths[layer]);
        listed += all.size();
        for (std::size_t first = 0; first < all.size(); first += pathsPerShare)
            tasks.push_back(
                {layer, first, all.subspan(first, std::min(pathsPerShare, all.size() - first))});
    }
    const std::size_t threads =
        std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, mostPaintThreads);
    std::vector<LayerShare> shares;
    walkShares(tasks, layerFills, map, shares, listed > pathsPerShare ? threads : 1);

    // The layers one after the other: a layer's pixels, its lines, then its fill.
    std::vector<QLine> lines;
    lines.reserve(lineBatch);
    const auto flushLines = [&] {
        if (!lines.empty())
            painter.drawLines(lines.data(), static_cast<int>(lines.size()));
        lines.clear();
    };
    std::size_t task = 0;
    for (std::size_t layer = 0; layer < layerCount; ++layer) {
        const QColor colour = penColour((*scene.penList)[layer]);
        painter.setPen(onePixelPen(colour));
        pixels.setColour(colour);
        QPainterPath fill;
        fill.setFillRule(Qt::OddEvenFill);
        for (; task < tasks.size() && tasks[task].layer == layer; ++task) {
            const LayerShare& share = shares[task];
            for (const QPoint point : share.pixels)
                pixels.put(point);
            for (const PathLine& line : share.lines) {
                lines.push_back(line.line);
                if (lines.size() == lineBatch)
                    flushLines();
            }
            for (const auto& [order, polygon] : share.polygons)
                fill.addPolygon(polygon);
        }
        flushLines();
        if (!fill.isEmpty())
            painter.fillPath(fill, colour);
    }
    painter.setPen(Qt::NoPen);
}

// A filled handle square as the window system's rectangle draws it: the outline in the current
// (black, one-pixel) pen on the pixels left..right−1, top..bottom−1, the inside in green.
void drawHandle(QPainter& painter, int left, int top, int right, int bottom) {
    painter.fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), handleColour);
    painter.setPen(onePixelPen(Qt::black));
    painter.drawRect(QRect(QPoint(left, top), QPoint(right - 2, bottom - 2)));
}

void drawOutline(QPainter& painter, int left, int top, int right, int bottom) {
    const std::array<QPoint, 5> corners = {QPoint(left, top), QPoint(right, top),
                                           QPoint(right, bottom), QPoint(left, bottom),
                                           QPoint(left, top)};
    painter.drawPolyline(corners.data(), static_cast<int>(corners.size()));
}

void drawRectangleAreas(QPainter& painter, const ViewScene& scene,
                        const ViewInteraction& interaction, double zoom, QPoint scroll,
                        QPoint offset) {
    const auto px = [&](double v, int o, int s) { return saturatingCast<int>(zoom * v + o) - s; };
    if (scene.rectangles) {
        for (const DRect& area : *scene.rectangles) {
            const int l = px(area.left, offset.x(), scroll.x());
            const int t = px(area.top, offset.y(), scroll.y());
            const int r = px(area.right, offset.x(), scroll.x());
            const int b = px(area.bottom, offset.y(), scroll.y());
            const int w = r - l;
            const int h = b - t;
            if (w > 9 && h > 9)
                drawHandle(painter, l, t, l + 10, t + 10);
            if ((w > 19 && h > 9) || (w > 9 && h > 19))
                drawHandle(painter, r - 10, b - 10, r, b);
            if (w > 21 && h > 21) {
                drawHandle(painter, r - 10, t, r, t + 10);
                drawHandle(painter, l, b - 10, l + 10, b);
            }
            if (w > 32 && h > 19) {
                const int mx = (l + r) / 2;
                drawHandle(painter, mx - 5, t, mx + 5, t + 10);
                drawHandle(painter, mx - 5, b - 10, mx + 5, b);
            }
            if (h > 32 && w > 19) {
                const int my = (t + b) / 2;
                drawHandle(painter, r - 10, my - 5, r, my + 5);
                drawHandle(painter, l, my - 5, l + 10, my + 5);
            }
            painter.setPen(onePixelPen(areaOutlineColour, Qt::DotLine));
            drawOutline(painter, l, t, r, b);
        }
    }
    const DRect& restore = interaction.restoreRectangle;
    if (!restore.isEmpty()) {
        painter.setPen(onePixelPen(dragOutlineColour));
        drawOutline(painter, px(restore.left, offset.x(), scroll.x()),
                    px(restore.top, offset.y(), scroll.y()),
                    px(restore.right, offset.x(), scroll.x()),
                    px(restore.bottom, offset.y(), scroll.y()));
    }
}

void drawLineAreas(QPainter& painter, const ViewScene& scene, const ViewInteraction& interaction,
                   const PixelMapping& map, QPoint offset) {
    if (scene.linePoints && scene.linePointCounts) {
        painter.setPen(onePixelPen(areaOutlineColour, Qt::DotLine));
        const std::vector<DPoint>& points = *scene.linePoints;
        const std::vector<int32_t>& counts = *scene.linePointCounts;
        std::size_t at = 0;
        for (std::size_t polygon = 0; polygon < counts.size(); ++polygon) {
            // Counts that claim more points than there are end the walk.
            const int32_t count = counts[polygon];
            if (count <= 0 || static_cast<std::size_t>(count) > points.size() - at)
                break;
            QPolygon outline;
            for (int32_t i = 0; i < count; ++i)
                outline << map(points[at + i].x, points[at + i].y);
            at += static_cast<std::size_t>(count);
            const bool drawing = polygon + 1 == counts.size() &&
                                 interaction.tool == ViewTool::LineArea &&
                                 interaction.polygonInProgress != 0;
            if (drawing) {
                outline << interaction.lastPosition + offset;
                painter.drawPolyline(outline);
            } else {
                outline << outline.front();
                painter.drawPolyline(outline);
            }
        }
    }
    if (!interaction.workingPolygon.empty()) {
        painter.setPen(onePixelPen(dragOutlineColour));
        QPolygon outline;
        for (const DPoint& point : interaction.workingPolygon)
            outline << map(point.x, point.y);
        outline << outline.front();
        painter.drawPolyline(outline);
    }
}

void drawRubberBand(QPainter& painter, const ViewInteraction& interaction, QPoint offset) {
    if (!interaction.buttonDown || interaction.tool == ViewTool::LineArea ||
        interaction.tool == ViewTool::AdjustRectangle || interaction.tool == ViewTool::AdjustLine)
        return;
    painter.setPen(onePixelPen(areaOutlineColour, Qt::DotLine));
    const QPoint p0 = interaction.pressPosition + offset;
    const QPoint p1 = interaction.lastPosition + offset;
    drawOutline(painter, p0.x(), p0.y(), p1.x(), p1.y());
}

QImage paintVectorBase(const ViewGeometry& geometry, const ViewScene& scene, QSize client,
                       QPoint scroll, const QColor& windowColour) {
    if (!scene.layers)
        return {};
    const int margin = vectorMarginPixels;
    QImage image(client, QImage::Format_RGB32);
    image.fill(windowColour);
    QPainter painter(&image);
    // The memory context's window origin is (−20, −20): its point (x, y) is image pixel
    // (x + 20, y + 20).
    painter.translate(margin, margin);
    const QRect visible(-margin, -margin, client.width() + margin, client.height() + margin);
    const PixelMapping map{geometry.zoom, double(scroll.x()), double(scroll.y()), 0.0, 0.0};
    PixelWriter pixels(image, QPoint(margin, margin));
    drawLayers(painter, pixels, scene, map, visible);
    return image;
}

void drawRotationMarks(QPainter& painter, const ViewScene& scene, double z, QPoint scroll,
                       QPoint offset) {
    if (!scene.rotationCentre)
        return;
    const auto mark = [&](int number, double x, double y) {
        const std::size_t index = static_cast<std::size_t>(number - firstRotationMark);
        if (index >= scene.rotationMarks.size() || scene.rotationMarks[index].isNull())
            return;
        const QPoint at = QPoint(saturatingCast<int>(x), saturatingCast<int>(y)) - scroll + offset;
        painter.drawImage(at, scene.rotationMarks[index]);
    };
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    if (scene.rotationRectangle) {
        const DRect& r = *scene.rotationRectangle;
        mark(249, z * r.left, z * r.top);
        mark(250, z * r.right - 14, z * r.top);
        mark(251, z * r.right - 14, z * r.bottom - 14);
        mark(252, z * r.left, z * r.bottom - 14);
    }
    mark(253, z * scene.rotationCentre->x - 7, z * scene.rotationCentre->y - 7);
    painter.restore();
}

// The preview of picked paths, as a pen list colour (red in the low byte): RGB(0, 0, 200).
constexpr uint32_t previewColour = 0xC80000;

void paintVectorOverlay(QImage& image, const ViewGeometry& geometry, const ViewScene& scene,
                        const ViewInteraction& interaction, QPoint scroll) {
    const int margin = vectorMarginPixels;
    QPainter painter(&image);
    painter.translate(margin, margin);
    const QPoint offset(-margin, -margin);
    // The shown rotation overlay stands for the line area: its marks are drawn instead.
    if (!scene.rotationCentre) {
        drawRectangleAreas(painter, scene, interaction, geometry.zoom, scroll, offset);
        const PixelMapping areaMap{geometry.zoom, double(scroll.x()), double(scroll.y()),
                                   double(offset.x()), double(offset.y())};
        drawLineAreas(painter, scene, interaction, areaMap, offset);
    }
    if (interaction.tool != ViewTool::Arrow)
        drawRubberBand(painter, interaction, offset);
    if (scene.preview) {
        const std::vector<PenListEntry> darkBlue{{previewColour, 0, 0, {}}};
        ViewScene preview;
        preview.layers = scene.preview;
        preview.penList = &darkBlue;
        const QRect visible(-margin, -margin, image.width() + margin, image.height() + margin);
        const PixelMapping map{geometry.zoom, double(scroll.x()), double(scroll.y()), 0.0, 0.0};
        PixelWriter pixels(image, QPoint(margin, margin));
        drawLayers(painter, pixels, preview, map, visible);
    }
    drawRotationMarks(painter, scene, geometry.zoom, scroll, offset);
}

// The alignment of a bitmap paint to whole picture pixels: the off-screen image is larger
// than the client by (remX, remY) and its part from there is what the window shows.
struct BitmapAlignment {
    int remX = 0;
    int remY = 0;
    int remR = 0;
    int remB = 0;
};

BitmapAlignment bitmapAlignment(double z, QSize client, QPoint scroll) {
    BitmapAlignment a;
    if (z >= 1.0) {
        const int n = saturatingCast<int>(z);
        a.remX = scroll.x() % n;
        a.remY = scroll.y() % n;
        a.remR = (scroll.x() + client.width()) % n;
        a.remB = (scroll.y() + client.height()) % n;
    }
    return a;
}

QImage paintBitmapBase(const ViewGeometry& geometry, const ViewScene& scene, QSize client,
                       QPoint scroll) {
    const double z = geometry.zoom;
    const int w = client.width();
    const int h = client.height();
    const int sx = scroll.x();
    const int sy = scroll.y();
    const auto [remX, remY, remR, remB] = bitmapAlignment(z, client, scroll);
    const int alignedLeft = sx - remX;
    const int alignedTop = sy - remY;
    const PictureBounds& bounds = geometry.pictureBounds;
    const int rightEdge =
        bounds.right <= sx + w ? bounds.right : saturatingCast<int>(sx + w + z - remR);
    const int bottomEdge =
        bounds.bottom <= sy + h ? bounds.bottom : saturatingCast<int>(sy + h + z - remB);

    QImage image(w + remX, h + remY, QImage::Format_RGB32);
    image.fill(pictureBackground);
    QPainter painter(&image);
    if (scene.picture && scene.palette) {
        const int pictureHeight = scene.picture->height;
        const int left = saturatingCast<int>(alignedLeft / z);
        const int top = saturatingCast<int>(alignedTop / z);
        const int right = saturatingCast<int>(rightEdge / z);
        const int bottom = saturatingCast<int>(bottomEdge / z);
        drawPicture(painter, *scene.picture,
                    {left, pictureHeight - bottom, right, pictureHeight - top},
                    {0, 0, rightEdge - alignedLeft, bottomEdge - alignedTop}, scene.pixels,
                    *scene.palette, RasterOperation::SourceCopy);
    }
    const PixelMapping map{z, double(sx), double(sy), double(remX), double(remY)};
    PixelWriter pixelWriter(image, QPoint(0, 0));
    drawLayers(painter, pixelWriter, scene, map, image.rect());
    painter.end();
    if (remX == 0 && remY == 0)
        return image;
    return image.copy(remX, remY, w, h);
}

// The areas are painted straight into the client-sized image, shifted back by the alignment:
// with whole-pixel translations every pixel lands where the larger image would have had it.
void paintBitmapOverlay(QImage& image, const ViewGeometry& geometry, const ViewScene& scene,
                        const ViewInteraction& interaction, QPoint scroll) {
    const double z = geometry.zoom;
    const BitmapAlignment a = bitmapAlignment(z, image.size(), scroll);
    QPainter painter(&image);
    painter.translate(-a.remX, -a.remY);
    const QPoint offset(a.remX, a.remY);
    const PixelMapping map{z, double(scroll.x()), double(scroll.y()), double(a.remX),
                           double(a.remY)};
    drawRectangleAreas(painter, scene, interaction, z, scroll, offset);
    drawLineAreas(painter, scene, interaction, map, offset);
    drawRubberBand(painter, interaction, offset);
}

} // namespace

QColor penColour(const PenListEntry& entry) {
    return QColor(int(entry.colour & 0xFF), int((entry.colour >> 8) & 0xFF),
                  int((entry.colour >> 16) & 0xFF));
}

QImage paintViewBase(const ViewGeometry& geometry, const ViewScene& scene, QSize client,
                     QPoint scroll, const QColor& windowColour) {
    if (client.isEmpty())
        return {};
    switch (geometry.kind) {
    case DocumentKind::Vector:
        return paintVectorBase(geometry, scene, client, scroll, windowColour);
    case DocumentKind::Bitmap:
        return paintBitmapBase(geometry, scene, client, scroll);
    case DocumentKind::Empty:
        break;
    }
    return {};
}

void paintViewOverlay(QImage& base, const ViewGeometry& geometry, const ViewScene& scene,
                      const ViewInteraction& interaction, QPoint scroll) {
    if (base.isNull())
        return;
    if (geometry.kind == DocumentKind::Vector)
        paintVectorOverlay(base, geometry, scene, interaction, scroll);
    else if (geometry.kind == DocumentKind::Bitmap)
        paintBitmapOverlay(base, geometry, scene, interaction, scroll);
}

QImage paintView(const ViewGeometry& geometry, const ViewScene& scene,
                 const ViewInteraction& interaction, QSize client, QPoint scroll,
                 const QColor& windowColour) {
    QImage image = paintViewBase(geometry, scene, client, scroll, windowColour);
    paintViewOverlay(image, geometry, scene, interaction, scroll);
    return image;
}

} // namespace brenvox
