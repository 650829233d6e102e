// What output processing reads: the document's fields and the view's working copies.
#pragma once

#include "document/BrenvoxDoc.h"
#include "document/DrawingOpening.h"
#include "formats/Picture.h"
#include "model/DRect.h"
#include "model/PenLayer.h"
#include "model/PenListEntry.h"
#include "params/EngraveParamTable.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace brenvox {

// A read-only view of everything processing takes from the document. Processing never changes
// any of it: it works on copies. All spans and pointers borrow from their owner (the document
// and its view) for the length of the run.
struct OutputSource {
    DocumentKind kind = DocumentKind::Empty;
    double resolution = 1016.0; // drawing units per inch
    // The working drawing: the view's layer ring (null for none), pen list and group entries.
    const PenLayer* layers = nullptr;
    std::span<const PenListEntry> penList;
    std::span<const GroupEntry> groups;
    // The view's working parameters: record n for pen n, record 0 for the whole picture,
    // record g for group g. Must not be null.
    const EngraveParamTable* params = nullptr;
    // A bitmap document's picture (null otherwise) and its pixels.
    const Picture* picture = nullptr;
    std::span<const uint8_t> pixels;
    // Bitmap areas in picture pixels: rectangles, then the line-area polygons, point after
    // point, with the number of points of each polygon.
    std::span<const DRect> rectangles;
    std::span<const DPoint> linePoints;
    std::span<const int32_t> linePointCounts;
};

// The source of a document and the view's working parameters.
OutputSource outputSourceOf(const CBrenvoxDoc& document, const EngraveParamTable& params);

// The corners of block `block` (1 to the number of rectangles for a rectangle, the following
// numbers for the line areas in order), or nothing for a number that names no block or a line
// area whose point count the point list does not hold.
std::optional<std::vector<DPoint>> blockCorners(const OutputSource& source, int32_t block);

} // namespace brenvox
