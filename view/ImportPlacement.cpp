// Placing a plot file's drawing into an open document.
#include "ImportPlacement.h"

#include "PenEditing.h"

#include "model/CleanUp.h"
#include "model/RingOps.h"
#include "texts/TextTable.h"

#include <algorithm>
#include <cmath>

namespace brenvox {

namespace {

// The map of one axis from [from, fromEnd] onto [to, toEnd]; a source without extent goes to
// `to` unscaled.
struct AxisMap {
    double from, to, factor;
    // For example, mapping 100..300 onto 0..50 gives the factor 0.25, so 200 goes to 25. An extent
    // of zero, or one that is not finite, gives the factor 0 and avoids the division.
    AxisMap(double f, double fEnd, double t, double tEnd)
        : from(f)
        , to(t)
        , factor(fEnd - f != 0.0 && std::isfinite(fEnd - f) ? (tEnd - t) / (fEnd - f) : 0.0) {}
    double operator()(double v) const { return to + (v - from) * factor; }
};

void mapPoint(PointRecord& p, const AxisMap& x, const AxisMap& y) {
    p.x = x(p.x);
    p.y = y(p.y);
}

} // namespace

// The bounds are read once, before any point moves, since both maps are built from them. Path
// boxes go through the same maps as the points, so they need no recalculation; this relies on left
// <= right and top <= bottom, as a reversed target would swap a box's minimum and maximum.
void fitIntoRect(PenLayer* head, double left, double top, double right, double bottom) {
    const Bounds bounds = drawingBounds(head);
    const AxisMap x(bounds.minX, bounds.maxX, left, right);
    const AxisMap y(bounds.minY, bounds.maxY, top, bottom);
    for (PenLayer& layer : ringOf(head))
        for (Path& path : ringOf(layer.paths)) {
            mapPoint(path.boxMin, x, y);
            mapPoint(path.boxMax, x, y);
            for (PathPoint& stretch : ringOf(path.points)) {
                mapPoint(stretch.start, x, y);
                mapPoint(stretch.end, x, y);
            }
        }
}

std::optional<PlacedImport> placeImport(LayerRing read, const ImportTarget& target, int pen) {
    if (!read)
        return std::nullopt;
    // A scale that is zero, negative or not finite is ignored, and the drawing keeps its plot
    // units.
    if (target.scale != 1.0 && target.scale > 0.0 && std::isfinite(target.scale))
        scaleDrawing(read.head(), target.scale);
    // Scaling comes first, so that the corner is set on the final size; the bounds are read after
    // both steps because the area is derived from them.
    normaliseDrawing(read.head(), target.a, target.b);
    const Bounds bounds = drawingBounds(read.head());

    // One layer: every path of the others joins the first.
    PenLayer* first = read.head();
    while (first->next != first) {
        PenLayer* other = first->next;
        ringUnlink(read.headRef(), other);
        // The paths are taken out of the unlinked layer before it is freed, so they now belong to
        // the first layer alone.
        ringSplice(first->paths, std::exchange(other->paths, nullptr));
        freeRing(other);
    }
    first->pen = static_cast<uint16_t>(pen);

    PlacedImport placed;
    placed.maxX = bounds.maxX;
    placed.maxY = bounds.maxY;
    if (target.kind == DocumentKind::Vector) {
        const double m = 20.0 / target.zoom;
        // The area is shifted by the margin, not enlarged: at zoom 2 the margin is 10, and a
        // drawing from (100, 50) to (300, 150) gets the area (110, 60) to (310, 160).
        placed.area = {target.a + m, target.b + m, bounds.maxX + m, bounds.maxY + m};
    } else {
        const double width = bounds.maxX - bounds.minX;
        const double height = bounds.maxY - bounds.minY;
        // A click on the picture's last column or row leaves no room: count one pixel.
        const double roomX = std::max(target.pictureWidth - target.a, 1.0);
        const double roomY = std::max(target.pictureHeight - target.b, 1.0);
        // Ratios above 1 mean the drawing overflows the room right of or below the click. In a
        // 1000 by 800 picture clicked at (600, 200), an 800 by 300 drawing has rx = 2 and ry =
        // 0.5: right becomes 1000 and bottom 200 + 300 * 400 / 800 = 350, which keeps the
        // proportions.
        const double rx = width / roomX;
        const double ry = height / roomY;
        DRect fit{bounds.minX, bounds.minY, bounds.maxX, bounds.maxY};
        if (rx > ry && rx > 1.0 && width > 0.0) {
            fit.right = target.pictureWidth;
            fit.bottom = bounds.minY + height * (target.pictureWidth - bounds.minX) / width;
        } else if (ry > rx && ry > 1.0 && height > 0.0) {
            fit.bottom = target.pictureHeight;
            fit.right = bounds.minX + width * (target.pictureHeight - bounds.minY) / height;
        }
        fitIntoRect(read.head(), fit.left, fit.top, fit.right, fit.bottom);
        placed.area = fit;
        placed.maxX = fit.right;
        placed.maxY = fit.bottom;
    }
    placed.layer = std::move(read);
    return placed;
}

std::optional<int> importPen(std::span<const PenListEntry> penList, DocumentKind kind) {
    return nextFreePen(penList, kind == DocumentKind::Vector ? 357 : 257);
}

PenListEntry importEntry(std::span<const PenListEntry> penList, int pen) {
    const QByteArray& name = textTable().text(5, 8); // "未命名"
    // The order number counts from 1, so a list of three entries gives 4. The name is copied by
    // its length into a string the entry owns.
    return {0xff0000u, pen, static_cast<int>(penList.size()) + 1,
            std::string(name.constData(), static_cast<std::size_t>(name.size()))};
}

void stretchImported(PenLayer* head, const DRect& area, DocumentKind kind, double zoom) {
    PenLayer* last = ringLast(head);
    if (!last)
        return;
    // Takes off the shift placeImport added: at the same zoom of 2, the area (110, 60) to (310,
    // 160) gives back (100, 50) to (300, 150).
    const double m = kind == DocumentKind::Vector ? 20.0 / zoom : 0.0;
    // The last layer alone, as a ring of one, for the moment.
    PenLayer* const prev = last->prev;
    PenLayer* const next = last->next;
    // fitIntoRect measures and moves every layer of the ring it is given, so without this the
    // other layers would be stretched too. The neighbours still point at this layer meanwhile, so
    // the whole ring must not be walked until both links are restored.
    last->prev = last->next = last;
    fitIntoRect(last, area.left - m, area.top - m, area.right - m, area.bottom - m);
    last->prev = prev;
    last->next = next;
}

} // namespace brenvox
