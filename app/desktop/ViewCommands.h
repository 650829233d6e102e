// The enabling of a document window's view commands by its document, and Shift+G.
#pragma once

#include "CChildFrame.h"

namespace brenvox {

// On the frame: Add pen, Delete, Undo, Group settings, Adjust line, Adjust rectangle, Import
// settings and Import are enabled as the document allows, and only while some target of the
// window's routing carries the command out (a command whose window is missing stays greyed).
// A view that decides a command's enabling itself comes first in the routing and keeps it, and so
// does a command whose enabling was registered on the frame before.
// Machine settings (32798, Shift+G) is accepted and does nothing.
void addViewCommands(CChildFrame& frame);

} // namespace brenvox
