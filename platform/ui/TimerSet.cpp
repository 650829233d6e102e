// Timers by id.
#include "TimerSet.h"

namespace brenvox::platform {

// Keeps one QTimer per id and forwards its timeouts to the callback; a killed timer stays in the
// map, stopped, so a later setTimer reuses it with its one connection.
TimerSet::TimerSet(QObject* owner, Callback callback)
    : m_owner(owner)
    , m_callback(std::move(callback)) {}

void TimerSet::setTimer(int id, int intervalMs) {
    std::unique_ptr<QTimer>& timer = m_timers[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        timer->moveToThread(m_owner->thread());
        // The isActive check drops a timeout that is handled after killTimer.
        QObject::connect(timer.get(), &QTimer::timeout, m_owner, [this, id] {
            if (isActive(id))
                m_callback(id);
        });
    }
    timer->start(intervalMs);
}

void TimerSet::killTimer(int id) {
    const auto it = m_timers.find(id);
    if (it != m_timers.end())
        it->second->stop();
}

bool TimerSet::isActive(int id) const {
    const auto it = m_timers.find(id);
    return it != m_timers.end() && it->second->isActive();
}

} // namespace brenvox::platform
