// Timers by numeric id, as windows and dialogs of the system start and stop them.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

namespace brenvox::platform {

// Repeating timers keyed by id. Setting an id that runs restarts it with the new interval;
// each timeout calls the callback with the id until the timer is killed. The timers fire on
// the thread of `owner`.
class TimerSet {
public:
    using Callback = std::function<void(int id)>;

    TimerSet(QObject* owner, Callback callback);

    void setTimer(int id, int intervalMs);
    void killTimer(int id);
    bool isActive(int id) const;

private:
    QObject* m_owner;
    Callback m_callback;
    std::map<int, std::unique_ptr<QTimer>> m_timers;
};

} // namespace brenvox::platform
