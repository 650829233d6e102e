// Rotation of the paths inside a vector document's line area: the overlay with its centre and
// corner marks, and the turn at the release of a grabbed corner.
#pragma once

#include "PenEditing.h"
#include "Selection.h"

#include "ViewGeometry.h"

#include "model/DRect.h"

#include <QPoint>

#include <vector>

namespace brenvox {

// The overlay's state, held by the view.
struct RotationOverlay {
    bool shown = false;
    DRect rectangle; // view units; empty until a click shows it
    DPoint centre;   // view units
    bool centreGrabbed = false;
    bool cornerGrabbed = false;
    LayerRing savedPreview; // the preview as picked at the press of a corner
};

// The cursor resources of the centre and corner marks.
inline constexpr int cursorRotationCentre = 254;
inline constexpr int cursorRotationCorner = 255;

// Whether zoomed point `p` lies in the centre mark's box (7 pixels each way).
bool inCentreMark(const RotationOverlay& overlay, double zoom, QPoint p);
// Whether zoomed point `p` lies in one of the four 14-pixel corner boxes of the overlay.
bool inCornerMark(const RotationOverlay& overlay, double zoom, QPoint p);

// The arrow command: a rectangle area becomes a four-point line area (top-left, top-right,
// bottom-right, bottom-left), and the polygon backup takes every line-area point.
void areaToLineArea(std::vector<DRect>& rectangles, std::vector<DPoint>& linePoints,
                    std::vector<int32_t>& linePointCounts, std::vector<DPoint>& polygonBackup);

// The press with the arrow tool at zoomed point `p`: grabs the centre or a corner, or shows or
// hides the overlay. With a corner grabbed the preview is picked from the polygon backup.
void rotationPress(RotationOverlay& overlay, PenEditor& editor, const PenLayer* layers,
                   std::span<const DPoint> linePoints, std::span<const DPoint> polygonBackup,
                   double zoom, QPoint p);

// A move to zoomed point `p` (the press was at zoomed `press`): the grabbed centre follows;
// with a corner grabbed the preview is the saved one turned from the press to `p`.
void rotationMove(RotationOverlay& overlay, PenEditor& editor, double zoom, QPoint press, QPoint p);

// What a release changed, for the window.
struct RotationResult {
    bool turned = false;
    bool extentGrew = false;
    QPoint scroll; // where to scroll so that the turned area shows
};

// The release of a grabbed corner: the paths inside the polygon backup are extracted into a
// new pen and turned, the line area with them; what went below 0 is moved back, the undo
// records along with the drawing.
struct RotationScene {
    PenDrawing& drawing;
    PenEditor& editor;
    ViewGeometry& geometry;
    std::vector<DPoint>& linePoints;
    std::vector<DPoint>& polygonBackup;
};
RotationResult rotationRelease(RotationOverlay& overlay, RotationScene& scene, QPoint press,
                               QPoint release, QPoint scroll, QSize client);

} // namespace brenvox
