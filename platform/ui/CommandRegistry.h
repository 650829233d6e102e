// One action per command id; triggering routes the command, updates refresh the enabling.
#pragma once

#include "CommandTarget.h"

#include <QAction>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <vector>

namespace brenvox::platform {

// The actions of the main window, keyed by command id. An action's objectName is its id in
// decimal ("32777"), its data the id. Menus and toolbars share the one action of an id, so a
// text set once shows everywhere. Triggering an action routes its command through the chain
// the provider returns at that moment; enabling and check marks are refreshed from the same
// chain when a menu is about to show and on idle (a short repeating timer).
class CommandRegistry : public QObject {
public:
    using ChainProvider = std::function<std::vector<CommandTarget*>()>;

    explicit CommandRegistry(QObject* parent = nullptr);

    void setChainProvider(ChainProvider provider) { m_provider = std::move(provider); }

    // The action of `id`, created on first use.
    QAction* action(int id);
    // The action of `id` if it exists, else null.
    QAction* findAction(int id) const;
    static int commandId(const QAction* action);

    // Routes `id` as a trigger of its action does; false when no target handles it.
    bool execute(int id);
    // Enabling and check marks of the actions from the current chain.
    void updateActions(const QList<QAction*>& actions);
    void updateAll();
    // Refreshes a menu's actions whenever it is about to show.
    void attachMenu(QMenu* menu);
    // Refreshes every action every `intervalMs` while the event loop runs.
    void startIdleUpdates(int intervalMs = 200);

private:
    ChainProvider m_provider;
    std::map<int, QAction*> m_actions;
    QTimer m_idle;
};

} // namespace brenvox::platform
