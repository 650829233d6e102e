// The request to stop a processing run, made from another thread and polled by the run.
#pragma once

#include <atomic>

namespace brenvox {

// The engraving output dialog asks a running processing to stop (when the operator leaves it)
// and then waits for the worker; the worker polls `stopRequested()` between steps and unwinds,
// freeing what it built. Once requested, a stop stays requested.
//
// `requestStop()` may be called from any thread; `stopRequested()` only from the worker. The
// flag needs no ordering: the dialog joins the worker before it looks at what it left.
class StopRequest {
public:
    virtual ~StopRequest() = default;

    void requestStop() noexcept { m_stop.store(true, std::memory_order_relaxed); }

    // One poll of the worker.
    bool stopRequested() {
        polled();
        return m_stop.load(std::memory_order_relaxed);
    }

protected:
    // Called at every poll before the flag is read: tests stop a run at a chosen poll.
    virtual void polled() {}

private:
    std::atomic<bool> m_stop{false};
};

} // namespace brenvox
