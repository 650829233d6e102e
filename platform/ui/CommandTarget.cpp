// Command handlers and routing.
#include "CommandTarget.h"

namespace brenvox::platform {

// Stores handlers by command id and searches a chain of targets for the one that answers. Running
// and updating are separate searches, so one target may decide the enabling while another runs the
// command. Registering an id again replaces its earlier handler.
CommandTarget::~CommandTarget() = default;

void CommandTarget::onCommand(int id, Handler handler) {
    m_handlers[id] = std::move(handler);
}

void CommandTarget::onUpdateCommand(int id, UpdateHandler handler) {
    m_updates[id] = std::move(handler);
}

bool CommandTarget::handleCommand(int id) {
    const auto it = m_handlers.find(id);
    if (it == m_handlers.end())
        return false;
    // The handler may replace itself or destroy its target; run a copy.
    const Handler handler = it->second;
    handler();
    return true;
}

bool CommandTarget::updateCommand(int id, CommandState& state) {
    const auto it = m_updates.find(id);
    if (it == m_updates.end())
        return false;
    it->second(state);
    return true;
}

bool routeCommand(CommandChain chain, int id) {
    for (CommandTarget* target : chain) {
        // The first target with a handler ends the search; its handler has no way to pass the
        // command further along the chain.
        if (target && target->hasHandler(id))
            return target->handleCommand(id);
    }
    return false;
}

CommandState routeCommandUpdate(CommandChain chain, int id) {
    CommandState state;
    for (CommandTarget* target : chain) {
        // A target without an update handler leaves the state untouched, so the next one still
        // starts from the defaults.
        if (target && target->updateCommand(id, state))
            return state;
    }
    state.enabled = false;
    for (CommandTarget* target : chain) {
        if (target && target->hasHandler(id)) {
            state.enabled = true;
            break;
        }
    }
    return state;
}

} // namespace brenvox::platform
