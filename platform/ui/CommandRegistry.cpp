// The command registry of the main window.
#include "CommandRegistry.h"

namespace brenvox::platform {

// Links the shared actions of menus and toolbars to the command routing. A trigger goes through
// execute and a refresh through updateActions; both ask the provider for a new chain each time, so
// they follow whatever is active at that moment. Until a provider is set, neither does anything.
// The idle timer is only connected here and starts ticking with startIdleUpdates.
CommandRegistry::CommandRegistry(QObject* parent)
    : QObject(parent) {
    QObject::connect(&m_idle, &QTimer::timeout, this, [this] { updateAll(); });
}

QAction* CommandRegistry::action(int id) {
    if (QAction* existing = findAction(id))
        return existing;
    auto* created = new QAction(this);
    created->setObjectName(QString::number(id));
    created->setData(id);
    QObject::connect(created, &QAction::triggered, this, [this, id] { execute(id); });
    m_actions.emplace(id, created);
    return created;
}

QAction* CommandRegistry::findAction(int id) const {
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

int CommandRegistry::commandId(const QAction* action) {
    // 0 stands for "no command": a null action gives it, and so does an action without data, such
    // as a separator.
    return action ? action->data().toInt() : 0;
}

bool CommandRegistry::execute(int id) {
    if (!m_provider)
        return false;
    const std::vector<CommandTarget*> chain = m_provider();
    return routeCommand(chain, id);
}

void CommandRegistry::updateActions(const QList<QAction*>& actions) {
    if (!m_provider)
        return;
    const std::vector<CommandTarget*> chain = m_provider();
    for (QAction* action : actions) {
        const int id = commandId(action);
        // Routing an action without an id, or one that only opens a submenu, would find no handler
        // and grey it out.
        if (id == 0 || action->menu())
            continue;
        const CommandState state = routeCommandUpdate(chain, id);
        action->setEnabled(state.enabled);
        if (state.checked) {
            action->setCheckable(true);
            action->setChecked(*state.checked);
        }
    }
}

void CommandRegistry::updateAll() {
    QList<QAction*> all;
    for (const auto& [id, action] : m_actions)
        all << action;
    updateActions(all);
}

void CommandRegistry::attachMenu(QMenu* menu) {
    QObject::connect(menu, &QMenu::aboutToShow, this,
                     [this, menu] { updateActions(menu->actions()); });
}

void CommandRegistry::startIdleUpdates(int intervalMs) {
    m_idle.start(intervalMs);
}

} // namespace brenvox::platform
