// Rotation of the paths inside a vector document's line area.
#include "Rotation.h"

#include "model/CleanUp.h"
#include "model/Geometry.h"
#include "model/Numeric.h"
#include "model/RingOps.h"

#include <algorithm>

namespace brenvox {

namespace {

// The cast also holds values outside the range of int at its limits, so a huge zoomed coordinate
// cannot overflow here.
int trunc(double v) {
    return saturatingCast<int>(v);
}

// Reads the first point unchecked, so the span must not be empty; both callers test for that
// first.
DRect boxOf(std::span<const DPoint> points, bool truncate) {
    DRect box{points.front().x, points.front().y, points.front().x, points.front().y};
    for (const DPoint& p : points) {
        const double x = truncate ? trunc(p.x) : p.x;
        const double y = truncate ? trunc(p.y) : p.y;
        box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
               std::max(box.bottom, y)};
    }
    // The box starts from the first point as it stands, so its fraction can survive the loop: a
    // first x of 3.7 with no larger x leaves right at 3.7 until this step makes it 3.
    if (truncate)
        box = {double(trunc(box.left)), double(trunc(box.top)), double(trunc(box.right)),
               double(trunc(box.bottom))};
    return box;
}

// Tests for four zeros, not for a missing area: a box of 5, 5, 5, 5 counts as set.
bool isEmpty(const DRect& r) {
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

// Turns one layer alone, as a ring of one for the moment.
void turnLayer(PenLayer& layer, IntPoint pivot, IntPoint from, IntPoint to) {
    // The neighbours keep pointing at this layer throughout; only its own two links are bent, so
    // putting them back restores the ring. Without the restore the other layers would be cut off
    // when walking on from here.
    PenLayer* const prev = layer.prev;
    PenLayer* const next = layer.next;
    layer.prev = layer.next = &layer;
    turnAboutPivot(pivot, &layer, from, to, {});
    layer.prev = prev;
    layer.next = next;
}

// Shifts a view point by 20 zoomed pixels before truncating: at zoom 2 an x of 100 becomes 100 -
// 10 = 90. Pivot, start and end of a turn must all pass through here when layers are turned, or
// the angle would be taken about another point.
IntPoint drawingPoint(double x, double y, double zoom) {
    return {trunc(x - 20.0 / zoom), trunc(y - 20.0 / zoom)};
}

// Paths, undo records, line area, backup and overlay share one coordinate space, so they have to
// move by the same amount together. Leaving one out would part the marks or the undo data from the
// drawing.
void moveEverything(RotationOverlay& overlay, RotationScene& scene, double dx, double dy) {
    for (PenLayer& layer : ringOf(scene.drawing.layers.head()))
        moveLayer(layer, dx, dy);
    scene.editor.moveUndoRecords(dx, dy);
    for (DPoint& p : scene.linePoints)
        p = {p.x + dx, p.y + dy};
    scene.polygonBackup = scene.linePoints;
    DRect& r = overlay.rectangle;
    r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
    overlay.centre = {overlay.centre.x + dx, overlay.centre.y + dy};
}

} // namespace

// The right and bottom edges are excluded: with the centre at 50 and zoom 2 the mark spans 93 to
// 106.
bool inCentreMark(const RotationOverlay& overlay, double zoom, QPoint p) {
    const double cx = zoom * overlay.centre.x;
    const double cy = zoom * overlay.centre.y;
    return inEdges(trunc(cx - 7), trunc(cy - 7), trunc(cx + 7), trunc(cy + 7), p);
}

bool inCornerMark(const RotationOverlay& overlay, double z, QPoint p) {
    const DRect& r = overlay.rectangle;
    const int L = trunc(z * r.left), T = trunc(z * r.top), R = trunc(z * r.right),
              B = trunc(z * r.bottom);
    // There is no size condition. In an overlay narrower than 28 zoomed pixels the boxes overlap,
    // which makes no difference because a hit on any corner sets the same flag.
    const int L2 = trunc(z * r.left + 14), T2 = trunc(z * r.top + 14), R2 = trunc(z * r.right - 14),
              B2 = trunc(z * r.bottom - 14);
    return inEdges(L, T, L2, T2, p) || inEdges(R2, T, R, T2, p) || inEdges(R2, B2, R, B, p) ||
           inEdges(L, B2, L2, B, p);
}

void areaToLineArea(std::vector<DRect>& rectangles, std::vector<DPoint>& linePoints,
                    std::vector<int32_t>& linePointCounts, std::vector<DPoint>& polygonBackup) {
    // The backup is what the arrow turns: the line area, or the rectangle made one below.
    // Points an earlier press left in it belong to no area any more.
    polygonBackup = linePoints;
    if (rectangles.empty())
        return;
    // Copied before the list is cleared, since a reference into it would dangle. Only the first
    // rectangle is converted; any others go with the clear.
    const DRect r = rectangles.front();
    rectangles.clear();
    // The count and its four points are added together, because the line areas are found by
    // walking the counts through the shared point list.
    linePointCounts.push_back(4);
    for (const DPoint& p : {DPoint{r.left, r.top}, DPoint{r.right, r.top},
                            DPoint{r.right, r.bottom}, DPoint{r.left, r.bottom}}) {
        polygonBackup.push_back(p);
        linePoints.push_back(p);
    }
}

void rotationPress(RotationOverlay& overlay, PenEditor& editor, const PenLayer* layers,
                   std::span<const DPoint> linePoints, std::span<const DPoint> polygonBackup,
                   double zoom, QPoint p) {
    overlay.centreGrabbed = false;
    overlay.cornerGrabbed = false;
    // The centre is tested before the corners and ends the press, so it wins where the marks
    // overlap, and the two grabs are never set together.
    if (inCentreMark(overlay, zoom, p)) {
        overlay.centreGrabbed = true;
        return;
    }
    if (overlay.shown && inCornerMark(overlay, zoom, p)) {
        overlay.cornerGrabbed = true;
    } else if (!linePoints.empty()) {
        // A hidden overlay appears on a click inside the line area. All points are joined into one
        // polygon here, whatever the separate areas' counts are.
        if (!overlay.shown) {
            QPolygon polygon;
            for (const DPoint& point : linePoints)
                polygon << QPoint(trunc(zoom * point.x), trunc(zoom * point.y));
            if (polygon.containsPoint(p, Qt::WindingFill)) {
                // Box and centre are worked out only while the rectangle is still all zeros.
                // Showing the overlay again later keeps a centre that was dragged elsewhere.
                if (isEmpty(overlay.rectangle)) {
                    overlay.rectangle = boxOf(linePoints, true);
                    overlay.centre = {(overlay.rectangle.left + overlay.rectangle.right) * 0.5,
                                      (overlay.rectangle.top + overlay.rectangle.bottom) * 0.5};
                }
                overlay.shown = true;
            }
        } else {
            // A click inside the shown rectangle that hit no mark hides the overlay; one outside
            // it changes nothing.
            const ZoomedEdges e = zoomedEdges(overlay.rectangle, zoom);
            if (inEdges(e.left, e.top, e.right, e.bottom, p))
                overlay.shown = false;
        }
    }
    // An empty backup is how the caller says that no preview may be picked; the corner stays
    // grabbed all the same.
    if (overlay.cornerGrabbed && !polygonBackup.empty()) {
        editor.pickPreview(layers, truncatedPolygon(polygonBackup), zoom);
        overlay.savedPreview.reset();
        if (editor.preview())
            copyLayer(*editor.preview(), overlay.savedPreview.headRef());
    }
}

void rotationMove(RotationOverlay& overlay, PenEditor& editor, double zoom, QPoint press,
                  QPoint p) {
    if (overlay.centreGrabbed)
        overlay.centre = {p.x() / zoom, p.y() / zoom};
    if (!overlay.cornerGrabbed || !editor.preview() || !overlay.savedPreview)
        return;
    // Each move starts again from the saved preview and turns by the whole way from the press.
    // Turning the previous result further would add up the angles and the rounding of every
    // message.
    editor.setPreview(overlay.savedPreview.head());
    turnAboutPivot(drawingPoint(overlay.centre.x, overlay.centre.y, zoom),
                   const_cast<PenLayer*>(editor.preview()),
                   drawingPoint(press.x() / zoom, press.y() / zoom, zoom),
                   drawingPoint(p.x() / zoom, p.y() / zoom, zoom), {});
}

RotationResult rotationRelease(RotationOverlay& overlay, RotationScene& scene, QPoint press,
                               QPoint release, QPoint scroll, QSize client) {
    RotationResult result;
    result.scroll = scroll;
    // Remembered before the flags are cleared, as the rest of the release depends on it. The
    // clean-up runs for every release, so a dragged centre or a plain click also ends without a
    // preview.
    const bool corner = overlay.cornerGrabbed;
    overlay.centreGrabbed = false;
    overlay.cornerGrabbed = false;
    overlay.savedPreview.reset();
    scene.editor.freePreview();
    if (!corner || scene.polygonBackup.empty())
        return result;
    ViewGeometry& geometry = scene.geometry;
    const double z = geometry.zoom;
    // Any result but Taken ends here with turned still false and the scroll position as it was
    // passed in.
    if (scene.editor.extractPaths(scene.drawing, truncatedPolygon(scene.polygonBackup), z) !=
        Extraction::Taken)
        return result;
    result.turned = true;
    const IntPoint a{trunc(press.x() / z), trunc(press.y() / z)};
    const IntPoint b{trunc(release.x() / z), trunc(release.y() / z)};
    const IntPoint c{trunc(overlay.centre.x), trunc(overlay.centre.y)};
    // The extraction has put the paths into the last layer of the ring, so that one alone is
    // turned. Its points are the shifted drawing points, while the line area below turns by the
    // unshifted view points.
    turnLayer(*ringLast(scene.drawing.layers.head()), drawingPoint(c.x, c.y, z),
              drawingPoint(a.x, a.y, z), drawingPoint(b.x, b.y, z));

    std::vector<IntPoint> points;
    for (const DPoint& p : scene.polygonBackup)
        points.push_back({trunc(p.x), trunc(p.y)});
    // With no layer given, only the points are turned, in place, by the same press and release as
    // the paths.
    turnAboutPivot(c, nullptr, a, b, points);
    scene.linePoints.clear();
    for (const IntPoint& p : points)
        scene.linePoints.push_back({double(p.x), double(p.y)});
    scene.polygonBackup = scene.linePoints;

    // The turned area: the extent grows to hold it, and what went below 0 comes back.
    overlay.rectangle = boxOf(scene.linePoints, false);
    // A copy on purpose of use: it keeps the edges from before the move below, which changes the
    // overlay's rectangle.
    const DRect box = overlay.rectangle;
    if (box.left < 0) {
        geometry.extentWidth += -box.left;
        result.extentGrew = true;
    }
    if (box.top < 0) {
        geometry.extentHeight += -box.top;
        result.extentGrew = true;
    }
    if (box.right > geometry.extentWidth) {
        geometry.extentWidth = box.right;
        result.extentGrew = true;
    }
    if (box.bottom > geometry.extentHeight) {
        geometry.extentHeight = box.bottom;
        result.extentGrew = true;
    }
    // The points were turned as integers, so nothing is lost by truncating. A left edge of -12
    // widens the extent by 12, gives tx = -12 and moves everything right by 12.
    const int tx = box.left < 0 ? trunc(box.left) : 0;
    const int ty = box.top < 0 ? trunc(box.top) : 0;
    if (tx != 0 || ty != 0)
        moveEverything(overlay, scene, -tx, -ty);
    // A reference this time, so the scroll position is worked out from the rectangle after the
    // move.
    const DRect& r = overlay.rectangle;
    const int sx = scroll.x();
    const int sy = scroll.y();
    // The right edge is tested first and decides when the area sticks out on both sides; with
    // neither side out the scroll stays. The vertical rule below works alike.
    result.scroll.setX(z * r.right - sx > client.width() ? trunc(sx + z * r.right - client.width())
                       : z * r.left < sx                 ? trunc(z * r.left)
                                                         : sx);
    result.scroll.setY(z * r.bottom - sy > client.height()
                           ? trunc(sy + z * r.bottom - client.height())
                       : z * r.top < sy ? trunc(z * r.top)
                                        : sy);

    // The whole drawing starts at 0 again; the undo records move with it so that Undo puts
    // the paths back where the drawing now has them.
    const Bounds all = drawingBounds(scene.drawing.layers.head());
    // The bounds are read after the first move, because that one has already shifted the layers.
    // Only a negative minimum counts; a drawing that starts above 0 is not pulled back to it.
    const double mx = all.minX < 0 ? -all.minX : 0.0;
    const double my = all.minY < 0 ? -all.minY : 0.0;
    if (mx != 0.0 || my != 0.0)
        moveEverything(overlay, scene, mx, my);
    return result;
}

} // namespace brenvox
