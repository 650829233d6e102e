// Pen editing of a vector drawing: paths wholly inside a selection polygon taken into a pen of
// their own, deleted, moved, and put back by Undo.
#pragma once

#include "model/DRect.h"
#include "model/PenLayer.h"
#include "model/PenListEntry.h"
#include "model/Ring.h"
#include "params/EngraveParamTable.h"

#include <QPoint>
#include <QPolygon>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace brenvox {

// The highest pen number the working parameter table has a record for.
inline constexpr int maxPenNumber = engraveParamCount - 1;
// Pens of extracted layers start above the pens a plot file can give.
inline constexpr int firstExtractedPen = 257;

// What editing works on: the view's layer ring with its parallel pen list, the view's working
// parameter table and the document's (null when it has none), and the document resolution.
struct PenDrawing {
    LayerRing& layers;
    std::vector<PenListEntry>& penList;
    EngraveParamTable& working;
    EngraveParamTable* documentParams = nullptr;
    double resolution = 1016.0;
};

// One extraction, kept so that Undo can put its paths back.
struct UndoRecord {
    // The taken paths themselves, in the order they were taken, and the pen each came from.
    // The source pen is kept here rather than in the paths' `dot`, which marks laser dots.
    PathRing paths;
    std::vector<int> sourcePens;
    // Records of the pens whose layers the extraction emptied, as they were before it reset
    // them: Undo brings the parameters back with the paths.
    struct SavedRecord {
        int pen = 0;
        EngraveParamRecord working;
        std::optional<EngraveParamRecord> document;
    };
    std::vector<SavedRecord> savedRecords;
    // The layer this extraction created, while it is in the ring; Undo removes only that one.
    const PenLayer* createdLayer = nullptr;
    int createdPen = 0;
    // A later extraction emptied the created layer; a layer Undo makes again for that pen
    // takes its place.
    bool createdLayerEmptied = false;
};

enum class Extraction {
    Taken,         // at least one path was taken into a new layer at the end of the ring
    NothingInside, // no path lies wholly inside: nothing changed
    PenLimit,      // no pen number is left for a new layer: nothing changed
};

// Whether every stretch start of the path, as (trunc(x + 20 / z), trunc(y + 20 / z)), lies in
// the polygon (view units) under the winding rule.
bool pathInside(const Path& path, const QPolygon& polygon, double zoom);

// The pen number a new layer takes: one above every pen of the list and at least 257, or
// nothing when that would pass the last parameter record.
std::optional<int> nextFreePen(std::span<const PenListEntry> penList,
                               int first = firstExtractedPen);

// Moves every box corner and both points of every stretch of the layer by (dx, dy).
void moveLayer(PenLayer& layer, double dx, double dy);
// Moves the layer by (dx, dy), then, if its smallest x or y is negative, back by that much so
// that it starts at 0.
void moveLayerNonNegative(PenLayer& layer, double dx, double dy);

// The four corners (trunc(l), trunc(t)), (trunc(r), trunc(t)), (trunc(r), trunc(b)),
// (trunc(l), trunc(b)) of a rectangle area.
QPolygon rectanglePolygon(const DRect& area);
// Every point truncated.
QPolygon truncatedPolygon(std::span<const DPoint> points);

// The selection polygons of Add pen and Delete for a context-menu point `menuPoint` (zoomed
// pixels): the first rectangle area's, then the line area's, each present one with whether the
// point lies in it.
struct SelectionPolygon {
    QPolygon polygon;
    bool hit = false;
};
std::vector<SelectionPolygon> selectionPolygons(std::span<const DRect> rectangles,
                                                std::span<const DPoint> linePoints, double zoom,
                                                QPoint menuPoint);

// The view's pen editing state: the undo ring and the preview ring of a drag.
class PenEditor {
public:
    // Takes the paths wholly inside the polygon (view units) out of their layers into a new
    // layer at the end of the ring, with a pen list entry "未命名", and keeps the taken paths
    // in a new undo record. A layer left without paths goes with its entry, and its pen's
    // records (working and document) are reset to the pen defaults. Shows the pen-limit
    // message when refused.
    Extraction extractPaths(PenDrawing& drawing, const QPolygon& polygon, double zoom);
    // Whether every path of every layer lies inside; an empty ring gives true.
    static bool allPathsInside(const PenLayer* head, const QPolygon& polygon, double zoom);

    // Delete after an extraction that took paths: the new layer goes with its entry, the layer
    // now last loses the extraction mark. The taken paths stay in the undo record.
    void dropExtractedLayer(PenDrawing& drawing);

    // Puts the paths of the newest extraction back into the layers of their pens (creating
    // layers and entries where the pen has none), removes the layer that extraction created
    // and restores the records it reset. False when there was nothing to undo.
    bool undo(PenDrawing& drawing);

    std::size_t undoCount() const { return m_undo.size(); }
    const UndoRecord& undoRecord(std::size_t i) const { return m_undo[i]; }
    // Moves every undo record's paths by (dx, dy), so that they stay with a drawing that moved.
    void moveUndoRecords(double dx, double dy);

    // The preview of a drag: copies of the paths inside the polygon, as one layer.
    void pickPreview(const PenLayer* head, const QPolygon& polygon, double zoom);
    // Moves the preview so that it lies (dx, dy) from where it was picked.
    void placePreview(double dx, double dy);
    void freePreview();
    // Makes the preview a copy of `layer` (a ring of one layer), placed where it lies.
    void setPreview(const PenLayer* layer);
    const PenLayer* preview() const { return m_preview.head(); }

private:
    std::vector<UndoRecord> m_undo;
    LayerRing m_preview;
    DPoint m_previewShift;
};

// The pen defaults an emptied layer's record gets: number p, outline work mode, two-way
// sweeps, the document resolution as scan precision, dotting on, speeds, depths and counts 0.
void resetPenRecord(EngraveParamRecord& record, int pen, double resolution);

// The layer of the ring at `index`, or null.
PenLayer* layerAt(PenLayer* head, std::size_t index);

} // namespace brenvox
