// The output commands of a document window: Engrave output.
#pragma once

namespace brenvox {

class CChildFrame;

// "雕刻 输出" from the operations menu, its toolbar button and Shift+E / Alt+E.
inline constexpr int commandEngraveOutput = 32799;

// Registers the handler on the frame; the frame knows its view and its document.
void registerOutputCommands(CChildFrame& frame);

} // namespace brenvox
