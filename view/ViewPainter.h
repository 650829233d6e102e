// Painting of the drawing view into one off-screen image, shared by the view and brenvox-cli.
#pragma once

#include "ViewGeometry.h"

#include "formats/Picture.h"
#include "model/DRect.h"
#include "model/PenListEntry.h"
#include "params/EngraveParamTable.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>

#include <cstdint>
#include <span>
#include <vector>

namespace brenvox {

// The tools of the view, by the commands that choose them.
enum class ViewTool : int {
    Arrow = 32775,
    ZoomIn = 32777,
    ZoomOut = 32778,
    RectangleArea = 32779,
    LineArea = 32780,
    AdjustLine = 32795,
    AdjustRectangle = 32800,
};

// What the view paints, borrowed for one paint. Any pointer may be null: the part is then not
// painted. Rectangle areas and line areas are the document's, in view units (vector) or picture
// pixels (bitmap).
struct ViewScene {
    const PenLayer* layers = nullptr;
    const std::vector<PenListEntry>* penList = nullptr; // entry i for the i-th layer
    const EngraveParamTable* params = nullptr;          // the document's table (fills)
    const std::vector<DRect>* rectangles = nullptr;
    const std::vector<DPoint>* linePoints = nullptr;
    const std::vector<int32_t>* linePointCounts = nullptr;
    const Picture* picture = nullptr;
    std::span<const uint8_t> pixels;
    const Palette* palette = nullptr;
    // Copies of the paths a press picked, drawn in blue over the drawing (vector documents).
    const PenLayer* preview = nullptr;
    // The rotation overlay (view units). While it shows (`rotationCentre` set) the areas are
    // not drawn and the centre mark is; the corner marks go at the corners of
    // `rotationRectangle`, which is left unset while a corner is being dragged.
    const DRect* rotationRectangle = nullptr;
    const DPoint* rotationCentre = nullptr;
    // The mark bitmaps 249 to 253 (top-left, top-right, bottom-right and bottom-left corner,
    // centre), 14 x 14 pixels, combined with the drawing by AND so that their white leaves it as
    // it is. A missing or null image is not drawn.
    std::span<const QImage> rotationMarks;
};

// The first of the rotation overlay's mark bitmaps; `ViewScene::rotationMarks` holds them in
// resource order from it.
inline constexpr int firstRotationMark = 249;
inline constexpr int rotationMarkCount = 5;

// The mouse state that painting shows: the rubber band and a polygon being drawn.
struct ViewInteraction {
    ViewTool tool = ViewTool::Arrow;
    bool buttonDown = false;
    QPoint pressPosition; // client pixels
    QPoint lastPosition;  // client pixels
    int polygonInProgress = 0;
    DRect restoreRectangle;             // bitmap drags; outlined in grey when not empty
    std::vector<DPoint> workingPolygon; // bitmap drags; outlined in grey when not empty
};

// The background of a vector view: the system window colour.
inline const QColor ViewWindowColour{255, 255, 255};

// Paints the view as its client area of `client` pixels shows it at scroll position `scroll`
// and returns that image (what the block transfer copies to the window). A document of kind 0,
// or a vector document without layers, paints nothing: the result is a null image.
//
// Paths whose box lies wholly outside the visible part are skipped; what they would have drawn
// could not reach a visible pixel (a fill polygon lies within its path's box), so the image is
// the same as with every path drawn.
QImage paintView(const ViewGeometry& geometry, const ViewScene& scene,
                 const ViewInteraction& interaction, QSize client, QPoint scroll,
                 const QColor& windowColour = ViewWindowColour);

// The two layers of a paint, for a window that keeps the first while only the second changes.
// paintView is paintViewOverlay over paintViewBase. The base is the background, the picture
// and the layers (a null image where paintView gives one); the overlay the rectangle areas
// with their handles, the line areas and the rubber band, painted over a base of the same
// geometry, scene and scroll position.
QImage paintViewBase(const ViewGeometry& geometry, const ViewScene& scene, QSize client,
                     QPoint scroll, const QColor& windowColour = ViewWindowColour);
void paintViewOverlay(QImage& base, const ViewGeometry& geometry, const ViewScene& scene,
                      const ViewInteraction& interaction, QPoint scroll);

// The pen colour of a pen list entry (red in the low byte).
QColor penColour(const PenListEntry& entry);

} // namespace brenvox
