// Commands by the system's numeric ids: handlers, enabling updates and their routing.
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <span>
#include <unordered_map>

namespace brenvox::platform {

// What an enabling update decides for one command.
struct CommandState {
    bool enabled = true;
    std::optional<bool> checked; // set by an update that shows a check mark
};

// Something commands are routed to: the view, the document, the child frame, the main frame
// and the application. A target registers a handler per command id and, where it decides the
// enabling, an update handler.
class CommandTarget {
public:
    using Handler = std::function<void()>;
    using UpdateHandler = std::function<void(CommandState&)>;

    virtual ~CommandTarget();

    void onCommand(int id, Handler handler);
    void onUpdateCommand(int id, UpdateHandler handler);

    bool hasHandler(int id) const { return m_handlers.contains(id); }
    bool hasUpdateHandler(int id) const { return m_updates.contains(id); }

    // Runs the handler of `id`; false when this target has none.
    bool handleCommand(int id);
    // Runs the update handler of `id` on `state`; false when this target has none.
    bool updateCommand(int id, CommandState& state);

private:
    std::unordered_map<int, Handler> m_handlers;
    std::unordered_map<int, UpdateHandler> m_updates;
};

// The routing order, most specific first: view, document, child frame, main frame, application.
// Absent targets are null and skipped.
using CommandChain = std::span<CommandTarget* const>;

// The first target in the chain with a handler runs it; false when none has one.
bool routeCommand(CommandChain chain, int id);

// The first target with an update handler decides; without one, a command is enabled exactly
// when some target in the chain handles it (a command nobody answers is greyed out).
CommandState routeCommandUpdate(CommandChain chain, int id);

} // namespace brenvox::platform
