// Pen editing of a vector drawing.
#include "PenEditing.h"

#include "model/CleanUp.h"
#include "model/Numeric.h"
#include "model/RingOps.h"
#include "platform/MessageService.h"
#include "texts/TextTable.h"

#include <algorithm>

namespace brenvox {

namespace {

// Selects, extracts, moves and restores paths of a vector drawing by pen. Selection areas become
// integer polygons, pathInside decides which paths belong to them, and extractPaths moves those
// into a new last layer while the originals go to an undo record. dropExtractedLayer can then
// discard that layer, and undo puts the originals back in the layers of their source pens.
// Throughout, the pen list must stay parallel to the layer ring, index by index, so layers and
// entries are added and removed together. A separate preview ring holds copies for a drag and
// never touches the drawing.
std::string unnamedPen() {
    const QByteArray& bytes = textTable().text(5, 8); // "未命名"
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Guards the indexing of the parameter tables; a layer whose pen fails this is still edited, but
// no record is saved or reset for it.
bool validPen(int pen) {
    return pen >= 0 && pen <= maxPenNumber;
}

void movePoint(PointRecord& point, double dx, double dy) {
    point.x += dx;
    point.y += dy;
}

// The box moves along with the stretches, so it keeps enclosing them without being recomputed.
void movePath(Path& path, double dx, double dy) {
    movePoint(path.boxMin, dx, dy);
    movePoint(path.boxMax, dx, dy);
    for (PathPoint& stretch : ringOf(path.points)) {
        movePoint(stretch.start, dx, dy);
        movePoint(stretch.end, dx, dy);
    }
}

} // namespace

// A path without stretches is never inside, so it is never taken. At zoom 2 the margin is 10, so a
// start at (5.7, 3.2) is tested as (15, 13).
bool pathInside(const Path& path, const QPolygon& polygon, double zoom) {
    if (!path.points)
        return false;
    const double margin = 20.0 / zoom;
    for (const PathPoint& stretch : ringOf(static_cast<const PathPoint*>(path.points))) {
        const QPoint start(saturatingCast<int>(stretch.start.x + margin),
                           saturatingCast<int>(stretch.start.y + margin));
        if (!polygon.containsPoint(start, Qt::WindingFill))
            return false;
    }
    return true;
}

// Gaps are not reused: with first 257, pens 1 and 300 give 301, pens 1 and 3 give 257, and an
// empty list gives 257. A list that already holds maxPenNumber gives nothing.
std::optional<int> nextFreePen(std::span<const PenListEntry> penList, int first) {
    int pen = first;
    for (const PenListEntry& entry : penList)
        pen = std::max(pen, entry.pen + 1);
    if (pen > maxPenNumber)
        return std::nullopt;
    return pen;
}

void moveLayer(PenLayer& layer, double dx, double dy) {
    for (Path& path : ringOf(layer.paths))
        movePath(path, dx, dy);
}

void moveLayerNonNegative(PenLayer& layer, double dx, double dy) {
    moveLayer(layer, dx, dy);
    // drawingBounds walks a ring: the layer alone, as a ring of one, for the moment.
    PenLayer* const prev = layer.prev;
    PenLayer* const next = layer.next;
    // The real neighbours still point at this layer meanwhile, so the saved links must be put back
    // before anything walks the whole ring.
    layer.prev = layer.next = &layer;
    const Bounds bounds = drawingBounds(&layer);
    layer.prev = prev;
    layer.next = next;
    // Each axis is corrected on its own: a smallest x of -3 and y of 8 after the move shift the
    // layer by (3, 0).
    const double cx = bounds.minX < 0 ? -bounds.minX : 0.0;
    const double cy = bounds.minY < 0 ? -bounds.minY : 0.0;
    if (cx != 0.0 || cy != 0.0)
        moveLayer(layer, cx, cy);
}

// The last corner is not joined to the first, because containsPoint closes the polygon implicitly.
QPolygon rectanglePolygon(const DRect& area) {
    const int l = saturatingCast<int>(area.left);
    const int t = saturatingCast<int>(area.top);
    const int r = saturatingCast<int>(area.right);
    const int b = saturatingCast<int>(area.bottom);
    return QPolygon(QList<QPoint>{{l, t}, {r, t}, {r, b}, {l, b}});
}

QPolygon truncatedPolygon(std::span<const DPoint> points) {
    QPolygon polygon;
    polygon.reserve(static_cast<qsizetype>(points.size()));
    for (const DPoint& p : points)
        polygon << QPoint(saturatingCast<int>(p.x), saturatingCast<int>(p.y));
    return polygon;
}

std::vector<SelectionPolygon> selectionPolygons(std::span<const DRect> rectangles,
                                                std::span<const DPoint> linePoints, double zoom,
                                                QPoint menuPoint) {
    std::vector<SelectionPolygon> result;
    if (!rectangles.empty()) {
        const DRect& area = rectangles.front();
        // A QRect built from two points includes both, hence the - 1: at zoom 2 an area from 10 to
        // 50 covers pixels 20 to 99.
        const QRect zoomed(
            QPoint(saturatingCast<int>(zoom * area.left), saturatingCast<int>(zoom * area.top)),
            QPoint(saturatingCast<int>(zoom * area.right) - 1,
                   saturatingCast<int>(zoom * area.bottom) - 1));
        result.push_back({rectanglePolygon(area), zoomed.contains(menuPoint)});
    }
    if (!linePoints.empty()) {
        QPolygon polygon = truncatedPolygon(linePoints);
        // Here the menu point is scaled down to view units instead of the area being scaled up:
        // pixel 75 at zoom 2 becomes 37.
        const QPoint point(saturatingCast<int>(menuPoint.x() / zoom),
                           saturatingCast<int>(menuPoint.y() / zoom));
        // Tested before the push below, which moves the polygon away.
        const bool hit = polygon.containsPoint(point, Qt::WindingFill);
        result.push_back({std::move(polygon), hit});
    }
    return result;
}

void resetPenRecord(EngraveParamRecord& record, int pen, double resolution) {
    record.number = static_cast<int16_t>(pen);
    record.workMode = 6;
    record.sweepDirection = 1;
    // The field has 16 bits, so a resolution above 32767 is held at that limit.
    record.scanPrecision = saturatingCast<int16_t>(resolution);
    record.dotting = 1;
    record.useCount = 0;
    record.outlineSpeed = 0.0f;
    record.sweepSpeed = 0.0f;
    record.sweepIncline = 0.0f;
    record.maxDepth = 0;
    record.minDepth = 0;
    record.compensation = 0.0f;
    record.dotTime = 0.0f;
    record.dotRange = 0.0f;
}

// Coming back to the head means the index is past the end: in a ring of 3, index 3 gives null, as
// does an empty ring.
PenLayer* layerAt(PenLayer* head, std::size_t index) {
    PenLayer* layer = head;
    for (std::size_t i = 0; layer && i < index; ++i) {
        layer = layer->next;
        if (layer == head)
            return nullptr;
    }
    return layer;
}

Extraction PenEditor::extractPaths(PenDrawing& drawing, const QPolygon& polygon, double zoom) {
    // Checked before anything is unlinked, so a refusal leaves the drawing untouched. The value
    // itself is not used, since the list may shrink below.
    const std::optional<int> limitCheck = nextFreePen(drawing.penList);
    if (!limitCheck) {
        platform::showMessage(interfaceText(3, 9));
        return Extraction::PenLimit;
    }
    UndoRecord record;
    Path* taken = nullptr; // the copies, for the new layer
    PenLayer*& head = drawing.layers.headRef();
    // A ring has no end to stop at, so the layers are counted first. Unlinking one does not
    // disturb the count, as each pass handles one original layer.
    std::size_t remaining = ringSize(head);
    PenLayer* layer = head;
    std::size_t index = 0;
    while (remaining-- > 0 && layer) {
        // The list entry decides the pen; the layer's own number serves only where the list is
        // shorter than the ring.
        const int pen = index < drawing.penList.size() ? drawing.penList[index].pen : layer->pen;
        std::size_t paths = ringSize(layer->paths);
        Path* path = layer->paths;
        while (paths-- > 0 && path) {
            if (!pathInside(*path, polygon, zoom)) {
                path = path->next;
                continue;
            }
            // The successor has to be kept, because the path's links change when it joins the
            // record's ring. The new layer gets a copy, so moving or freeing that layer later
            // leaves the original for undo.
            Path* const next = ringUnlink(layer->paths, path);
            ringAppend(taken, copyPath(path));
            ringAppend(record.paths.headRef(), path);
            record.sourcePens.push_back(pen);
            path = next;
        }
        // The index advances only when the layer stays. After an erase the next entry slides into
        // the same index: with layers A, B, C and B emptied, C's entry is then at 1.
        if (layer->paths) {
            layer = layer->next;
            ++index;
            continue;
        }
        // The layer is empty: it goes with its entry, and its pen starts from the defaults.
        for (UndoRecord& older : m_undo)
            if (older.createdLayer == layer) {
                // The layer is about to be freed, so no record may keep its address. The flag lets
                // undo attach the record to a layer made again for that pen.
                older.createdLayer = nullptr;
                older.createdLayerEmptied = true;
            }
        PenLayer* const next = ringUnlink(head, layer);
        freeRing(layer);
        layer = next;
        if (index < drawing.penList.size())
            drawing.penList.erase(drawing.penList.begin() + static_cast<std::ptrdiff_t>(index));
        if (validPen(pen)) {
            // The working record is copied before the reset overwrites it. Without document
            // parameters the document part stays empty, and undo skips it.
            UndoRecord::SavedRecord saved{pen, drawing.working[std::size_t(pen)], std::nullopt};
            resetPenRecord(drawing.working[std::size_t(pen)], pen, drawing.resolution);
            if (drawing.documentParams) {
                saved.document = (*drawing.documentParams)[std::size_t(pen)];
                (*drawing.documentParams)[std::size_t(pen)] = drawing.working[std::size_t(pen)];
            }
            record.savedRecords.push_back(saved);
        }
    }
    if (!taken)
        return Extraction::NothingInside;

    // Removing entries only lowers the next pen, so it is still within the table.
    const int pen = nextFreePen(drawing.penList).value_or(maxPenNumber);
    auto* created = new PenLayer{};
    created->pen = static_cast<uint16_t>(pen);
    created->state[1] = 1;
    created->paths = taken;
    ringAppend(head, created);
    // Order numbers count from 1, so the entry added to a list of 4 gets 5.
    const int order = static_cast<int>(drawing.penList.size()) + 1;
    drawing.penList.push_back({0, pen, order, unnamedPen()});
    record.createdLayer = created;
    record.createdPen = pen;
    m_undo.push_back(std::move(record));
    return Extraction::Taken;
}

// One path without stretches is enough for false, since pathInside rejects it.
bool PenEditor::allPathsInside(const PenLayer* head, const QPolygon& polygon, double zoom) {
    for (const PenLayer& layer : ringOf(head))
        for (const Path& path : ringOf(static_cast<const Path*>(layer.paths)))
            if (!pathInside(path, polygon, zoom))
                return false;
    return true;
}

// Acts only while the newest extraction's layer is still the last one; otherwise the wrong layer
// and entry would go.
void PenEditor::dropExtractedLayer(PenDrawing& drawing) {
    PenLayer*& head = drawing.layers.headRef();
    PenLayer* last = ringLast(head);
    if (!last || m_undo.empty() || m_undo.back().createdLayer != last)
        return;
    ringUnlink(head, last);
    freeRing(last);
    // The layer has been freed, so undo must not search for its address; the record itself stays
    // for putting the paths back.
    m_undo.back().createdLayer = nullptr;
    if (PenLayer* now = ringLast(head))
        now->state[1] = 0;
    if (!drawing.penList.empty())
        drawing.penList.pop_back();
}

bool PenEditor::undo(PenDrawing& drawing) {
    if (m_undo.empty())
        return false;
    // Taken off the stack first, so the loops over m_undo below see only older extractions.
    UndoRecord record = std::move(m_undo.back());
    m_undo.pop_back();
    // An empty ring takes the paths back too: they would be lost otherwise.
    PenLayer*& head = drawing.layers.headRef();

    // The layer the extraction created goes, wherever it is now; any other last layer keeps
    // its paths and is marked.
    bool removed = false;
    std::size_t index = 0;
    // The layer is found by address while index counts along, because its list entry has to go
    // with it. After dropExtractedLayer there is no address and the loop is skipped.
    for (PenLayer* layer = head; layer && record.createdLayer; ++index) {
        if (layer == record.createdLayer) {
            ringUnlink(head, layer);
            freeRing(layer);
            if (index < drawing.penList.size())
                drawing.penList.erase(drawing.penList.begin() + static_cast<std::ptrdiff_t>(index));
            removed = true;
            break;
        }
        layer = layer->next;
        if (layer == head)
            break;
    }
    if (!removed)
        if (PenLayer* last = ringLast(head))
            last->state[1] = 1;

    std::size_t sourceIndex = 0;
    while (Path* path = record.paths.head()) {
        ringUnlink(record.paths.headRef(), path);
        // Paths leave the record in the order they were taken, so sourceIndex stays in step with
        // them.
        const int pen = sourceIndex < record.sourcePens.size() ? record.sourcePens[sourceIndex] : 0;
        ++sourceIndex;
        PenLayer* layer = head;
        std::size_t i = 0;
        bool placed = false;
        const std::size_t layerCount = ringSize(head);
        // The search expects ascending pens and stops at the first higher one, which is where a
        // missing layer belongs: with pens 1, 3, 5 and source pen 4 it stops at index 2, before
        // pen 5.
        for (; i < drawing.penList.size() && i < layerCount; ++i, layer = layer->next) {
            if (drawing.penList[i].pen == pen) {
                ringAppend(layer->paths, path);
                placed = true;
                break;
            }
            if (drawing.penList[i].pen > pen)
                break;
        }
        if (placed)
            continue;
        auto* created = new PenLayer{};
        // The layer stores its pen in 16 bits, hence the clamp; the list entry keeps the full
        // value.
        created->pen = static_cast<uint16_t>(std::clamp(pen, 0, 65535));
        created->state[1] = 1;
        created->paths = path;
        PenListEntry entry{0, pen, 0, unnamedPen()};
        if (i < drawing.penList.size() && i < layerCount) {
            // Layer and entry go in at the same index to stay parallel. The head is passed along
            // because inserting before the first layer can change it.
            ringInsertBefore(head, layer, created);
            entry.order = static_cast<int>(i);
            drawing.penList.insert(drawing.penList.begin() + static_cast<std::ptrdiff_t>(i),
                                   std::move(entry));
        } else {
            ringAppend(head, created);
            // Continues from the last entry's order rather than the list size; the first entry of
            // an empty list gets 1.
            entry.order = drawing.penList.empty() ? 1 : drawing.penList.back().order + 1;
            drawing.penList.push_back(std::move(entry));
        }
        // An older extraction whose layer a later one emptied finds its paths here again.
        for (UndoRecord& older : m_undo)
            if (older.createdLayerEmptied && !older.createdLayer && older.createdPen == pen) {
                older.createdLayer = created;
                older.createdLayerEmptied = false;
            }
    }
    // Goes backwards because one pen can be saved twice when two of its layers were emptied. The
    // second copy already holds the defaults, so the first, with the original values, must be
    // written last.
    for (auto it = record.savedRecords.rbegin(); it != record.savedRecords.rend(); ++it) {
        drawing.working[std::size_t(it->pen)] = it->working;
        if (drawing.documentParams && it->document)
            (*drawing.documentParams)[std::size_t(it->pen)] = *it->document;
    }
    return true;
}

void PenEditor::moveUndoRecords(double dx, double dy) {
    for (UndoRecord& record : m_undo)
        for (Path& path : ringOf(record.paths.head()))
            movePath(path, dx, dy);
}

// When nothing lies inside, no preview exists afterwards; the drag code tests preview() for that.
void PenEditor::pickPreview(const PenLayer* head, const QPolygon& polygon, double zoom) {
    freePreview();
    Path* copies = nullptr;
    for (const PenLayer& layer : ringOf(head))
        for (const Path& path : ringOf(static_cast<const Path*>(layer.paths)))
            if (pathInside(path, polygon, zoom))
                ringAppend(copies, copyPath(&path));
    if (!copies)
        return;
    auto* layer = new PenLayer{};
    layer->paths = copies;
    m_preview.reset(layer);
}

// The offsets are totals since the pick, so only the difference to the last shift is applied: (10,
// 0) followed by (15, 0) moves the copies by 5, and a repeated call moves nothing.
void PenEditor::placePreview(double dx, double dy) {
    if (PenLayer* layer = m_preview.head()) {
        moveLayer(*layer, dx - m_previewShift.x, dy - m_previewShift.y);
        m_previewShift = {dx, dy};
    }
}

// The old preview is freed before the copy, so layer must not be the one preview() returns.
void PenEditor::setPreview(const PenLayer* layer) {
    freePreview();
    if (layer)
        copyLayer(*layer, m_preview.headRef());
}

void PenEditor::freePreview() {
    m_preview.reset();
    // A shift left over from this preview would displace the first placement of the next one.
    m_previewShift = {};
}

} // namespace brenvox
