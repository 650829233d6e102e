// The exported functions of the library: calls taken, jobs run on a thread of their own,
// progress posted to the caller's window.
#include "CallLog.h"
#include "Configuration.h"
#include "FrameCommands.h"
#include "GcodeFile.h"
#include "JobPlan.h"
#include "Motrask.h"
#include "SerialMachine.h"
#include "SimulatedMachine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace motrask {

namespace {

// Everything the library keeps between calls. One job or serial operation runs at a time on the
// worker thread: a call that needs the simulated machine waits for it first, a serial operation
// is refused while one runs (it would wait for the machine), QX_StopNow ends it.
class Library {
public:
    // Joins the worker: destroying a std::thread that is still joinable would end the program.
    ~Library() { stopAndWait(); }

    // The code run on the worker never takes this mutex, so a call may wait for the worker while
    // holding it. Pause, resume and the failure text do without it and therefore get through
    // during such a wait.
    std::mutex calls; // the calls are serialised
    std::atomic<MotraskPostMessage> post{nullptr};
    std::atomic<uint32_t> stateWindow{0};
    // Has no lock here: the worker drives it during a simulated job, so a call may touch it only
    // after waitForJob or once running() is false.
    SimulatedMachine machine;
    GrblRequests requests; // stop and hold of the running job
    // The points read by the last serial QX_LookMachinePos, for QX_GetMachinePosData.
    std::mutex pointsMutex;
    // Empty while no unread serial points are waiting.
    std::optional<MachinePointTable> serialPoints;

    // Runs the plan on the sink (a .out file or a serial controller), or on the simulated
    // machine without one. A refused job (with its reason in `refusal`) only reports that it
    // failed.
    void startJob(MachinePlan plan, std::unique_ptr<JobSink> sink, uint32_t window,
                  uint32_t message, std::string refusal);
    // Runs a serial panel operation on the worker thread, between state messages; false when a
    // job or operation is still running.
    bool startOperation(std::function<void()> operation);
    // Turns false shortly before the thread itself ends, so a finished worker may still need
    // joining.
    bool running() const { return m_running.load(); }
    std::string failure() const {
        const std::lock_guard lock(m_failureMutex);
        return m_failure;
    }
    // An empty text stands for no failure; each new job or operation starts by setting it.
    void setFailure(std::string text) {
        const std::lock_guard lock(m_failureMutex);
        m_failure = std::move(text);
    }
    std::optional<double> machineSeconds() const {
        const std::lock_guard lock(m_failureMutex);
        return m_machineSeconds;
    }
    void setMachineSeconds(std::optional<double> seconds) {
        const std::lock_guard lock(m_failureMutex);
        m_machineSeconds = seconds;
    }
    // The stop flag may be cleared only after the join, or the worker could miss it. Clearing hold
    // keeps the next job from starting held. With no worker the flags are just set and reset. The
    // worker must not call this, since a thread cannot join itself.
    void stopAndWait() {
        requests.stop = true;
        if (m_worker.joinable())
            m_worker.join();
        requests.stop = false;
        requests.hold = false;
    }
    void waitForJob() {
        // Needed even after the job has finished: assigning a new thread to a joinable std::thread
        // ends the program.
        if (m_worker.joinable())
            m_worker.join();
    }
    void postTo(uint32_t window, uint32_t message, int64_t first, int64_t second) const {
        // The pointer is loaded once, so a disconnect between the test and the call cannot turn it
        // null.
        if (const MotraskPostMessage function = post.load(); function && window != 0)
            function(window, message, first, second);
    }
    void postState(int64_t state) const {
        postTo(stateWindow.load(), MOTRASK_STATE_MESSAGE, state, 0);
    }

private:
    // Started and joined only with `calls` held, or in the destructor.
    std::thread m_worker;
    std::atomic<bool> m_running{false};
    // Guards both the failure text and the machine time, which the worker writes and callers read;
    // mutable so that the const getters can lock it.
    mutable std::mutex m_failureMutex;
    std::string m_failure;                  // why the last job did not complete
    std::optional<double> m_machineSeconds; // of the last job on the simulated machine
};

// Built by the first call that needs it, which C++ makes thread-safe; its destruction at exit ends
// the worker.
Library& library() {
    static Library instance;
    return instance;
}

// Prepares the shared state on the caller's thread, then hands plan and sink to the worker. A
// refused job takes the same way, so its caller learns the outcome from the finishing message like
// that of any other job.
void Library::startJob(MachinePlan plan, std::unique_ptr<JobSink> sink, uint32_t window,
                       uint32_t message, std::string refusal) {
    waitForJob();
    // Both results are emptied before the worker starts, so what is read after the finishing
    // message belongs to this job. The time stays empty for a file or a controller.
    setFailure({});
    setMachineSeconds(std::nullopt);
    requests.hold = false;
    // Set here and not on the worker, so that a call arriving before the thread gets going already
    // sees the job.
    m_running = true;
    // The closure owns the plan and the sink, so both live as long as the job; `this` stays valid
    // because the destructor joins the thread.
    m_worker = std::thread([this, plan = std::move(plan), sink = std::move(sink), window, message,
                            refusal = std::move(refusal)]() mutable {
        if (!refusal.empty()) {
            // Stored before the message, as its receiver may ask for the reason straight away. No
            // total and no state message is posted for a refused job.
            setFailure(std::move(refusal));
            postTo(window, message, MOTRASK_PROGRESS_FINISHED, 1);
            m_running = false;
            return;
        }
        const int64_t total = plan.totalUnits();
        // The cast gives null for a null sink too. That leaves three cases: no sink is the
        // simulated machine, a SerialMachine is a controller, anything else is a file, which posts
        // no state messages.
        auto* serial = dynamic_cast<SerialMachine*>(sink.get());
        const bool onMachine = !sink || serial;
        postTo(window, message, MOTRASK_PROGRESS_TOTAL, total);
        if (onMachine)
            postState(MOTRASK_STATE_RUNNING);
        // About a hundred progress messages per job, and the last one at the end.
        const int64_t every = std::max<int64_t>(total / 100, 1);
        int64_t posted = 0;
        // Posts when `done` enters another step of `every` units. With a total of 1000 the step is
        // 10: 9 posts nothing (0 against 0), 10 does (1 against 0), then nothing until 20. Below
        // 200 units the step is 1 and each change is posted.
        auto progress = [&](int64_t done) {
            if (done / every != posted / every || done == total) {
                posted = done;
                postTo(window, message, MOTRASK_PROGRESS_DONE, done);
            }
        };
        // A controller's progress is what it acknowledged; the time left follows from where its
        // status reports find the machine.
        if (serial) {
            // Plan and callbacks are set before runPlan starts. The callbacks refer to locals of
            // this function, so the controller must not call them after it returns.
            serial->expectPlan(plan);
            // Capped, so that the window never sees more units done than the total it was told.
            serial->onProgress = [&](int64_t done) { progress(std::min(done, total)); };
            serial->onTimeLeft = [&](double seconds) {
                // Rounded to whole seconds, 90.6 becoming 91; the cap keeps a huge estimate within
                // what llround can return.
                postTo(window, message, MOTRASK_PROGRESS_TIME_LEFT,
                       std::llround(std::min(seconds, 1e9)));
            };
        }
        JobSink& target = sink ? *sink : static_cast<JobSink&>(machine);
        // For a controller the counts from runPlan are dropped, because onProgress reports in
        // their place. Otherwise they go straight to `progress`.
        const bool ran = runPlan(plan, target, requests.stop,
                                 serial ? std::function<void(int64_t)>([](int64_t) {})
                                        : std::function<void(int64_t)>(progress));
        // Brings the display to the full total even if the last acknowledged count fell short of
        // it.
        if (ran && serial)
            progress(total);
        // Also done for a stopped or failed run, which then shows the time up to its end.
        if (!sink)
            setMachineSeconds(machine.lastJobSeconds());
        if (!ran) {
            // The sink's own reason comes first, then the stop request, then a general text. The
            // stop flag can still be read here because stopAndWait clears it only after this
            // thread has ended.
            const std::string why = target.failure();
            setFailure(!why.empty()           ? why
                       : requests.stop.load() ? "the job was stopped"
                                              : "the job failed");
        }
        // Free before the last messages: their receiver may start the next job at once.
        m_running = false;
        if (onMachine)
            postState(MOTRASK_STATE_DONE);
        postTo(window, message, MOTRASK_PROGRESS_FINISHED, ran ? 0 : 1);
    });
}

// Refuses at once where startJob would wait. The operation stores its own failure text, which is
// therefore in place before the done state is posted.
bool Library::startOperation(std::function<void()> operation) {
    if (m_running)
        return false;
    // The last worker may be finished but not yet joined.
    waitForJob();
    setFailure({});
    requests.stop = false;
    requests.hold = false;
    m_running = true;
    m_worker = std::thread([this, operation = std::move(operation)] {
        postState(MOTRASK_STATE_RUNNING);
        operation();
        // Cleared before the done message, whose receiver may start the next operation at once.
        m_running = false;
        postState(MOTRASK_STATE_DONE);
    });
    return true;
}

// The serial controller configured for a port, or null for the simulated machine.
std::unique_ptr<SerialMachine> serialMachineFor(int32_t port, const Configuration& configuration,
                                                GrblRequests& requests) {
    // This lookup alone decides between controller and simulation; the port number itself is not
    // checked here.
    const Configuration::SerialPortSetting* setting = configuration.serialPort(port);
    if (!setting)
        return nullptr;
    return std::make_unique<SerialMachine>(*setting, configuration, requests);
}

// Searches only within the field. A 148-byte path field without a zero gives an empty string
// instead of running on into the fields behind it.
std::string zeroTerminated(const char* field, std::size_t size) {
    const void* zero = std::memchr(field, 0, size);
    return zero ? std::string(field) : std::string();
}

} // namespace

} // namespace motrask

using namespace motrask;

extern "C" {

// Turns the caller's data into a plan, picks a file, a controller or the simulated machine to
// receive it, and starts the worker. Returns 1 even for a refused job, whose outcome arrives by
// message; 0 means a null argument or an unknown source, and then nothing is posted.
MOTRASK_EXPORT int32_t QX_DataProcess(DriverControl* control, void* job) {
    Library& lib = library();
    const std::lock_guard lock(lib.calls);
    const Configuration configuration = readConfiguration();
    CallLine line("QX_DataProcess");
    if (!control || !job) {
        appendToLog(configuration.logPath,
                    line.add("control", control ? "set" : "null").add("job", job ? "set" : "null"));
        return 0;
    }
    line.add("source", int64_t{control->source})
        .add("size", int64_t{control->fileJobSize})
        .add("shortestPath", int64_t{control->shortestPath})
        .add("position", int64_t{control->dataCoordinatePosition})
        .add("window", int64_t{control->window})
        .add("message", int64_t{control->message});

    // Filled by planJob or readGcode, depending on the source. After that the worker needs nothing
    // from the caller's record.
    MachinePlan plan;
    std::unique_ptr<JobSink> fileSink;
    std::string refusal; // why the job is refused; empty: it runs
    int32_t port = 0;    // the machine's port number
    const std::string tooLarge = "the job is beyond the machine's range: more than " +
                                 std::to_string(configuration.maxUnits) + " steps";
    if (control->source == MOTRASK_SOURCE_JOB) {
        // The cast holds only for this source; the type behind `job` is known from control->source
        // alone.
        const OutputJob& outputJob = *static_cast<const OutputJob*>(job);
        const std::string path = zeroTerminated(outputJob.filePath, sizeof outputJob.filePath);
        line.add("target", int64_t{outputJob.target})
            .add("port", int64_t{outputJob.port})
            .add("anchor", int64_t{outputJob.anchorMode})
            .add("width", outputJob.widthMm)
            .add("height", outputJob.heightMm)
            .add("offsetX", outputJob.offsetXMm)
            .add("offsetY", outputJob.offsetYMm)
            .add("array", int64_t{outputJob.arrayFlag})
            .add("rows", int64_t{outputJob.rows})
            .add("columns", int64_t{outputJob.columns})
            .add("columnSpacing", outputJob.columnSpacingMm)
            .add("rowSpacing", outputJob.rowSpacingMm)
            .add("feedCount", int64_t{outputJob.feedCount})
            .add("feedLength", outputJob.feedLengthMm)
            .add("closure", outputJob.closureCompensationMm)
            .add("file", path);
        port = outputJob.port;
        // Planned on the caller's thread, because the record and its layer rings may be gone once
        // this call returns.
        if (planJob(outputJob, *control, configuration, plan) != PlanStatus::Planned)
            refusal = tooLarge;
        // The sink is made for a refused job as well; having one keeps a file job away from the
        // machine selection below.
        if (outputJob.target == MOTRASK_TARGET_FILE) {
            fileSink = std::make_unique<GcodeWriter>(path, configuration);
            // A planning refusal found earlier keeps its place as the reason.
            if (path.empty() && refusal.empty())
                refusal = "the job names no output file";
        }
    } else if (control->source == MOTRASK_SOURCE_FILE_JOB) {
        const auto* bytes = static_cast<const uint8_t*>(job);
        // Tested before anything behind the header is read. A size of 328 leaves an empty file
        // part, 327 is refused, and 5000 leaves 4672 bytes.
        if (control->fileJobSize >= MOTRASK_FILE_JOB_HEADER_SIZE) {
            std::memcpy(&port, bytes + offsetof(OutputJob, port), sizeof port);
            // The subtraction cannot wrap after the test above. The span only views the caller's
            // buffer, so it must not be kept beyond this call.
            const std::span<const uint8_t> outBytes(bytes + MOTRASK_FILE_JOB_HEADER_SIZE,
                                                    static_cast<std::size_t>(control->fileJobSize) -
                                                        MOTRASK_FILE_JOB_HEADER_SIZE);
            const OutputJob* header = static_cast<const OutputJob*>(job);
            // Used only to name the file in a refusal; the contents come from the buffer.
            const std::string path = zeroTerminated(header->filePath, sizeof header->filePath);
            switch (readGcode(outBytes, configuration, plan)) {
            case GcodeReadStatus::Read:
                break;
            case GcodeReadStatus::NotOurs:
                refusal = (path.empty() ? std::string("the file") : path) +
                          " is not an output file (it does not start with \"" + gcodeSignature +
                          "\")";
                break;
            case GcodeReadStatus::TooLarge:
                refusal = tooLarge;
                break;
            }
        } else {
            // The port stays 0 in this case.
            refusal = "the file job is shorter than its header";
        }
        line.add("port", int64_t{port});
    } else {
        // An unknown source is logged and refused without a message.
        appendToLog(configuration.logPath, line);
        return 0;
    }
    appendToLog(configuration.logPath, line);
    std::unique_ptr<JobSink> sink = std::move(fileSink);
    if (!sink) {
        if (auto serial = serialMachineFor(port, configuration, lib.requests)) {
            // No other job can start between this test and startJob, since both happen with
            // `calls` held. The refusal goes out by message, hence the result 1.
            if (lib.running()) {
                // Waiting would hold the caller until the controller is done.
                lib.setFailure(configuration.serialPort(port)->device +
                               ": a job is still running on this controller");
                lib.postTo(control->window, control->message, MOTRASK_PROGRESS_FINISHED, 1);
                return 1;
            }
            sink = std::move(serial);
        } else {
            // configure must not change the machine while a job is running on it, so the wait
            // comes first.
            lib.waitForJob();
            lib.machine.configure(configuration);
        }
    }
    lib.startJob(std::move(plan), std::move(sink), control->window, control->message,
                 std::move(refusal));
    return 1;
}

// On a controller the decoded moves run on the worker and the call returns at once; on the
// simulated machine they run here, before it returns.
MOTRASK_EXPORT int32_t QX_WriteData(int32_t port, const uint8_t* bytes, int32_t count) {
    Library& lib = library();
    const std::lock_guard lock(lib.calls);
    const Configuration configuration = readConfiguration();
    // Null bytes or a count below 1 give an empty span, so the call can be logged before it is
    // refused and a negative count never becomes a huge size.
    const std::span<const uint8_t> data(bytes, bytes && count > 0 ? count : 0);
    appendToLog(configuration.logPath, CallLine("QX_WriteData")
                                           .add("port", int64_t{port})
                                           .add("count", int64_t{count})
                                           .bytes("bytes", data));
    if (!bytes || count <= 0)
        return 0;
    const FrameProgram program = decodeFrameCommands(data);
    // Bytes that set no speed trace at travel speed; without a power command the power is 0.
    const double frameSpeed = program.speedMmPerS.value_or(configuration.travelSpeedMmPerS);
    const double framePower = program.maxPower.value_or(0.0);
    if (auto serial = serialMachineFor(port, configuration, lib.requests)) {
        // std::function needs a copyable callable, which a captured unique_ptr would prevent;
        // hence the shared_ptr. The same holds for the other serial operations below.
        const bool started =
            lib.startOperation([serial = std::shared_ptr<SerialMachine>(std::move(serial)), program,
                                framePower, frameSpeed, &lib] {
                if (!serial->traceFrame(program, framePower, frameSpeed))
                    lib.setFailure(serial->failure());
            });
        // Malformed bytes show only in the result: the moves that the decoder returned are run all
        // the same.
        return started && program.wellFormed ? 1 : 0;
    }
    lib.waitForJob();
    lib.setFailure({});
    lib.machine.configure(configuration);
    lib.postState(MOTRASK_STATE_RUNNING);
    const double speed = program.speedMmPerS.value_or(configuration.travelSpeedMmPerS);
    const double power = program.maxPower.value_or(0.0);
    // Command axes count from 0 and axisMove counts from 1, and distances change from micrometres
    // to millimetres: axis 0 with 12500 becomes axis 1 with 12.5.
    for (const FrameProgram::Move& move : program.moves)
        lib.machine.axisMove(move.axis + 1, move.micrometres / 1000.0, move.cut, power, speed);
    lib.machine.endOperations();
    lib.postState(MOTRASK_STATE_DONE);
    return program.wellFormed ? 1 : 0;
}

// For a controller 1 means that the move was started, and a later failure is found through
// MotraskJobFailure. For the simulated machine the move is over on return and the result is its
// own.
MOTRASK_EXPORT int32_t QX_SoloAxisMove(int32_t axis, double distanceMm, int32_t laserOn,
                                       int32_t power, double speedMmPerS, int32_t port,
                                       int32_t reserved) {
    Library& lib = library();
    const std::lock_guard lock(lib.calls);
    const Configuration configuration = readConfiguration();
    appendToLog(configuration.logPath, CallLine("QX_SoloAxisMove")
                                           .add("axis", int64_t{axis})
                                           .add("distance", distanceMm)
                                           .add("laser", int64_t{laserOn})
                                           .add("power", int64_t{power})
                                           .add("speed", speedMmPerS)
                                           .add("port", int64_t{port})
                                           .add("reserved", int64_t{reserved}));
    if (auto serial = serialMachineFor(port, configuration, lib.requests)) {
        // A controller takes X, Y, Z and the feed axis; 4 to 6 are refused.
        const bool valid = (axis >= 1 && axis <= 3) || axis == MOTRASK_AXIS_FEED;
        // Checked before startOperation, so a refused move posts no state messages and leaves the
        // last failure text alone.
        return valid && std::isfinite(distanceMm) &&
                       lib.startOperation(
                           [serial = std::shared_ptr<SerialMachine>(std::move(serial)), axis,
                            distanceMm, speedMmPerS, &lib] {
                               // A controller moves with the laser off and power 0, whatever the
                               // caller passed for them.
                               if (!serial->axisMove(axis, distanceMm, false, 0, speedMmPerS))
                                   lib.setFailure(serial->failure());
                           })
                   ? 1
                   : 0;
    }
    lib.waitForJob();
    lib.setFailure({});
    lib.machine.configure(configuration);
    lib.postState(MOTRASK_STATE_RUNNING);
    // The power is brought into range and not refused: 12000 becomes 10000, -5 becomes 0.
    const bool moved = lib.machine.axisMove(axis, distanceMm, laserOn != 0,
                                            std::clamp(power, 0, 10000), speedMmPerS);
    lib.machine.endOperations();
    lib.postState(MOTRASK_STATE_DONE);
    return moved ? 1 : 0;
}

MOTRASK_EXPORT int32_t QX_SetPos(int32_t code, int32_t pointNumber, int32_t port,
                                 int32_t reserved) {
    Library& lib = library();
    const std::lock_guard lock(lib.calls);
    appendToLog(readConfiguration().logPath, CallLine("QX_SetPos")
                                                 .add("code", int64_t{code})
                                                 .add("point", int64_t{pointNumber})
                                                 .add("port", int64_t{port})
                                                 .add("reserved", int64_t{reserved}));
    const Configuration configuration = readConfiguration();
    if (auto serial = serialMachineFor(port, configuration, lib.requests)) {
        // A controller can only store the anchor or make the current position home; the other
        // codes are refused before a worker is started.
        if (code != MOTRASK_SETPOS_ANCHOR && code != MOTRASK_SETPOS_HOME_CURRENT)
            return 0;
        return lib.startOperation([serial = std::shared_ptr<SerialMachine>(std::move(serial)), code,
                                   pointNumber, &lib] {
            if (!serial->setPosition(code, pointNumber))
                lib.setFailure(serial->failure());
        })
                   ? 1
                   : 0;
    }
    // On the simulated machine the change is made within the call, without state messages.
    lib.waitForJob();
    lib.setFailure({});
    return lib.machine.setPosition(code, pointNumber) ? 1 : 0;
}

MOTRASK_EXPORT int32_t QX_LookMachinePos(int32_t port, int32_t reserved) {
    Library& lib = library();
    const std::lock_guard lock(lib.calls);
    appendToLog(readConfiguration().logPath, CallLine("QX_LookMachinePos")
                                                 .add("port", int64_t{port})
                                                 .add("reserved", int64_t{reserved}));
    const Configuration configuration = readConfiguration();
    if (auto serial = serialMachineFor(port, configuration, lib.requests)) {
        {
            // Older points are dropped first, so that QX_GetMachinePosData cannot hand them out as
            // the answer to this request.
            const std::lock_guard points(lib.pointsMutex);
            lib.serialPoints.reset();
        }
        // The points arrive on the worker; QX_GetMachinePosData returns 0 until they are in.
        return lib.startOperation(
                   [serial = std::shared_ptr<SerialMachine>(std::move(serial)), &lib] {
                       // Filled without the lock, which is taken only for the final copy;
                       // QX_GetMachinePosData is then never held up by the talk with the
                       // controller.
                       MachinePointTable table;
                       if (!serial->requestPoints() || !serial->readPoints(table)) {
                           lib.setFailure(serial->failure());
                           return;
                       }
                       const std::lock_guard points(lib.pointsMutex);
                       lib.serialPoints = table;
                   })
                   ? 1
                   : 0;
    }
    lib.waitForJob();
    lib.setFailure({});
    return lib.machine.requestPoints() ? 1 : 0;
}

// Tries the points of a finished serial reading first, then those of the simulated machine. After
// a serial request a caller can repeat the call until it returns 1.
MOTRASK_EXPORT int32_t QX_GetMachinePosData(MachinePointTable* table, int32_t* ignored) {
    Library& lib = library();
    const std::lock_guard lock(lib.calls);
    appendToLog(readConfiguration().logPath, CallLine("QX_GetMachinePosData")
                                                 .add("table", table ? "set" : "null")
                                                 .add("ignored", ignored ? "set" : "null"));
    if (!table)
        return 0;
    if (ignored)
        *ignored = 0;
    {
        const std::lock_guard points(lib.pointsMutex);
        if (lib.serialPoints) {
            *table = *lib.serialPoints;
            // One reading is handed out once.
            lib.serialPoints.reset();
            return 1;
        }
    }
    // Also true during a job, which keeps this call from reading the simulated machine while the
    // worker drives it.
    if (lib.running())
        return 0; // a serial operation is still reading them
    return lib.machine.readPoints(*table) ? 1 : 0;
}

// When this returns the worker has ended and has already posted its finishing message. With
// nothing running it still returns 1.
MOTRASK_EXPORT int32_t QX_StopNow(void) {
    Library& lib = library();
    const std::lock_guard lock(lib.calls);
    appendToLog(readConfiguration().logPath, CallLine("QX_StopNow"));
    lib.stopAndWait();
    return 1;
}

// Gives 0 whatever is running; the progress of a job comes by message only.
MOTRASK_EXPORT int32_t QX_GetDataStatus(void) {
    Library& lib = library();
    const std::lock_guard lock(lib.calls);
    appendToLog(readConfiguration().logPath, CallLine("QX_GetDataStatus"));
    return 0;
}

// Takes no `calls` lock, so a job can be held while another call waits for it. A hold set with
// nothing running has no lasting effect, as each start clears it.
MOTRASK_EXPORT int32_t MotraskPause(void) {
    Library& lib = library();
    lib.requests.hold = true;
    return lib.running() ? 1 : 0;
}

MOTRASK_EXPORT int32_t MotraskResume(void) {
    Library& lib = library();
    lib.requests.hold = false;
    return lib.running() ? 1 : 0;
}

MOTRASK_EXPORT int32_t MotraskJobFailure(char* text, int32_t capacity) {
    // One copy serves both the text and the length, so they agree even if the worker stores a new
    // reason meanwhile.
    const std::string failure = library().failure();
    if (text && capacity > 0) {
        // One byte is kept for the zero: with a capacity of 10, a reason of 24 bytes is cut to 9
        // and 24 is returned, which tells the caller how much room it needs.
        const std::size_t count = std::min(failure.size(), static_cast<std::size_t>(capacity - 1));
        std::memcpy(text, failure.data(), count);
        text[count] = '\0';
    }
    return static_cast<int32_t>(std::min<std::size_t>(failure.size(), INT32_MAX));
}

// The port is only logged; the values are the same for all ports.
MOTRASK_EXPORT int32_t MotraskMotionSettings(int32_t port, MotraskMotion* motion) {
    Library& lib = library();
    const std::lock_guard lock(lib.calls);
    const Configuration configuration = readConfiguration();
    appendToLog(configuration.logPath, CallLine("MotraskMotionSettings")
                                           .add("port", int64_t{port})
                                           .add("motion", motion ? "set" : "null"));
    if (!motion)
        return 0;
    // Clears the whole record, so that the reserved field is 0 as the interface states.
    std::memset(motion, 0, sizeof *motion);
    motion->travelSpeed = configuration.travelSpeedMmPerS;
    motion->defaultSpeed = configuration.defaultSpeedMmPerS;
    motion->defaultDotTime = configuration.defaultDotTimeMs;
    for (int axis = 0; axis < 3; ++axis)
        motion->acceleration[axis] = configuration.accelerationMmPerS2[axis];
    motion->junctionDeviation = configuration.junctionDeviationMm;
    motion->plannerBlocks = configuration.plannerBlocks;
    return 1;
}

MOTRASK_EXPORT int32_t MotraskMachineTime(double* seconds) {
    Library& lib = library();
    // A copy taken under the mutex of the results, so no wait for a running job; during one the
    // value is empty, because startJob cleared it.
    const std::optional<double> time = lib.machineSeconds();
    CallLine line("MotraskMachineTime");
    if (time)
        line.add("seconds", *time);
    else
        line.add("seconds", "none");
    appendToLog(readConfiguration().logPath, line);
    // A null `seconds` also gives 0, even when a time is known.
    if (!time || !seconds)
        return 0;
    *seconds = *time;
    return 1;
}

// Only the function pointer is kept, so the record need not outlive the call. A worker that has
// just loaded the old pointer may still call it once after a disconnect, so the function has to
// stay callable while a job runs.
MOTRASK_EXPORT void MotraskConnectHost(const MotraskHost* host) {
    library().post.store(host ? host->postMessage : nullptr);
}

MOTRASK_EXPORT void MotraskSetStateWindow(uint32_t window) {
    // Applies from the next state message on, also within a running job.
    library().stateWindow.store(window);
}

} // extern "C"
