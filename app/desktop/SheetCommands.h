// The commands that open the settings sheets: Whole settings, Group settings, Import settings.
#pragma once

#include <QWidget>

#include <cstdint>
#include <vector>

namespace brenvox {

class CBrenvoxView;
class CChildFrame;

inline constexpr int commandWholeSettings = 32796; // Shift+W, Alt+W
inline constexpr int commandGroupSettings = 32797; // Shift+X, Alt+X
inline constexpr int commandImportSettings = 32837;

// Registers the three commands and their enabling on a document window's frame, which finds
// its view when a command runs.
void registerSheetCommands(CChildFrame& frame);

// Whole settings: the pen sheet for a vector drawing with pens, the whole-picture sheet for a
// bitmap drawing. A confirmed change marks the document modified.
void openWholeSettings(CBrenvoxView& view, QWidget* parent);
// Import settings: the pen sheet over the plot layers imported into a bitmap drawing.
void openImportSettings(CBrenvoxView& view, QWidget* parent);
// Group settings of a bitmap drawing for the blocks in `filter` (empty: all blocks). The view
// empties its filter afterwards.
void openGroupSettings(CBrenvoxView& view, std::vector<int32_t> filter, QWidget* parent);

} // namespace brenvox
