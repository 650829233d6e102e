// How the drawing view maps a document to pixels: extent, zoom, fit, scroll sizes and zooming.
#pragma once

#include "document/DrawingOpening.h"
#include "model/DRect.h"
#include "model/PenLayer.h"

#include <QPoint>
#include <QSize>

#include <cstdint>
#include <vector>

namespace brenvox {

// An integer rectangle of zoomed picture pixels: left and top are always 0.
struct PictureBounds {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const PictureBounds&) const = default;
};

// Margins of the scroll sizes: the first update and the zoom tools leave 40 pixels, Restore
// picture 20, editing that enlarges the extent none.
enum class ScrollMargin : int { None = 0, Restore = 20, Standard = 40 };

// The framework's scroll sizes, in pixels (the text mapping mode: one unit is one pixel).
struct ScrollSizes {
    QSize total;
    QSize page; // total / 2 in each axis, integer division
    QSize line; // total / 50
    bool operator==(const ScrollSizes&) const = default;
};

// The geometry a view keeps.
//
// Coordinates: a vector drawing point (x, y) in drawing units shows at client pixel
// (z·x − sx + 20, z·y − sy + 20); a vector document's selection areas are kept in view units,
// ((px + sx) / z, (py + sy) / z), the drawing point plus 20 / z. A picture pixel shows at
// (z·x − sx, z·y − sy) without margin, and a bitmap document's areas are in picture pixels.
// Every conversion to a pixel truncates toward zero.
struct ViewGeometry {
    DocumentKind kind = DocumentKind::Empty;
    // Only ever doubled, halved or reset; no limits.
    float zoom = 1.0f;
    // The zoom the first update chose for a vector document, to which Restore picture returns.
    float fittedZoom = 1.0f;
    // Drawing units (vector) or picture pixels (bitmap); 850 x 600 until the first update.
    double extentWidth = 850.0;
    double extentHeight = 600.0;
    // Bitmap documents: the zoomed picture's bounds, and its precise size used below zoom 1.
    PictureBounds pictureBounds;
    double preciseWidth = 0.0;
    double preciseHeight = 0.0;
    int32_t pictureWidth = 0;
    int32_t pictureHeight = 0;
};

// The left and top margin of a vector drawing in client pixels.
inline constexpr int vectorMarginPixels = 20;
// The client size the first update assumes for the fit.
inline constexpr QSize fitClientSize{850, 600};

// The first update of a vector document: the extent becomes the largest maximum corner of any
// path's box (from 0), then the zoom is halved from its current value while the drawing with
// 40 pixels to spare does not fit 850 x 600; the result is also the fitted zoom.
void firstUpdateVector(ViewGeometry& geometry, const PenLayer* layers);
// The first update of a bitmap document: bounds (0, 0, w − 1, h − 1), precise size and extent
// the picture's.
void firstUpdateBitmap(ViewGeometry& geometry, int32_t pictureWidth, int32_t pictureHeight);

// Total trunc(z·extent + margin), page total / 2, line total / 50.
ScrollSizes scrollSizes(const ViewGeometry& geometry, ScrollMargin margin);

// Restore picture: zoom 1 and full bounds (bitmap) or the fitted zoom (vector). The caller sets
// the scroll sizes with the Restore margin.
void restorePicture(ViewGeometry& geometry);

// The zoom tools' effect on the geometry and on a vector document's stored areas (rectangle
// areas keep only their first one, shifted to the new margin; line-area points are shifted in
// place). Zooming in subtracts 20 / z (new z) clamped at 0; zooming out adds 10 / z unclamped.
void zoomIn(ViewGeometry& geometry, std::vector<DRect>& rectangles,
            std::vector<DPoint>& linePoints);
void zoomOut(ViewGeometry& geometry, std::vector<DRect>& rectangles,
             std::vector<DPoint>& linePoints);

// Where the view scrolls after a zoom click at client pixel `click` so that the clicked point
// stays under the mouse: zoom in with the scroll position read after the new sizes were set,
// zoom out with the one read before.
QPoint zoomInScrollTarget(DocumentKind kind, QPoint click, QPoint scrollAfter);
QPoint zoomOutScrollTarget(DocumentKind kind, QPoint click, QPoint scrollBefore);

// Whether a zoom click scrolls: only while the client is smaller than the total size in both
// axes.
bool zoomScrolls(QSize client, QSize total);

} // namespace brenvox
