// The commands that open the settings sheets: Whole settings, Group settings, Import settings.
#pragma once

#include <QWidget>

#include <cstdint>
#include <span>

namespace brenvox {

class CBrenvoxView;
class CChildFrame;

inline constexpr int commandWholeSettings = 32796; // Shift+W, Alt+W
inline constexpr int commandGroupSettings = 32797; // Shift+X, Alt+X
inline constexpr int commandImportSettings = 32837;

// Registers Whole settings and Import settings and their enabling on a document window's frame,
// which finds its view when a command runs.
void registerSheetCommands(CChildFrame& frame);
// Gives the views the group sheet: their Group settings command (menu, accelerator, context
// menu) runs it with the blocks under the context-menu point.
void installGroupSheet();

// Whole settings: the pen sheet for a vector drawing with pens, the whole-picture sheet for a
// bitmap drawing. A confirmed change marks the document modified.
void openWholeSettings(CBrenvoxView& view, QWidget* parent);
// Import settings: the pen sheet over the plot layers imported into a bitmap drawing.
void openImportSettings(CBrenvoxView& view, QWidget* parent);
// Group settings of a bitmap drawing for the blocks in `filter` (empty: all blocks): true when
// the sheet was confirmed and changed the document's records or the block-to-group list. The
// view empties its filter and marks the document afterwards.
bool runGroupSheet(CBrenvoxView& view, std::span<const int32_t> filter, QWidget* parent);

} // namespace brenvox
