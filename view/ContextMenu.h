// The drawing's context menu (menu 136) and when the view's commands are enabled, by document.
#pragma once

#include "document/BrenvoxDoc.h"

#include <optional>
#include <span>

namespace brenvox {

// The menu resource of the context menu; its first popup is what opens.
inline constexpr int contextMenuId = 136;

// The commands of the view that only some documents take, and the window commands of the menu.
namespace ViewCommand {
inline constexpr int RemoveBlock = 32783;
inline constexpr int AdjustLine = 32795;
inline constexpr int WholeSettings = 32796;
inline constexpr int GroupSettings = 32797;
inline constexpr int MachineSettings = 32798; // Shift+G: accepted, does nothing
inline constexpr int EngravingOutput = 32799;
inline constexpr int AdjustRectangle = 32800;
inline constexpr int AddPen = 32823;
inline constexpr int Undo = 32825;
inline constexpr int Delete = 32826;
inline constexpr int MachineOperation = 32832;
inline constexpr int Import = 32835;
inline constexpr int ImportSettings = 32837;
} // namespace ViewCommand

// One item of the context menu: its command and the text table entry it shows. The texts are
// set each time the menu opens, so a language file read at start-up shows.
struct ContextMenuItem {
    int command;
    int segment;
    int entry;
};

// The sixteen items in menu order.
std::span<const ContextMenuItem> contextMenuItems();

// What the enabling of the view's commands depends on.
struct ViewCommandFacts {
    DocumentKind kind = DocumentKind::Empty;
    bool hasRectangleAreas = false;
    bool hasLineAreas = false;
    bool penListEmpty = true; // the working pen list (the view's once it took the drawing over)
};
ViewCommandFacts viewCommandFacts(const CBrenvoxDoc& document);

// Whether the context menu greys the item of `command`: Adjust rectangle without rectangle areas,
// Adjust line without line areas, Group settings in a vector document, Add pen, Delete and Undo
// in a bitmap document. Other items are never greyed by the menu.
bool contextMenuGrays(int command, const ViewCommandFacts& facts);

// Whether menus and toolbars enable `command` by its document: Add pen, Delete and Undo for
// vector documents, Group settings for bitmap documents, Adjust line and Adjust rectangle when
// there is such an area, Import settings for a bitmap document with a pen list, Import for any
// document with a drawing. Nothing for the other commands, which the document does not limit.
std::optional<bool> viewCommandEnabled(int command, const ViewCommandFacts& facts);

} // namespace brenvox
