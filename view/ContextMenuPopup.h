// The context menu's window: menu 136 built anew at each right-button press, with its own items.
#pragma once

#include "ContextMenu.h"

#include "platform/ui/CommandTarget.h"
#include "platform/ui/ResourceSet.h"
#include "platform/ui/ScrollView.h"

#include <QMenu>
#include <QPoint>

#include <functional>
#include <vector>

namespace brenvox {

// The routing of a view's commands: the view, its document's commands, its frame, the main
// frame and the application, as far as the view sits in them.
std::vector<platform::CommandTarget*> viewCommandChain(platform::ScrollView& view);

// The first popup of menu 136 with actions of its own (the menus' shared actions keep their
// texts): objectName "136", each item's objectName its command id, its text from the text
// table, greyed by the document's facts and whenever no target of the chain enables it (a
// command whose window is missing shows disabled, not silent). Choosing an item routes its
// command through the chain the provider gives at that moment. Without the resource the items
// come without separators.
QMenu* makeContextMenu(const platform::ResourceSet* resources, const ViewCommandFacts& facts,
                       const std::function<std::vector<platform::CommandTarget*>()>& chain,
                       QWidget* parent);

// Builds the menu for the view and pops it up at the client position; it deletes itself when
// it closes.
QMenu* popupContextMenu(platform::ScrollView& view, const platform::ResourceSet* resources,
                        const ViewCommandFacts& facts, QPoint client);

} // namespace brenvox
