// Waiting for the end of an output, and one job from loading the library to releasing it.
#include "MachineRun.h"

#include <QEventLoop>

namespace brenvox {

// Turns the library's window messages into progress and runs one job around them. An OutputWatch
// owns a receiver whose handler updates the progress, tells the caller and ends a waiting loop.
// runMachineJob hands the receiver's window id to startMachineJob, sleeps in wait, then asks the
// library for the outcome before releasing it. A frame skips the watch and passes window 0.
OutputWatch::OutputWatch(Changed changed)
    : m_changed(std::move(changed)) {
    // start replaces the whole progress, so it runs before a receiver exists that could deliver a
    // message.
    m_progress.start();
    m_receiver = std::make_unique<platform::WindowMessageReceiver>(
        [this](const platform::WindowMessage& message) {
            if (message.message != outputProgressMessage)
                return;
            m_progress.apply(message.first, message.second);
            if (m_changed)
                m_changed(m_progress);
            // m_loop is null outside wait. An end that comes earlier only marks the progress
            // finished, which wait checks first.
            if (m_progress.finished() && m_loop)
                m_loop->quit();
        });
}

// Members are destroyed in reverse order, so the receiver, declared last, goes before the progress
// and callback its handler uses.
OutputWatch::~OutputWatch() = default;

const OutputProgress& OutputWatch::wait() {
    if (m_progress.finished())
        return m_progress;
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
    // The loop is a local object; a later message must not find a pointer to it.
    m_loop = nullptr;
    return m_progress;
}

MachineRunResult runMachineJob(MachineJob& job, const InterfaceSettings& settings,
                               const std::string& libraryName, const FramePause& pause,
                               const OutputWatch::Changed& changed) {
    MachineRunResult result;
    result.progress.start();
    DriverLibrary library;
    if (library.load(DriverFunctionSet::Output, libraryName) != DriverLoadStatus::Loaded) {
        result.status = MachineRunStatus::LibraryMissing;
        return result;
    }
    DriverControl control = makeDriverControl();
    std::optional<FileJob> fileJob; // read by the library until it is released
    if (job.choice == OutputChoice::Frame) {
        // The frame's bytes are written synchronously; no progress follows.
        if (startMachineJob(library, control, job, 0, fileJob, settings, pause) !=
            OutputStartResult::Sent) {
            result.status = MachineRunStatus::NothingSent;
            return result; // nothing runs that would need stopping
        }
        library.release(DriverLibrary::StopFirst::Yes);
        result.status = MachineRunStatus::Completed;
        return result;
    }
    OutputWatch watch(changed);
    if (startMachineJob(library, control, job, watch.window(), fileJob, settings) !=
        OutputStartResult::Sent) {
        result.status = MachineRunStatus::NothingSent;
        return result;
    }
    result.motion = library.motionSettings(job.record.port);
    result.progress = watch.wait();
    // Both answers come from the loaded library, so they are read before the release.
    if (result.progress.finishCode() != 0)
        result.failure = library.jobFailure();
    else
        result.machineSeconds = library.machineSeconds();
    library.release(DriverLibrary::StopFirst::Yes);
    result.status = result.progress.finishCode() == 0 ? MachineRunStatus::Completed
                                                      : MachineRunStatus::NotCompleted;
    return result;
}

} // namespace brenvox
