// Waiting for the driver library's end of an output, and the whole sequence of one job: load the
// library, start the job, wait, release.
#pragma once

#include "MachineJob.h"
#include "OutputProgress.h"

#include "params/InterfaceSettings.h"
#include "platform/WindowMessages.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QEventLoop;

namespace brenvox {

// A window for the progress messages (1125) of one output, with the progress they move. Lives on
// the interface thread (the thread that creates it; it needs a QCoreApplication): the library
// posts from its own thread and the handler runs from this thread's event loop.
//
// A dialog shows the progress from `changed` as the messages come and never waits; a caller
// without windows calls `wait`, which sleeps in a local event loop until the library reports
// the end: no polling, no spinning.
class OutputWatch {
public:
    using Changed = std::function<void(const OutputProgress&)>;

    // The progress starts as "开始输出" leaves it (the bar at 0, "等待...").
    explicit OutputWatch(Changed changed = {});
    ~OutputWatch();
    OutputWatch(const OutputWatch&) = delete;
    OutputWatch& operator=(const OutputWatch&) = delete;

    // The window id to hand to the library.
    platform::WindowId window() const { return m_receiver->id(); }
    const OutputProgress& progress() const { return m_progress; }

    // Blocks until the library reports the end (message 1125 with first parameter 0); other
    // events of the thread are handled meanwhile. Returns at once when it has already ended.
    const OutputProgress& wait();

private:
    OutputProgress m_progress;
    Changed m_changed;
    QEventLoop* m_loop = nullptr; // while waiting
    std::unique_ptr<platform::WindowMessageReceiver> m_receiver;
};

// How one job ended.
enum class MachineRunStatus {
    Completed,      // the library ran the job (a frame: its bytes were written)
    NotCompleted,   // the library reported the end with a failure (refused, failed or stopped)
    LibraryMissing, // the library could not be loaded; "Load Dll error" was shown
    NothingSent,    // the job was not handed over (see startMachineJob); nothing to wait for
};

struct MachineRunResult {
    MachineRunStatus status = MachineRunStatus::NothingSent;
    // The progress at the end; as started for a frame or a job that was not sent.
    OutputProgress progress;
    // NotCompleted: why, as the library says it (which file or device, what went wrong); empty
    // when the library gives no reason.
    std::string failure;
    // The machine time of a completed job on a machine that reports it (our simulated one).
    std::optional<double> machineSeconds;
    // What jobs on the job's port run with, from a library that says; for a time estimate.
    std::optional<MotraskMotion> motion;
};

// The sequence of a caller that does one job: loads the driver library (the output dialog's
// functions), starts the job on a fresh control record, waits for the end of an output (a frame
// does not report one; it pauses with `pause` after its bytes), and releases the library with
// QX_StopNow. A job that was not handed over releases the library without stopping it. Needs a
// QCoreApplication on the calling thread. `changed` sees the progress at every message.
[[nodiscard]] MachineRunResult
runMachineJob(MachineJob& job, const InterfaceSettings& settings,
              const std::string& libraryName = DriverLibrary::defaultName,
              const FramePause& pause = sleepPause, const OutputWatch::Changed& changed = {});

} // namespace brenvox
