// Window ids and posted messages.
#include "WindowMessages.h"

#include <QCoreApplication>
#include <QEvent>

#include <mutex>
#include <unordered_map>

namespace brenvox::platform {

namespace {

const QEvent::Type windowMessageEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

class WindowMessageEvent : public QEvent {
public:
    explicit WindowMessageEvent(const WindowMessage& message)
        : QEvent(windowMessageEventType)
        , m_message(message) {}
    const WindowMessage& message() const { return m_message; }

private:
    WindowMessage m_message;
};

// The registry: ids to receivers. Posting holds the lock while it queues the event, and a
// receiver withdraws its id under the same lock before it goes, so a post never reaches a
// receiver that is being destroyed; Qt drops the events still queued for a destroyed object.
struct Registry {
    std::mutex mutex;
    std::unordered_map<WindowId, WindowMessageReceiver*> receivers;
    WindowId lastId = 0;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

} // namespace

WindowMessageReceiver::WindowMessageReceiver(Handler handler, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler)) {
    Registry& reg = registry();
    const std::lock_guard lock(reg.mutex);
    do {
        ++reg.lastId;
    } while (reg.lastId == 0 || reg.receivers.contains(reg.lastId));
    m_id = reg.lastId;
    reg.receivers.emplace(m_id, this);
}

WindowMessageReceiver::~WindowMessageReceiver() {
    Registry& reg = registry();
    const std::lock_guard lock(reg.mutex);
    reg.receivers.erase(m_id);
}

bool WindowMessageReceiver::event(QEvent* event) {
    if (event->type() != windowMessageEventType)
        return QObject::event(event);
    if (m_handler)
        m_handler(static_cast<WindowMessageEvent*>(event)->message());
    return true;
}

bool postWindowMessage(WindowId window, uint32_t message, int64_t first, int64_t second) {
    Registry& reg = registry();
    const std::lock_guard lock(reg.mutex);
    const auto found = reg.receivers.find(window);
    if (found == reg.receivers.end())
        return false;
    QCoreApplication::postEvent(found->second,
                                new WindowMessageEvent(WindowMessage{message, first, second}));
    return true;
}

} // namespace brenvox::platform

extern "C" int32_t brenvoxPostWindowMessage(uint32_t window, uint32_t message, int64_t first,
                                            int64_t second) {
    return brenvox::platform::postWindowMessage(window, message, first, second) ? 1 : 0;
}
