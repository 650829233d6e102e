// Placing a plot file's drawing into an open document as one new pen layer, and stretching it
// into the rectangle area that holds it.
#pragma once

#include "ViewGeometry.h"

#include "model/DRect.h"
#include "model/PenListEntry.h"
#include "model/Ring.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace brenvox {

// The view's import of a plot file: the chosen file waiting for its placement click, and the
// imported-layer flag, which ties the last rectangle area to the last layer of the ring.
struct ImportState {
    std::string path;
    double scale = 1.0; // document units per plot unit
    bool pending = false;
    uint32_t counter = 0; // plot files placed in this view
    bool importedLayer = false;
};

// Maps the drawing's bounds onto (left, top, right, bottom), each axis on its own. An axis
// along which the drawing has no extent is moved to the target's near edge, not scaled.
void fitIntoRect(PenLayer* head, double left, double top, double right, double bottom);

// Where and into what a read drawing is placed.
struct ImportTarget {
    DocumentKind kind = DocumentKind::Vector;
    double zoom = 1.0;
    // The click in document units: (px + sx) / z, (py + sy) / z.
    double a = 0.0;
    double b = 0.0;
    // Document units per plot unit: the document's resolution over the plot file's.
    double scale = 1.0;
    // Bitmap documents: the picture's size in pixels.
    double pictureWidth = 0.0;
    double pictureHeight = 0.0;
};

// The read drawing as one layer, and the rectangle area that holds it (view units of a vector
// document, picture pixels of a bitmap one).
struct PlacedImport {
    LayerRing layer; // one layer
    DRect area;
    double maxX = 0.0; // the placed drawing's far corner, document units
    double maxY = 0.0;
};

// Scales the read drawing to the document's units, moves its top-left corner to (a, b) with y
// turned downwards, merges its layers into one of pen `pen` and, in a bitmap document, shrinks
// it into the picture. An empty drawing gives nothing.
std::optional<PlacedImport> placeImport(LayerRing read, const ImportTarget& target, int pen);

// The pen a new imported layer takes: the next above every pen of the list, from 357 in a
// vector document and 257 in a bitmap one; nothing past the last parameter record.
std::optional<int> importPen(std::span<const PenListEntry> penList, DocumentKind kind);

// The imported layer's pen list entry: blue, "未命名", ordered after the others.
PenListEntry importEntry(std::span<const PenListEntry> penList, int pen);

// Stretches the imported (last) layer of the ring into the last rectangle area: less the
// 20-pixel margin in a vector document.
void stretchImported(PenLayer* head, const DRect& area, DocumentKind kind, double zoom);

} // namespace brenvox
