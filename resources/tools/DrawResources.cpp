// Draws the toolbar buttons, cursors and bitmaps of resources/ as PNG files. Run once after
// changing a drawing: `draw_resources OUTPUT_FOLDER`; the images are committed, the program never
// runs this.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

using Drawing = std::function<void(QPainter&)>;

// Paints small images with vector drawing code and writes them as PNG files below one output
// folder. main stores that folder in output, which must happen before drawAll, since the save
// functions build their paths from it. drawAll hands each drawing as a callback to save, or to
// saveMark for the rotation marks; these supply the image and painter, so a drawing only paints.
// The shape helpers set pen and brush themselves and, except for magnifier, leave them changed, so
// a drawing must set its own again after calling one.
QString output;

// The name is relative to output and may contain folders. Drawings use pixel coordinates of the
// given size; smooth is switched off for those that need hard pixels.
bool save(const QString& name, QSize size, const Drawing& draw, bool smooth = true) {
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so it must be cleared before anything is painted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, smooth);
    draw(painter);
    painter.end();
    const QString path = output + QLatin1Char('/') + name;
    // The result isn't checked: a folder that can't be created shows up as a failed image.save
    // just below.
    QDir().mkpath(QFileInfo(path).path());
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// A bitmap combined with what lies under it by AND: black ink on opaque white, hard-edged, so
// that its white leaves the drawing as it is.
bool saveMark(const QString& name, const Drawing& draw) {
    QImage image(QSize(14, 14), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Marks such as cornerMark set neither pen nor brush and rely on these two.
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    draw(painter);
    painter.end();
    const QString path = output + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).path());
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// A curved arrow hugging the top-left corner of a 14-pixel square, with a head at each end;
// turned by quarter turns for the other corners.
Drawing cornerMark(int quarter) {
    return [quarter](QPainter& p) {
        // Moving the centre to the origin and back makes the rotation turn about (7, 7). With
        // quarter 1 the arrow end (12, 1) lands on (13, 12) and the end (1, 12) on (2, 1), which
        // is the top-right corner.
        p.translate(7, 7);
        p.rotate(90.0 * quarter);
        p.translate(-7, -7);
        // Angles are in sixteenths of a degree, counter-clockwise from three o'clock. The circle
        // has its centre at (12, 12) and radius 11; the piece from 95 to 175 degrees ends close to
        // (12, 1) and (1, 12), where the heads below are attached.
        p.drawArc(QRect(1, 1, 22, 22), 95 * 16, 80 * 16);
        p.drawLine(12, 1, 9, 0);
        p.drawLine(12, 1, 10, 4);
        p.drawLine(1, 12, 0, 9);
        p.drawLine(1, 12, 4, 10);
    };
}

// The round cap matters beyond looks: it makes drawPoint leave a round dot as wide as the pen. The
// width follows the painter's scale, so enlarged drawings get thicker lines.
QPen pen(const QColor& colour, double width = 1.0) {
    QPen p(colour, width);
    p.setJoinStyle(Qt::RoundJoin);
    p.setCapStyle(Qt::RoundCap);
    return p;
}

const QColor ink(40, 40, 40);
const QColor paper(255, 255, 255);
const QColor blue(30, 90, 200);
const QColor yellow(240, 200, 60);
const QColor red(220, 40, 30);
const QColor green(40, 170, 60);

void page(QPainter& p, QRectF r) {
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 3, r.top());
    path.lineTo(r.right(), r.top() + 3);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(pen(ink));
    p.setBrush(paper);
    p.drawPath(path);
}

// Draws in its own coordinates, between save and restore so that scale and pens don't reach the
// caller. At scale 1.05 the handle ends at 18.4 and its round cap reaches 19.95, just inside the
// 21-pixel tool image; a larger scale would soon cut it off.
void magnifier(QPainter& p, double scale, bool plus) {
    p.save();
    p.scale(scale, scale);
    p.setPen(pen(ink, 1.6));
    p.setBrush(QColor(220, 235, 255));
    p.drawEllipse(QPointF(8, 8), 5.5, 5.5);
    p.setPen(pen(ink, 3.0));
    p.drawLine(QPointF(12, 12), QPointF(17.5, 17.5));
    p.setPen(pen(ink, 1.6));
    p.drawLine(QPointF(5.5, 8), QPointF(10.5, 8));
    if (plus)
        p.drawLine(QPointF(8, 5.5), QPointF(8, 10.5));
    p.restore();
}

// The brush is cleared so that the inside stays transparent whatever was drawn before.
void dottedRectangle(QPainter& p, QRectF r) {
    QPen dots(blue, 1.0, Qt::DotLine);
    p.setPen(dots);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
}

// A 4-pixel square centred on the point. Draw it after the outline it belongs to, as its fill has
// to cover the line.
void handle(QPainter& p, QPointF centre) {
    p.setPen(pen(ink));
    p.setBrush(green);
    p.drawRect(QRectF(centre.x() - 2, centre.y() - 2, 4, 4));
}

// The outline shared by two tool buttons. It is stored open, without repeating its first corner;
// the button that needs it closed adds that corner to a copy.
const QPolygonF linePolygon{{QPointF(4, 15), QPointF(8, 4), QPointF(17, 6), QPointF(15, 16)}};

// Cursors: black strokes with a white rim so that they show on any drawing.
void cursorStroke(QPainter& p, const QPainterPath& path, double width = 1.5) {
    p.setBrush(Qt::NoBrush);
    // White has to go first, or it would cover the black. At the default width of 1.5 it is 4
    // pixels wide and shows 1.25 pixels on each side.
    p.setPen(pen(Qt::white, width + 2.5));
    p.drawPath(path);
    p.setPen(pen(Qt::black, width));
    p.drawPath(path);
}

// A line from a to b with an open head at both ends. The points must differ, since a line without
// length gives the heads no direction.
QPainterPath doubleArrow(QPointF a, QPointF b) {
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    const QLineF line(a, b);
    for (const auto& [tip, towards] : {std::pair{a, b}, std::pair{b, a}}) {
        // The line starts at the tip, and setLength and setAngle keep that start, so the barbs are
        // 5 pixels long and 35 degrees off the shaft. For the tip (16, 4) of an arrow to (16, 28)
        // they end near (13.1, 8.1) and (18.9, 8.1).
        QLineF back(tip, towards);
        back.setLength(5);
        QLineF left = back;
        left.setAngle(back.angle() + 35);
        QLineF right = back;
        right.setAngle(back.angle() - 35);
        path.moveTo(left.p2());
        path.lineTo(tip);
        path.lineTo(right.p2());
    }
    return path;
}

// Four separate strokes that stop 2 pixels short of the centre, so that the black leaves the exact
// point open. The arm must be longer than 2.
QPainterPath crosshair(QPointF c, double arm) {
    QPainterPath path;
    path.moveTo(c.x() - arm, c.y());
    path.lineTo(c.x() - 2, c.y());
    path.moveTo(c.x() + 2, c.y());
    path.lineTo(c.x() + arm, c.y());
    path.moveTo(c.x(), c.y() - arm);
    path.lineTo(c.x(), c.y() - 2);
    path.moveTo(c.x(), c.y() + 2);
    path.lineTo(c.x(), c.y() + arm);
    return path;
}

// The tip is at (1, 1) and the shape reaches down to y = 17. To place it elsewhere, translate the
// painter first, as the 21-pixel tool button does by (5, 2).
void arrowPointer(QPainter& p) {
    QPainterPath arrow;
    arrow.moveTo(1, 1);
    arrow.lineTo(1, 15);
    arrow.lineTo(4.5, 11.5);
    arrow.lineTo(7, 17);
    arrow.lineTo(9, 16);
    arrow.lineTo(6.5, 10.5);
    arrow.lineTo(11, 10.5);
    arrow.closeSubpath();
    p.setPen(pen(Qt::white, 1.0));
    p.setBrush(Qt::black);
    p.drawPath(arrow);
}

int drawAll() {
    const QSize small(16, 15);
    const QSize tool(21, 21);
    // The results are collected with &=, which always evaluates its right side, so one failed file
    // doesn't stop the others from being written.
    bool ok = true;
    const QString main = QStringLiteral("toolbars/128/");
    ok &= save(main + "57600.png", small, [](QPainter& p) { page(p, QRectF(3.5, 1.5, 9, 12)); });
    ok &= save(main + "57601.png", small, [](QPainter& p) {
        p.setPen(pen(ink));
        p.setBrush(yellow.darker(115));
        p.drawRect(QRectF(1.5, 3.5, 11, 9));
        // The slanted front goes over the darker back and shares its bottom edge at 12.5, leaving
        // only the back's upper part visible.
        QPolygonF front{
            {QPointF(1.5, 12.5), QPointF(4, 6.5), QPointF(14.5, 6.5), QPointF(12.5, 12.5)}};
        p.setBrush(yellow);
        p.drawPolygon(front);
    });
    ok &= save(main + "57603.png", small, [](QPainter& p) {
        p.setPen(pen(ink));
        p.setBrush(blue);
        p.drawRect(QRectF(1.5, 1.5, 12, 12));
        p.setBrush(paper);
        p.drawRect(QRectF(4, 1.5, 7, 5));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(4, 9, 7, 4.5));
    });
    ok &= save(main + "57635.png", small, [](QPainter& p) {
        p.setPen(pen(ink, 1.3));
        p.drawLine(QPointF(4, 1.5), QPointF(10, 10));
        p.drawLine(QPointF(11, 1.5), QPointF(5, 10));
        p.setBrush(Qt::NoBrush);
        p.setPen(pen(red, 1.5));
        p.drawEllipse(QPointF(4, 11.5), 2.3, 2.3);
        p.drawEllipse(QPointF(11, 11.5), 2.3, 2.3);
    });
    ok &= save(main + "57634.png", small, [](QPainter& p) {
        page(p, QRectF(1.5, 1.5, 8, 9));
        // The second sheet overlaps the first from (6.5, 4.5) on and must come later to lie on
        // top.
        page(p, QRectF(6.5, 4.5, 8, 9));
    });
    ok &= save(main + "57637.png", small, [](QPainter& p) {
        p.setPen(pen(ink));
        p.setBrush(QColor(190, 140, 80));
        p.drawRect(QRectF(1.5, 2.5, 10, 11));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(4, 1.5, 5, 2.5));
        page(p, QRectF(6.5, 5.5, 8, 8));
    });
    ok &= save(main + "32776.png", small, [](QPainter& p) {
        p.setPen(pen(ink));
        p.setBrush(QColor(220, 235, 255));
        p.drawRect(QRectF(4.5, 4, 7, 6.5));
        p.setPen(pen(blue, 1.3));
        for (const auto& [a, b] : {std::pair{QPointF(3, 2.5), QPointF(1, 0.5)},
                                   std::pair{QPointF(13, 2.5), QPointF(15, 0.5)},
                                   std::pair{QPointF(3, 12), QPointF(1, 14)},
                                   std::pair{QPointF(13, 12), QPointF(15, 14)}}) {
            p.drawLine(a, b);
        }
    });
    ok &= save(main + "32796.png", small, [](QPainter& p) {
        p.setPen(pen(ink, 1.2));
        for (int i = 0; i < 3; ++i)
            p.drawLine(QPointF(1.5, 3 + 4.5 * i), QPointF(14.5, 3 + 4.5 * i));
        p.setBrush(blue);
        // The x value also selects the row: 5.0 is row 0, 11.0 row 1, anything else row 2. The
        // tops 1.2, 5.7 and 10.2 with height 3.6 centre the boxes on the lines at 3, 7.5 and 12.
        // Changing 5.0 or 11.0 in the list means changing the comparison as well.
        for (const double x : {5.0, 11.0, 7.5})
            p.drawRect(QRectF(x - 1.5, 1.2 + 4.5 * (x == 5.0 ? 0 : x == 11.0 ? 1 : 2), 3, 3.6));
    });
    ok &= save(main + "32797.png", small, [](QPainter& p) {
        p.setPen(pen(ink));
        p.setBrush(red);
        p.drawRect(QRectF(1.5, 1.5, 6, 5.5));
        p.setBrush(green);
        p.drawRect(QRectF(8.5, 1.5, 6, 5.5));
        p.setBrush(blue);
        p.drawRect(QRectF(5, 8, 6, 5.5));
    });
    // The open-topped tray shared by the next two buttons. A polyline leaves out the top edge that
    // a polygon would close.
    const auto tray = [](QPainter& p) {
        p.setPen(pen(ink, 1.3));
        p.setBrush(Qt::NoBrush);
        QPolygonF box{{QPointF(1.5, 9), QPointF(1.5, 13.5), QPointF(14.5, 13.5), QPointF(14.5, 9)}};
        p.drawPolyline(box);
    };
    ok &= save(main + "32835.png", small, [&](QPainter& p) {
        tray(p);
        p.setPen(pen(green.darker(120), 2.0));
        p.drawLine(QPointF(8, 1), QPointF(8, 9));
        p.drawLine(QPointF(4.5, 6), QPointF(8, 9.5));
        p.drawLine(QPointF(11.5, 6), QPointF(8, 9.5));
    });
    ok &= save(main + "32837.png", small, [&](QPainter& p) {
        tray(p);
        p.setPen(pen(ink, 1.2));
        p.drawLine(QPointF(2, 3), QPointF(14, 3));
        p.drawLine(QPointF(2, 7), QPointF(14, 7));
        p.setBrush(blue);
        p.drawRect(QRectF(3.5, 1.2, 3, 3.6));
        p.drawRect(QRectF(9.5, 5.2, 3, 3.6));
    });
    ok &= save(main + "32832.png", small, [](QPainter& p) {
        p.setPen(pen(ink, 1.2));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(1.5, 2.5, 13, 2.5));
        p.setBrush(blue);
        p.drawRect(QRectF(6, 5, 4, 4));
        p.setPen(pen(red, 1.3));
        p.drawLine(QPointF(8, 9), QPointF(8, 12.5));
        p.setPen(pen(ink, 1.2));
        p.drawLine(QPointF(1.5, 13.5), QPointF(14.5, 13.5));
    });
    ok &= save(main + "32799.png", small, [](QPainter& p) {
        p.setPen(pen(ink));
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(5, 0.5, 6, 4.5));
        p.setPen(pen(red, 1.6));
        p.drawLine(QPointF(8, 5), QPointF(8, 11));
        p.setPen(pen(QColor(255, 140, 0), 1.2));
        p.drawLine(QPointF(4, 13.5), QPointF(12, 10.5));
        p.drawLine(QPointF(4, 10.5), QPointF(12, 13.5));
        p.drawLine(QPointF(2.5, 12), QPointF(13.5, 12));
    });
    ok &= save(main + "32839.png", small, [](QPainter& p) {
        page(p, QRectF(4, 0.5, 8, 5));
        p.setPen(pen(ink));
        p.setBrush(QColor(190, 190, 190));
        p.drawRect(QRectF(1.5, 5.5, 13, 6));
        // Drawn after the grey body so that it lies over the body's lower edge at 11.5, whereas
        // the upper sheet merely touches the body's top at 5.5.
        page(p, QRectF(4, 9.5, 8, 5));
        p.setPen(pen(green, 1.5));
        p.drawPoint(QPointF(12.5, 7.5));
    });
    ok &= save(main + "57664.png", small, [](QPainter& p) {
        p.setPen(pen(blue.darker(130)));
        p.setBrush(blue);
        p.drawEllipse(QPointF(8, 7.5), 6.5, 6.5);
        p.setPen(pen(Qt::white, 2.0));
        p.drawLine(QPointF(8, 6.5), QPointF(8, 11));
        p.drawPoint(QPointF(8, 3.8));
    });

    const QString tools = QStringLiteral("toolbars/162/");
    ok &= save(tools + "32775.png", tool, [](QPainter& p) {
        p.translate(5, 2);
        arrowPointer(p);
    });
    ok &= save(tools + "32777.png", tool, [](QPainter& p) { magnifier(p, 1.05, true); });
    ok &= save(tools + "32778.png", tool, [](QPainter& p) { magnifier(p, 1.05, false); });
    ok &= save(
        tools + "32780.png", tool,
        [](QPainter& p) {
            QPen dots(blue, 1.3, Qt::DotLine);
            p.setPen(dots);
            p.drawPolyline(linePolygon);
            p.setPen(pen(ink, 1.3));
            // Continues the open outline from its last corner, (15, 16), so it must follow that
            // point if linePolygon changes.
            p.drawLine(QPointF(15, 16), QPointF(19, 19));
        },
        false);
    ok &= save(
        tools + "32779.png", tool,
        [](QPainter& p) { dottedRectangle(p, QRectF(3.5, 5.5, 14, 10)); }, false);
    ok &= save(
        tools + "32795.png", tool,
        [](QPainter& p) {
            QPen dots(blue, 1.3, Qt::DotLine);
            p.setPen(dots);
            // drawPolyline doesn't join the ends, so the first corner is appended. The handles
            // below go through the open original, which keeps the first corner from getting two.
            QPolygonF closed = linePolygon;
            closed << closed.front();
            p.drawPolyline(closed);
            for (const QPointF& corner : linePolygon)
                handle(p, corner);
        },
        false);
    ok &= save(
        tools + "32800.png", tool,
        [](QPainter& p) {
            dottedRectangle(p, QRectF(3.5, 5.5, 14, 10));
            // Handles sit on the four corners and in the middle of the top and bottom edges, x =
            // (3.5 + 17.5) / 2 = 10.5. They repeat the rectangle's numbers and must move with it.
            for (const QPointF corner :
                 {QPointF(3.5, 5.5), QPointF(17.5, 5.5), QPointF(3.5, 15.5), QPointF(17.5, 15.5),
                  QPointF(10.5, 5.5), QPointF(10.5, 15.5)})
                handle(p, corner);
        },
        false);

    const QSize cursor(32, 32);
    const QString cursors = QStringLiteral("cursors/");
    // Returns the drawing rather than painting. The flag is captured by value because the returned
    // function outlives this call's parameter.
    const auto magnifierCursor = [](bool plus) {
        return [plus](QPainter& p) {
            QPainterPath ring;
            ring.addEllipse(QPointF(10, 10), 7, 7);
            // moveTo begins a new stroke, so no line joins ring and handle. (15, 15) lies on the
            // ring: 10 + 7 × 0.707 is about 14.95.
            ring.moveTo(15, 15);
            ring.lineTo(23, 23);
            ring.moveTo(6.5, 10);
            ring.lineTo(13.5, 10);
            if (plus) {
                ring.moveTo(10, 6.5);
                ring.lineTo(10, 13.5);
            }
            cursorStroke(p, ring, 1.8);
        };
    };
    ok &= save(cursors + "219.png", cursor, magnifierCursor(false));
    ok &= save(cursors + "221.png", cursor, magnifierCursor(true));
    // The crosshair around (8, 8) spans 1 to 15 in both axes, and the shape stands to its lower
    // right. This outline stays open between its last and first point, unlike the rectangle of the
    // next cursor.
    ok &= save(cursors + "227.png", cursor, [](QPainter& p) {
        cursorStroke(p, crosshair(QPointF(8, 8), 7));
        QPainterPath shape;
        shape.moveTo(14, 26);
        shape.lineTo(17, 15);
        shape.lineTo(27, 18);
        shape.lineTo(24, 27);
        cursorStroke(p, shape, 1.2);
    });
    ok &= save(cursors + "228.png", cursor, [](QPainter& p) {
        cursorStroke(p, crosshair(QPointF(8, 8), 7));
        QPainterPath shape;
        shape.addRect(QRectF(14, 15, 13, 10));
        cursorStroke(p, shape, 1.2);
    });
    const auto adjustCursor = [](bool polygon) {
        return [polygon](QPainter& p) {
            arrowPointer(p);
            QPainterPath shape;
            if (polygon) {
                shape.moveTo(14, 28);
                shape.lineTo(17, 16);
                shape.lineTo(28, 19);
                shape.lineTo(25, 29);
                shape.closeSubpath();
            } else {
                shape.addRect(QRectF(14, 17, 14, 11));
            }
            cursorStroke(p, shape, 1.2);
            // cursorStroke has cleared the brush, so pen and brush are set again. The square comes
            // last to cover a corner of the outline: (17, 16) of the polygon or (14, 17) of the
            // rectangle.
            p.setPen(pen(Qt::black));
            p.setBrush(green);
            p.drawRect(QRectF(polygon ? 15.5 : 12.5, polygon ? 14.5 : 15.5, 4, 4));
        };
    };
    ok &= save(cursors + "229.png", cursor, adjustCursor(true));
    ok &= save(cursors + "230.png", cursor, adjustCursor(false));
    // The four arrows are centred on (16, 16). The straight ones are 24 pixels long; the diagonals
    // run from 7 to 25 in each axis, about 25.5 pixels, so they look equally long.
    ok &= save(cursors + "181.png", cursor,
               [](QPainter& p) { cursorStroke(p, doubleArrow(QPointF(16, 4), QPointF(16, 28))); });
    ok &= save(cursors + "183.png", cursor,
               [](QPainter& p) { cursorStroke(p, doubleArrow(QPointF(4, 16), QPointF(28, 16))); });
    ok &= save(cursors + "182.png", cursor,
               [](QPainter& p) { cursorStroke(p, doubleArrow(QPointF(7, 7), QPointF(25, 25))); });
    ok &= save(cursors + "226.png", cursor,
               [](QPainter& p) { cursorStroke(p, doubleArrow(QPointF(25, 7), QPointF(7, 25))); });
    ok &= save(cursors + "224.png", cursor, [](QPainter& p) {
        QPainterPath both = doubleArrow(QPointF(16, 4), QPointF(16, 28));
        // Both arrows are joined into one path before stroking. Stroked one after the other, the
        // white rim of the second would cut through the black of the first.
        both.addPath(doubleArrow(QPointF(4, 16), QPointF(28, 16)));
        cursorStroke(p, both);
    });
    ok &= save(cursors + "254.png", cursor, [](QPainter& p) {
        QPainterPath ring;
        ring.addEllipse(QPointF(16, 16), 6, 6);
        ring.addEllipse(QPointF(16, 16), 1, 1);
        // The ring spans y = 10 to 22, so the short arrows, at 2 to 8 and 24 to 30, keep 2 pixels
        // away from it.
        ring.addPath(doubleArrow(QPointF(16, 2), QPointF(16, 8)));
        ring.addPath(doubleArrow(QPointF(16, 24), QPointF(16, 30)));
        cursorStroke(p, ring);
    });
    ok &= save(cursors + "255.png", cursor, [](QPainter& p) {
        QPainterPath arc;
        arc.arcMoveTo(QRectF(6, 6, 20, 20), 200);
        // Angles run counter-clockwise from three o'clock, so the negative sweep goes clockwise:
        // from 200 degrees over the top to -50, which ends at the lower right near (22.4, 23.7).
        arc.arcTo(QRectF(6, 6, 20, 20), 200, -250);
        // Read before the next moveTo changes the current position. The head is placed relative to
        // this point and so follows the arc's end if the angles change.
        const QPointF end = arc.currentPosition();
        arc.moveTo(end + QPointF(-6, -1));
        arc.lineTo(end);
        arc.lineTo(end + QPointF(-1, 6));
        cursorStroke(p, arc, 1.8);
    });
    ok &= save(cursors + "268.png", cursor, [](QPainter& p) {
        cursorStroke(p, crosshair(QPointF(16, 16), 13));
        QPainterPath box;
        // The box starts at the crosshair's centre, so that point is its top-left corner.
        box.addRect(QRectF(16, 16, 10, 8));
        cursorStroke(p, box, 1.0);
    });
    // The marks of the rotation overlay: the four corners' curved arrows and the centre's ring
    // with a dot.
    const QString bitmaps = QStringLiteral("bitmaps/");
    // Quarters 0 to 3 give the files 249 to 252, each turned 90 degrees further clockwise.
    for (int quarter = 0; quarter < 4; ++quarter)
        ok &= saveMark(bitmaps + QString::number(249 + quarter) + QStringLiteral(".png"),
                       cornerMark(quarter));
    ok &= saveMark(bitmaps + QStringLiteral("253.png"), [](QPainter& p) {
        // Without antialiasing the one-pixel outline covers pixels 1 to 12 and the dot pixels 6
        // and 7, so both are centred in the 14-pixel square.
        p.drawEllipse(QRect(1, 1, 11, 11));
        p.fillRect(QRect(6, 6, 2, 2), Qt::black);
    });
    // The program's icon: a laser head over a blue plate, a red beam cutting a curve. Drawn on a
    // 32-pixel grid; the desktop's icon theme gets it in its usual sizes as well.
    const Drawing icon = [](QPainter& p) {
        p.setPen(pen(ink, 1.2));
        p.setBrush(QColor(60, 110, 200));
        p.drawRoundedRect(QRectF(2.5, 18.5, 27, 11), 2, 2);
        p.setBrush(QColor(200, 200, 200));
        p.drawRect(QRectF(11.5, 2.5, 9, 8));
        p.setPen(pen(red, 2.0));
        p.drawLine(QPointF(16, 10.5), QPointF(16, 21));
        p.setPen(pen(QColor(255, 220, 120), 1.6));
        QPainterPath cut;
        cut.moveTo(5, 25);
        // The curve ends at (16, 22), right below the beam, whose round tip reaches that height.
        cut.cubicTo(10, 20, 13, 27, 16, 22);
        // Without this the open curve would be filled with the grey left from the head.
        p.setBrush(Qt::NoBrush);
        p.drawPath(cut);
    };
    ok &= save(QStringLiteral("icons/brenvox.png"), QSize(32, 32), icon);
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString name = QStringLiteral("hicolor/%1x%1/apps/brenvox.png").arg(size);
        ok &= save(name, QSize(size, size), [&icon, size](QPainter& p) {
            // The divisor is a floating-point number on purpose: 24 / 32.0 is 0.75, while
            // whole-number division would give 0 for the sizes 16 and 24 and draw nothing visible.
            p.scale(size / 32.0, size / 32.0);
            icon(p);
        });
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    // argc counts the program name, so exactly one argument is accepted. The exit code is 2 for
    // wrong usage, 1 if an image couldn't be written and 0 otherwise.
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_resources OUTPUT_FOLDER\n");
        return 2;
    }
    output = QString::fromLocal8Bit(argv[1]);
    return drawAll();
}
