// The context menu's items and the enabling of the view's commands.
#include "ContextMenu.h"

#include <iterator>

namespace brenvox {

namespace {

// Holds the context menu's item table and decides, from a few facts about the document, which
// commands are greyed or enabled. viewCommandFacts takes a snapshot, and the two deciding
// functions look at nothing else, so new facts are needed once the document changes. Those two
// keep separate rules: for an Empty document contextMenuGrays leaves Group settings alone, while
// viewCommandEnabled answers false for it.
constexpr ContextMenuItem items[] = {
    {ViewCommand::RemoveBlock, 17, 0},
    {32775, 17, 1}, // Arrow
    {32776, 17, 2}, // Restore picture
    {32777, 17, 3}, // Zoom in
    {32778, 17, 4}, // Zoom out
    {32779, 17, 5}, // Rectangle area
    {ViewCommand::AdjustRectangle, 17, 6},
    {32780, 17, 7}, // Line area
    {ViewCommand::AdjustLine, 17, 8},
    {ViewCommand::WholeSettings, 17, 9},
    {ViewCommand::GroupSettings, 17, 10},
    {ViewCommand::AddPen, 17, 11},
    {ViewCommand::Delete, 17, 12},
    {ViewCommand::Undo, 17, 13},
    {ViewCommand::MachineOperation, 20, 0},
    {ViewCommand::EngravingOutput, 17, 15},
};
static_assert(std::size(items) == 16);

} // namespace

// Table order shows only when the menu is built without its resource; otherwise the resource sets
// the order and a row supplies just the text. The span views a constant table, so it stays valid
// for the whole run.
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
    case ViewCommand::AdjustRectangle:
        return !facts.hasRectangleAreas;
    case ViewCommand::AdjustLine:
        return !facts.hasLineAreas;
    case ViewCommand::GroupSettings:
        return facts.kind == DocumentKind::Vector;
    case ViewCommand::AddPen:
    case ViewCommand::Delete:
    case ViewCommand::Undo:
        return facts.kind == DocumentKind::Bitmap;
    default:
        return false;
    }
}

std::optional<bool> viewCommandEnabled(int command, const ViewCommandFacts& facts) {
    switch (command) {
    case ViewCommand::AddPen:
    case ViewCommand::Delete:
    case ViewCommand::Undo:
        return facts.kind == DocumentKind::Vector;
    case ViewCommand::GroupSettings:
        return facts.kind == DocumentKind::Bitmap;
    case ViewCommand::AdjustLine:
        return facts.hasLineAreas;
    case ViewCommand::AdjustRectangle:
        return facts.hasRectangleAreas;
    case ViewCommand::ImportSettings:
        return !facts.penListEmpty && facts.kind == DocumentKind::Bitmap;
    case ViewCommand::Import:
        return facts.kind != DocumentKind::Empty;
    default:
        // No answer differs from false: the caller must test for a value first, or commands the
        // document does not limit would look disabled.
        return std::nullopt;
    }
}

} // namespace brenvox
