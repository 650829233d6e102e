// The context menu's items and the enabling of the view's commands.
#include "ContextMenu.h"

#include <iterator>

namespace brenvox {

namespace {

constexpr ContextMenuItem items[] = {
    {commandRemoveBlock, 17, 0},
    {32775, 17, 1}, // Arrow
    {32776, 17, 2}, // Restore picture
    {32777, 17, 3}, // Zoom in
    {32778, 17, 4}, // Zoom out
    {32779, 17, 5}, // Rectangle area
    {commandAdjustRectangle, 17, 6},
    {32780, 17, 7}, // Line area
    {commandAdjustLine, 17, 8},
    {commandWholeSettings, 17, 9},
    {commandGroupSettings, 17, 10},
    {commandAddPen, 17, 11},
    {commandDelete, 17, 12},
    {commandUndo, 17, 13},
    {commandMachineOperation, 20, 0},
    {commandEngravingOutput, 17, 15},
};
static_assert(std::size(items) == 16);

} // namespace

std::span<const ContextMenuItem> contextMenuItems() {
    return items;
}

ViewCommandFacts viewCommandFacts(const CBrenvoxDoc& document) {
    ViewCommandFacts facts;
    facts.kind = document.kind();
    facts.hasRectangleAreas = !document.rectangles().empty();
    facts.hasLineAreas = !document.linePointCounts().empty();
    facts.penListEmpty = document.workingDrawing().workingPenList().empty();
    return facts;
}

bool contextMenuGrays(int command, const ViewCommandFacts& facts) {
    switch (command) {
    case commandAdjustRectangle:
        return !facts.hasRectangleAreas;
    case commandAdjustLine:
        return !facts.hasLineAreas;
    case commandGroupSettings:
        return facts.kind == DocumentKind::Vector;
    case commandAddPen:
    case commandDelete:
    case commandUndo:
        return facts.kind == DocumentKind::Bitmap;
    default:
        return false;
    }
}

std::optional<bool> viewCommandEnabled(int command, const ViewCommandFacts& facts) {
    switch (command) {
    case commandAddPen:
    case commandDelete:
    case commandUndo:
        return facts.kind == DocumentKind::Vector;
    case commandGroupSettings:
        return facts.kind == DocumentKind::Bitmap;
    case commandAdjustLine:
        return facts.hasLineAreas;
    case commandAdjustRectangle:
        return facts.hasRectangleAreas;
    case commandImportSettings:
        return !facts.penListEmpty && facts.kind == DocumentKind::Bitmap;
    case commandImport:
        return facts.kind != DocumentKind::Empty;
    default:
        return std::nullopt;
    }
}

} // namespace brenvox
