// The machine job: what "开始输出" hands to the driver library, built from the processed output
// and the layout choices of the engraving output dialog.
//
// Every front end builds its job here: the engraving output dialog and the output dialog when
// the operator starts an output, the machine panel, and brenvox-cli's `process --out`, `send` and
// `frame`. Building a job only fills records: it loads nothing, sends nothing and shows nothing,
// so it may be called from the interface thread at any time (not while a processing run writes
// the output ring the job borrows). Handing the job to the library is `startMachineJob` (for a
// caller that keeps its library loaded, like the dialogs) or `runMachineJob` in MachineRun.h
// (load, start, wait, release, for a caller that does one job and is done).
#pragma once

#include "DriverLibrary.h"
#include "FileJob.h"
#include "FrameTrace.h"
#include "OutputJobFilling.h"
#include "OutputStart.h"

#include "document/BrenvoxDoc.h"
#include "model/PenLayer.h"
#include "output/OutputSource.h"
#include "output/ProcessingRun.h"
#include "params/InterfaceSettings.h"
#include "platform/motrask/Motrask.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brenvox {

// What processing left for the job. Everything is borrowed from the document and the dialog
// for as long as the job lives.
struct ProcessedOutput {
    // The last processing run, or null when nothing was processed yet (a frame then traces the
    // drawing's own size).
    const ProcessingResult* run = nullptr;
    // The document's output ring (`outputJob().layers.head()`); the job borrows it and the
    // driver library reads it during QX_DataProcess.
    PenLayer* layers = nullptr;
    // The path order chosen in the dialog; "最短路径" sets the control's path-order flag.
    PathOrder pathOrder = PathOrder::Original;
    // The position sent to the machine when there is no run (the dialog's position after the
    // machine's mirror switches, `positionForMachine`); a run sends its own.
    DataCoordinatePosition positionWithoutRun = defaultDataCoordinatePosition;
    // The drawing's size in millimetres as the engraving output dialog takes it when it opens.
    double drawingWidthMm = 0.0;
    double drawingHeightMm = 0.0;
};

// The processed output of a document whose drawing a view (or a HeldDrawing) took over, with
// the view's working parameters: the drawing's size as the dialog takes it when it opens, the
// output ring, the dialog's path order and the position after the machine's mirror switches.
// `run` is the last run (null for none) and must outlive the result.
ProcessedOutput processedOutputOf(CBrenvoxDoc& document, const EngraveParamTable& params,
                                  const ProcessingChoices& choices, const ProcessingResult* run);

// The operator's choices for the job: the layout texts of the engraving output dialog as typed
// (rows, columns, their spacings, feed count and length, closure compensation and the port),
// the anchor of the output dialog, and the .out file.
struct JobChoices {
    OutputDialogTexts layout;
    int32_t anchorMode = MOTRASK_ANCHOR_STORED; // MOTRASK_ANCHOR_...
    // ToFile: the .out file to write. FromFile: the .out file to send. Unused otherwise.
    std::string outFile;
};

// Why no job was built.
enum class JobRefusal {
    NoChoice,        // OutputChoice::None: the output dialog was closed without a choice
    NoOutput,        // to the machine or a file: the last run placed nothing (or there was none)
    FileNameTooLong, // the .out file's name is longer than 47 bytes
    FilePathTooLong, // its path is longer than 147 bytes
    NoFileName,      // the path is empty or ends in "/"
};

// The message shown for a refusal (for the operator; never branch on it).
std::string jobRefusalMessage(JobRefusal refusal, std::string_view outFile);

// A job ready for the driver library.
struct MachineJob {
    OutputChoice choice = OutputChoice::None;
    // The job record: the layout fields filled as fillOutputJob fills them, the size and offsets
    // of the run (a frame without a run: the drawing's size), the anchor mode, the target (2 for
    // a file, 0 to the machine) and the .out file's name and path. Its ring head is set when the
    // job is started.
    OutputJob record{};
    PenLayer* layers = nullptr; // borrowed, see ProcessedOutput::layers
    int32_t shortestPath = 0;   // the control's path-order flag
    DataCoordinatePosition dataCoordinatePosition = defaultDataCoordinatePosition;
};

// A job or the reason there is none.
class JobBuild {
public:
    JobBuild(MachineJob job) // NOLINT(google-explicit-constructor): a result converts
        : m_job(std::move(job)) {}
    JobBuild(JobRefusal refusal) // NOLINT(google-explicit-constructor)
        : m_refusal(refusal) {}

    bool built() const { return m_job.has_value(); }
    explicit operator bool() const { return built(); }
    // Only when built.
    MachineJob& job() { return *m_job; }
    const MachineJob& job() const { return *m_job; }
    // Only when not built.
    JobRefusal refusal() const { return m_refusal; }

private:
    std::optional<MachineJob> m_job;
    JobRefusal m_refusal = JobRefusal::NoChoice;
};

// Builds the job for the output dialog's choice:
// - ToMachine and ToFile need a run that placed its output (else NoOutput); the job takes the
//   run's size, offsets and machine position. ToFile also needs an .out file that fits the
//   job's fields (else FileNameTooLong, FilePathTooLong or NoFileName); its target is 2.
// - FromFile names the .out file to send (the same file checks); the file itself is read when
//   the job is started, so an empty or unreadable file shows as NothingSent there.
// - Frame takes the run's size, or without a run the drawing's size.
// - None is refused with NoChoice.
[[nodiscard]] JobBuild buildMachineJob(OutputChoice choice, const ProcessedOutput& output,
                                       const JobChoices& choices);

// Hands a built job to a loaded library, as "开始输出" does once the output dialog closed
// (OutputStart.h): the control record gets the job's path-order flag and position, `window`
// receives the library's progress messages (1125; see MachineRun.h to wait for them), a file
// job is kept in `fileJob` until the next one (the library reads it while it sends), and a
// frame is traced with the frame settings and `pause`. Runs on the interface thread; it does not
// wait for the library to finish.
[[nodiscard]] OutputStartResult startMachineJob(const DriverLibrary& library,
                                                DriverControl& control, MachineJob& job,
                                                uint32_t window, std::optional<FileJob>& fileJob,
                                                const InterfaceSettings& settings,
                                                const FramePause& pause = sleepPause);

} // namespace brenvox
