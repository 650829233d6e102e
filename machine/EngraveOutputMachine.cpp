// The engraving output dialog's side towards the machine.
#include "EngraveOutputMachine.h"

#include "MachineJob.h"
#include "OutputJobFilling.h"

#include "params/ParameterFiles.h"
#include "platform/MessageService.h"
#include "texts/ProgramTexts.h"

#include <cstring>
#include <string>

namespace brenvox {

namespace {

using D = EngraveOutputDialog;

// Joins the engraving dialog to the driver library: it gathers the layout texts, builds a job from
// them and the last run, and hands that job over. The library is opened first, an output is
// started, progress messages then move the bar until one reports the finish, and closing stops and
// unloads the library. The running flag links these steps: a successful send other than a frame
// trace sets it, and the finishing message or closing clears it. Estimates go through the same job
// building as a real output.
OutputDialogTexts dialogTexts(const EngraveOutputDialog& dialog) {
    OutputDialogTexts texts;
    texts.rows = dialog.editText(D::rowsId).toStdString();
    texts.columns = dialog.editText(D::columnsId).toStdString();
    texts.rowSpacing = dialog.editText(D::rowSpacingId).toStdString();
    texts.columnSpacing = dialog.editText(D::columnSpacingId).toStdString();
    texts.feedCount = dialog.editText(D::feedCountId).toStdString();
    texts.feedLength = dialog.editText(D::feedLengthId).toStdString();
    texts.closureCompensation = dialog.editText(D::closureId).toStdString();
    texts.portSelection = dialog.portSelection();
    return texts;
}

} // namespace

EngraveOutputMachine::EngraveOutputMachine(EngraveOutputDialog& dialog)
    : m_dialog(dialog) {
    std::memset(&m_job, 0, sizeof m_job);
    m_control = makeDriverControl();
}

EngraveOutputMachine::~EngraveOutputMachine() {
    close();
}

void EngraveOutputMachine::open() {
    m_control = makeDriverControl();
    // The status is not needed here: a failed load has already shown its message, and
    // `libraryLoaded` answers later from the handle.
    m_library.load(DriverFunctionSet::Output);
}

OutputStartResult EngraveOutputMachine::startOutput(uint32_t window, ChooseOutput choose,
                                                    const FramePause& pause) {
    // Never while a run writes the output ring; the dialog's button is disabled then as well.
    if (m_dialog.processing())
        return OutputStartResult::NothingSent;
    // 2. The output dialog works on a job record of its own: the anchor mode, the target and the
    // .out file it chose.
    m_dialog.setProgress(0);
    PenLayer* ring = m_dialog.document().outputJob().layers.head();
    // Cleared on each start so that no file path or anchor mode of an earlier output survives.
    // `choose` then writes into this record, and the build below reads those fields from it.
    std::memset(&m_job, 0, sizeof m_job);
    const OutputChoice choice = choose(m_job, ring == nullptr);
    if (choice == OutputChoice::None)
        return OutputStartResult::NothingSent;

    // 1. and the job: the dialog's texts, the last run and the output dialog's choices.
    const std::string outFile(m_job.filePath, strnlen(m_job.filePath, sizeof m_job.filePath));
    const OutputDialogTexts texts = dialogTexts(m_dialog);
    JobBuild build = buildJob(choice, texts, m_job.anchorMode, outFile);
    // A refusal leaves before the motion, the estimates and the status text are touched. At this
    // point m_job still holds only what the output dialog wrote.
    if (!build) {
        platform::showMessage(QString::fromStdString(jobRefusalMessage(build.refusal(), outFile)));
        return OutputStartResult::NothingSent;
    }
    m_job = build.job().record;
    // The time left of an output to the machine follows the estimate of the job sent, with the
    // library's motion as it is now.
    m_motion.reset();
    // Dropped together with the motion. If the key stayed, unchanged dialog texts would match it
    // and `estimate` would keep a time worked out with the old motion.
    m_estimateKey.clear();
    m_outputEstimate.reset();
    // Other choices leave the estimate empty, so `timeLeftText` stays empty for them until the
    // library itself reports seconds.
    if (choice == OutputChoice::ToMachine)
        m_outputEstimate = estimateJobTime(build.job(), motion(build.job().record.port));

    const InterfaceSettings settings = readInterfaceSettings(interfaceMsgPath()).settings;
    // Progress is reset before the job is handed over, so a message that arrives during the send
    // is not wiped out afterwards. A frame trace leaves the progress state alone.
    if (choice != OutputChoice::Frame) {
        m_progress.start();
        m_dialog.setStatus(m_progress.status());
    }
    const OutputStartResult sent =
        startMachineJob(m_library, m_control, build.job(), window, m_fileJob, settings, pause);
    // A frame trace never counts as a running output, even when it was sent.
    m_outputRunning = sent == OutputStartResult::Sent && choice != OutputChoice::Frame;
    // Takes back the status set before the send, since no progress message will replace it.
    if (sent != OutputStartResult::Sent)
        m_dialog.setStatus({});
    return sent;
}

void EngraveOutputMachine::progress(int64_t first, int64_t second) {
    // These three values are read before `apply` changes them: the bar is put back after a
    // failure, the finished flag tells a first finish from a repeated one, and the status shows
    // whether the text changed.
    const int before = m_progress.bar();
    const bool wasFinished = m_progress.finished();
    const QString status = m_progress.status();
    m_progress.apply(first, second);
    if (m_progress.finished()) {
        // Tested before the flag is cleared below, so a repeated finish message keeps the stored
        // machine time. A failed output empties it, so the label does not show the time of an
        // older job.
        if (m_outputRunning)
            m_lastMachineSeconds =
                m_progress.finishCode() == 0 ? m_library.machineSeconds() : std::nullopt;
        m_outputRunning = false;
        if (m_progress.finishCode() != 0) {
            m_dialog.setProgress(before);
            m_dialog.setStatus(failureText());
            // The reason is shown only on the step from unfinished to finished; a further failure
            // message for the same run opens no second box.
            if (const std::string why = m_library.jobFailure(); !wasFinished && !why.empty())
                platform::showMessage(QString::fromStdString(why));
            return;
        }
        m_dialog.setStatus(m_progress.status());
    } else if (m_progress.status() != status) {
        m_dialog.setStatus(m_progress.status()); // the time left
    }
    m_dialog.setProgress(m_progress.bar());
}

void EngraveOutputMachine::close() {
    // The library is stopped and closed before the file job is freed, so the buffer outlives the
    // library's use of it. A second call, as from the destructor after an explicit close, finds
    // nothing loaded and does no harm.
    if (m_library.loaded())
        m_library.release(DriverLibrary::StopFirst::Yes);
    m_fileJob.reset();
    m_outputRunning = false;
}

JobBuild EngraveOutputMachine::buildJob(OutputChoice choice, const OutputDialogTexts& texts,
                                        int32_t anchorMode, const std::string& outFile) const {
    const auto& run = m_dialog.result();
    ProcessedOutput output;
    // Borrowed from the dialog, as is the layer ring below, and null when there is no result. Both
    // must stay unchanged while the job is being built.
    output.run = run ? &*run : nullptr;
    output.layers = m_dialog.document().outputJob().layers.head();
    output.pathOrder = m_dialog.pathOrder();
    output.positionWithoutRun = positionForMachine(m_dialog.position(), m_dialog.machineMirror());
    output.drawingWidthMm = m_dialog.widthMm();
    output.drawingHeightMm = m_dialog.heightMm();
    JobChoices choices;
    choices.layout = texts;
    choices.anchorMode = anchorMode;
    choices.outFile = outFile;
    return buildMachineJob(choice, output, choices);
}

const MachineMotion& EngraveOutputMachine::motion(int32_t port) {
    // Holds one port at a time: switching to another port asks the library again, and so does the
    // first call after an output was started.
    if (!m_motion || m_motionPort != port) {
        const std::optional<MotraskMotion> settings = m_library.motionSettings(port);
        // Defaults are stored as well, so a library that gives no settings is not asked again on
        // each estimate.
        m_motion = settings ? machineMotionOf(*settings) : MachineMotion();
        m_motionPort = port;
    }
    return *m_motion;
}

const std::optional<JobTimeEstimate>& EngraveOutputMachine::estimate() {
    if (m_dialog.processing() || !m_dialog.document().outputJob().layers.head()) {
        m_estimate.reset();
        // Without this, the same texts after the run would match the old key and return the empty
        // estimate.
        m_estimateKey.clear();
        return m_estimate;
    }
    const OutputDialogTexts texts = dialogTexts(m_dialog);
    // The line breaks keep neighbouring values apart: rows 1 with columns 12 and rows 11 with
    // columns 2 would both read "112" without them. Any new input of the job that affects its time
    // must be added here, or the estimate goes stale.
    const std::string key = std::to_string(m_dialog.outputGeneration()) + '\n' + texts.rows + '\n' +
                            texts.columns + '\n' + texts.rowSpacing + '\n' + texts.columnSpacing +
                            '\n' + texts.feedCount + '\n' + texts.feedLength + '\n' +
                            texts.closureCompensation + '\n' + std::to_string(texts.portSelection) +
                            '\n' + std::to_string(int(m_dialog.pathOrder()));
    if (key == m_estimateKey)
        return m_estimate;
    // Stored before the build, so a refused job is remembered as having no estimate and is not
    // built again on every call.
    m_estimateKey = key;
    m_estimate.reset();
    const JobBuild build = buildJob(OutputChoice::ToMachine, texts, MOTRASK_ANCHOR_STORED, {});
    if (build)
        m_estimate = estimateJobTime(build.job(), motion(build.job().record.port));
    return m_estimate;
}

std::optional<JobTimeEstimate> EngraveOutputMachine::estimateWithArray(int32_t rows,
                                                                       int32_t columns,
                                                                       int32_t rowSpacingMm,
                                                                       int32_t columnSpacingMm) {
    if (m_dialog.processing() || !m_dialog.document().outputJob().layers.head())
        return std::nullopt;
    // Works on a copy of the texts and leaves m_estimate and its key alone, so previewing an array
    // does not disturb the dialog's own estimate. Only the motion cache is shared.
    OutputDialogTexts texts = dialogTexts(m_dialog);
    texts.rows = std::to_string(rows);
    texts.columns = std::to_string(columns);
    texts.rowSpacing = std::to_string(rowSpacingMm);
    texts.columnSpacing = std::to_string(columnSpacingMm);
    // Has to follow the replaced rows and spacing: 3 rows at 40 mm give a feed length of 120.
    texts.feedLength = feedLengthText(texts.rows, texts.rowSpacing);
    const JobBuild build = buildJob(OutputChoice::ToMachine, texts, MOTRASK_ANCHOR_STORED, {});
    if (!build)
        return std::nullopt;
    return estimateJobTime(build.job(), motion(build.job().record.port));
}

QString EngraveOutputMachine::estimateText() {
    return estimateText(estimate());
}

QString EngraveOutputMachine::estimateText(const std::optional<JobTimeEstimate>& estimate) const {
    QString text = programText(ProgramText::EstimatedTime)
                       .arg(estimate ? durationText(estimate->seconds()) : QStringLiteral("—"));
    if (m_lastMachineSeconds)
        text += programText(ProgramText::LastMachineTime).arg(durationText(*m_lastMachineSeconds));
    return text;
}

QString EngraveOutputMachine::timeLeftText() const {
    if (!m_outputRunning)
        return {};
    double left = 0.0;
    // Seconds reported by the library win over the program's own estimate, which is scaled by the
    // units done and the total.
    if (const std::optional<int64_t> reported = m_progress.secondsLeft())
        left = static_cast<double>(*reported);
    else if (m_outputEstimate)
        left = m_outputEstimate->secondsLeft(m_progress.done(), m_progress.total());
    else
        return {};
    return programText(ProgramText::TimeLeft).arg(durationText(left));
}

QString EngraveOutputMachine::stopQuestion() {
    return programText(ProgramText::StopQuestion);
}

QString EngraveOutputMachine::failureText() {
    return programText(ProgramText::OutputFailed);
}

} // namespace brenvox
