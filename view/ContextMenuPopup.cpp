// The context menu's window.
#include "ContextMenuPopup.h"

#include "platform/ui/ApplicationBase.h"
#include "platform/ui/MdiChildFrame.h"
#include "platform/ui/MdiMainFrame.h"
#include "texts/TextTable.h"

#include <QAction>

namespace brenvox {

// Builds the drawing's context menu and sends a chosen item along the view's command chain.
// popupContextMenu hands makeContextMenu a provider that wraps viewCommandChain; it runs once
// while the menu is built, to settle what is greyed, and again at each choice, so the route
// follows the view's parents at that moment. The chain climbs from the view and stops at the main
// frame; a view without a parent gives a chain of itself alone.
std::vector<platform::CommandTarget*> viewCommandChain(platform::ScrollView& view) {
    std::vector<platform::CommandTarget*> chain{&view};
    for (QWidget* widget = view.parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto* frame = dynamic_cast<platform::MdiChildFrame*>(widget)) {
            if (platform::CommandTarget* document = frame->documentCommands())
                chain.push_back(document);
            chain.push_back(frame);
        } else if (auto* main = dynamic_cast<platform::MdiMainFrame*>(widget)) {
            chain.push_back(main);
            chain.push_back(&main->application());
            break;
        }
    }
    return chain;
}

QMenu* makeContextMenu(const platform::ResourceSet* resources, const ViewCommandFacts& facts,
                       const std::function<std::vector<platform::CommandTarget*>()>& chain,
                       QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QString::number(contextMenuId));
    const std::vector<platform::CommandTarget*> targets = chain();
    const auto addItem = [&](const ContextMenuItem& item) {
        auto* action = new QAction(interfaceText(item.segment, item.entry), menu);
        action->setObjectName(QString::number(item.command));
        action->setData(item.command);
        // Both tests must pass. The enabled state is settled here once and is not refreshed while
        // the menu stays open.
        const bool enabled = !contextMenuGrays(item.command, facts) &&
                             platform::routeCommandUpdate(targets, item.command).enabled;
        action->setEnabled(enabled);
        const int id = item.command;
        // The provider and the id are captured by value, because this function's parameters and
        // locals are gone when an item is chosen.
        QObject::connect(action, &QAction::triggered, menu, [chain, id] {
            const std::vector<platform::CommandTarget*> now = chain();
            platform::routeCommand(now, id);
        });
        menu->addAction(action);
    };
    const auto findItem = [](int command) -> const ContextMenuItem* {
        for (const ContextMenuItem& item : contextMenuItems())
            if (item.command == command)
                return &item;
        // Null marks a resource entry that has no row in the table; the loop over the popup then
        // leaves it out.
        return nullptr;
    };
    const platform::MenuItemResource* popup = nullptr;
    if (resources)
        if (const auto found = resources->menus.find(contextMenuId);
            found != resources->menus.end() && !found->second.popups.empty())
            popup = &found->second.popups.front();
    // Missing resources, a missing menu and a menu without popups all end here, with the plain
    // table as the menu.
    if (!popup) {
        for (const ContextMenuItem& item : contextMenuItems())
            addItem(item);
        return menu;
    }
    for (const platform::MenuItemResource& entry : popup->items) {
        if (entry.separator)
            menu->addSeparator();
        else if (const ContextMenuItem* item = findItem(entry.id))
            addItem(*item);
    }
    return menu;
}

QMenu* popupContextMenu(platform::ScrollView& view, const platform::ResourceSet* resources,
                        const ViewCommandFacts& facts, QPoint client) {
    platform::ScrollView* target = &view;
    QMenu* menu = makeContextMenu(
        resources, facts, [target] { return viewCommandChain(*target); }, &view);
    // The returned pointer is good only until the menu closes, and popup does not wait for that.
    // The view is also the menu's parent, so the pointer held by the provider does not outlive the
    // view.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(view.viewport()->mapToGlobal(client));
    return menu;
}

} // namespace brenvox
