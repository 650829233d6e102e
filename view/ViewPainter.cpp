// The view's painting: layers, pictures, areas with handles and the rubber band.
#include "ViewPainter.h"

#include "model/Numeric.h"
#include "model/Ring.h"
#include "params/WorkMode.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

#include <array>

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

void drawLayers(QPainter& painter, PixelWriter& pixels, const ViewScene& scene,
                const PixelMapping& map, const QRect& visible) {
    if (!scene.layers || !scene.penList)
        return;
    std::vector<QLine> lines;
    lines.reserve(lineBatch);
    // The visible part with a pixel to spare on every side for the truncation.
    const double left = visible.left() - 1.0;
    const double top = visible.top() - 1.0;
    const double right = visible.right() + 1.0;
    const double bottom = visible.bottom() + 1.0;
    std::size_t index = 0;
    for (const PenLayer& layer : ringOf(scene.layers)) {
        // A layer without its pen list entry has no colour; the two grow together, so this
        // only guards against a list that was cut short.
        if (index >= scene.penList->size())
            break;
        const PenListEntry& entry = (*scene.penList)[index++];
        const QColor colour = penColour(entry);
        const bool fills = isFillMode(scene.params, entry.pen);
        QPainterPath fill;
        fill.setFillRule(Qt::OddEvenFill);
        painter.setPen(onePixelPen(colour));
        pixels.setColour(colour);
        lines.clear();
        for (const Path& path : ringOf(layer.paths)) {
            if (!path.points)
                continue;
            if (map.mapX(path.boxMax.x) < left || map.mapX(path.boxMin.x) > right ||
                map.mapY(path.boxMax.y) < top || map.mapY(path.boxMin.y) > bottom)
                continue;
            const PathPoint* first = path.points;
            const PathPoint* last = first->prev;
            if (first == last && first->start.x == first->end.x && first->start.y == first->end.y) {
                pixels.put(map(first->start.x, first->start.y));
                continue;
            }
            const bool candidate = fills && first != last && first->start.x == last->end.x &&
                                   first->start.y == last->end.y;
            QPolygon polygon;
            // A stretch starts where the one before it ended: its start pixel is the end pixel
            // already mapped, unless a path breaks that rule.
            PointRecord mappedEnd = first->start;
            QPoint lastTo = map(first->start.x, first->start.y);
            for (const PathPoint& point : ringOf(first)) {
                const QPoint from = point.start.x == mappedEnd.x && point.start.y == mappedEnd.y
                                        ? lastTo
                                        : map(point.start.x, point.start.y);
                const QPoint to = map(point.end.x, point.end.y);
                mappedEnd = point.end;
                lastTo = to;
                const int dx = to.x() - from.x();
                const int dy = to.y() - from.y();
                if (dx >= -1 && dx <= 1 && dy >= -1 && dy <= 1) {
                    if (dx != 0 || dy != 0)
                        pixels.put(from);
                } else {
                    lines.emplace_back(from, to);
                }
                if (candidate)
                    polygon << from;
                if (lines.size() == lineBatch) {
                    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
                    lines.clear();
                }
            }
            if (candidate)
                fill.addPolygon(polygon);
        }
        if (!lines.empty())
            painter.drawLines(lines.data(), static_cast<int>(lines.size()));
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
