// Extent, fit, scroll sizes and zooming of the drawing view.
#include "ViewGeometry.h"

#include "model/Numeric.h"
#include "model/Ring.h"

#include <algorithm>

namespace brenvox {

namespace {

// Works out a document's extent and starting zoom, and how a zoom step changes the geometry, the
// stored areas and the scroll position. The first update sets the kind and extent that the other
// functions rely on: the kind picks the branch, and scrollSizes multiplies the extent by the zoom.
// Vector areas include a margin that stays 20 pixels wide on screen, so its size in area units
// changes with the zoom and the areas must be shifted. The scroll targets take the scroll position
// as an argument, leaving the caller to read it at the right moment.
constexpr double fitMarginPixels = 40.0;

// Zooming in moves a vector document's areas by 20 / z (the new z) towards the origin, clamped
// at 0; zooming out moves them by 10 / z away from it.
double shiftedIn(double value, double shift) {
    const double moved = value - shift;
    return moved > 0.0 ? moved : 0.0;
}

} // namespace

void firstUpdateVector(ViewGeometry& geometry, const PenLayer* layers) {
    geometry.kind = DocumentKind::Vector;
    // Starting from 0 means boxes wholly at negative coordinates add nothing, and an empty drawing
    // has extent 0.
    double width = 0.0;
    double height = 0.0;
    for (const PenLayer& layer : ringOf(layers)) {
        for (const Path& path : ringOf(layer.paths)) {
            width = std::max(width, path.boxMax.x);
            height = std::max(height, path.boxMax.y);
        }
    }
    geometry.extentWidth = width;
    geometry.extentHeight = height;
    // A drawing without extent fits at any zoom, so the loop ends; halving a float reaches 0
    // only after some 150 steps, and an infinite extent stops at zoom 0 (0 · inf is NaN, and
    // NaN comparisons are false).
    float zoom = geometry.zoom;
    // The zoom is only ever reduced, so a small drawing is not enlarged. An extent of 2000 x 500
    // from zoom 1 needs 2040, then 1040, then 540 pixels of width, and stops at 0.25.
    while (width * zoom + fitMarginPixels > fitClientSize.width() ||
           height * zoom + fitMarginPixels > fitClientSize.height()) {
        zoom *= 0.5f;
        if (zoom == 0.0f)
            break;
    }
    geometry.zoom = zoom;
    geometry.fittedZoom = zoom;
}

void firstUpdateBitmap(ViewGeometry& geometry, int32_t pictureWidth, int32_t pictureHeight) {
    geometry.kind = DocumentKind::Bitmap;
    geometry.pictureWidth = pictureWidth;
    geometry.pictureHeight = pictureHeight;
    geometry.pictureBounds = {0, 0, pictureWidth - 1, pictureHeight - 1};
    geometry.preciseWidth = pictureWidth;
    geometry.preciseHeight = pictureHeight;
    geometry.extentWidth = pictureWidth;
    geometry.extentHeight = pictureHeight;
}

ScrollSizes scrollSizes(const ViewGeometry& geometry, ScrollMargin margin) {
    const double m = static_cast<int>(margin);
    const int width = saturatingCast<int>(geometry.zoom * geometry.extentWidth + m);
    const int height = saturatingCast<int>(geometry.zoom * geometry.extentHeight + m);
    return {QSize(width, height), QSize(width / 2, height / 2), QSize(width / 50, height / 50)};
}

void restorePicture(ViewGeometry& geometry) {
    if (geometry.kind == DocumentKind::Bitmap) {
        geometry.zoom = 1.0f;
        geometry.pictureBounds = {0, 0, geometry.pictureWidth, geometry.pictureHeight};
        geometry.preciseWidth = geometry.pictureWidth;
        geometry.preciseHeight = geometry.pictureHeight;
    } else if (geometry.kind == DocumentKind::Vector) {
        geometry.zoom = geometry.fittedZoom;
    }
}

void zoomIn(ViewGeometry& geometry, std::vector<DRect>& rectangles,
            std::vector<DPoint>& linePoints) {
    const float before = geometry.zoom;
    if (geometry.kind == DocumentKind::Bitmap) {
        // Below zoom 1 the bounds come from the precise size, because halving them drops
        // fractions. A right bound of 641 halves to 320, which doubled gives 640, while the
        // precise 320.5 gives 641 again.
        if (before < 1.0f) {
            geometry.preciseWidth *= 2.0;
            geometry.preciseHeight *= 2.0;
            geometry.pictureBounds = {0, 0, saturatingCast<int32_t>(geometry.preciseWidth),
                                      saturatingCast<int32_t>(geometry.preciseHeight)};
        } else {
            // Doubled as double, since an int32_t product could overflow before the cast limits
            // it.
            geometry.pictureBounds.right =
                saturatingCast<int32_t>(2.0 * static_cast<double>(geometry.pictureBounds.right));
            geometry.pictureBounds.bottom =
                saturatingCast<int32_t>(2.0 * static_cast<double>(geometry.pictureBounds.bottom));
        }
    }
    geometry.zoom = before * 2.0f;
    if (geometry.kind == DocumentKind::Vector) {
        // Uses the new zoom. Going from 1 to 2, a stored 120 is drawing point 100 plus margin 20;
        // the margin becomes 10, so the shift is 10 and the result 110.
        const double shift = vectorMarginPixels / static_cast<double>(geometry.zoom);
        if (!rectangles.empty()) {
            DRect first = rectangles.front();
            rectangles.clear();
            first = {shiftedIn(first.left, shift), shiftedIn(first.top, shift),
                     shiftedIn(first.right, shift), shiftedIn(first.bottom, shift)};
            rectangles.push_back(first);
        }
        for (DPoint& point : linePoints)
            point = {shiftedIn(point.x, shift), shiftedIn(point.y, shift)};
    }
}

void zoomOut(ViewGeometry& geometry, std::vector<DRect>& rectangles,
             std::vector<DPoint>& linePoints) {
    const float before = geometry.zoom;
    if (geometry.kind == DocumentKind::Bitmap) {
        // Includes 1, unlike the test in zoomIn, so that the step from 1 to 0.5 halves the precise
        // size and the step back doubles it.
        if (before <= 1.0f) {
            geometry.preciseWidth *= 0.5;
            geometry.preciseHeight *= 0.5;
        }
        geometry.pictureBounds = {0, 0, saturatingCast<int32_t>(geometry.pictureBounds.right * 0.5),
                                  saturatingCast<int32_t>(geometry.pictureBounds.bottom * 0.5)};
    }
    geometry.zoom = before * 0.5f;
    if (geometry.kind == DocumentKind::Vector) {
        // Going from 1 to 0.5 the margin grows from 20 to 40 units, so the shift is 10 / 0.5 = 20.
        const double shift = (vectorMarginPixels / 2) / static_cast<double>(geometry.zoom);
        if (!rectangles.empty()) {
            DRect first = rectangles.front();
            rectangles.clear();
            rectangles.push_back(
                {first.left + shift, first.top + shift, first.right + shift, first.bottom + shift});
        }
        for (DPoint& point : linePoints)
            point = {point.x + shift, point.y + shift};
    }
}

QPoint zoomInScrollTarget(DocumentKind kind, QPoint click, QPoint scrollAfter) {
    // The clicked pixel's zoomed position, click + scroll, doubles, and subtracting click again
    // leaves click + 2 · scroll. The margin does not double, so a vector target is 20 less: click
    // 100 and scroll 50 give 200 for a bitmap, 180 for a vector document.
    QPoint target(click.x() + 2 * scrollAfter.x(), click.y() + 2 * scrollAfter.y());
    if (kind == DocumentKind::Vector)
        target -= QPoint(vectorMarginPixels, vectorMarginPixels);
    return target;
}

QPoint zoomOutScrollTarget(DocumentKind kind, QPoint click, QPoint scrollBefore) {
    // Here the zoomed position halves: click 100 and scroll 300 give 100, or 110 with the vector
    // margin. The result can be negative, as a click at 100 with scroll 0 shows, and is not
    // clamped here.
    QPoint target(saturatingCast<int>(scrollBefore.x() * 0.5 - click.x() * 0.5),
                  saturatingCast<int>(scrollBefore.y() * 0.5 - click.y() * 0.5));
    if (kind == DocumentKind::Vector)
        target += QPoint(vectorMarginPixels / 2, vectorMarginPixels / 2);
    return target;
}

bool zoomScrolls(QSize client, QSize total) {
    return client.width() < total.width() && client.height() < total.height();
}

} // namespace brenvox
