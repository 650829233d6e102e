// The machine operation command of a document window and the window of its panel.
#pragma once

#include "CChildFrame.h"

#include "platform/ui/ApplicationBase.h"
#include "platform/ui/WidgetServices.h"
#include "view/ContextMenu.h"

namespace brenvox {

// Lets the services show the machine operation panel (266) in its window.
void registerMachineWindows(platform::WidgetServices& services);

// Machine operation (32832, also on the main tool bar) on the frame's document: runs the panel
// modally and afterwards, however it was closed, puts its data-coordinate position into the first
// byte of the document's value. The panel's port goes to the application's profile ("Com",
// "value").
void addMachineCommands(CChildFrame& frame, platform::ApplicationBase& application);

} // namespace brenvox
