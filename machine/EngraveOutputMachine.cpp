// The engraving output dialog's side towards the machine.
#include "EngraveOutputMachine.h"

#include "MachineJob.h"
#include "OutputJobFilling.h"

#include "params/ParameterFiles.h"
#include "platform/MessageService.h"

#include <cstring>
#include <string>

namespace brenvox {

namespace {

using D = EngraveOutputDialog;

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
    std::memset(&m_job, 0, sizeof m_job);
    const OutputChoice choice = choose(m_job, ring == nullptr);
    if (choice == OutputChoice::None)
        return OutputStartResult::NothingSent;

    // 1. and the job: the dialog's texts, the last run and the output dialog's choices.
    const auto& run = m_dialog.result();
    ProcessedOutput output;
    output.run = run ? &*run : nullptr;
    output.layers = ring;
    output.pathOrder = m_dialog.pathOrder();
    output.positionWithoutRun = positionForMachine(m_dialog.position(), m_dialog.machineMirror());
    output.drawingWidthMm = m_dialog.widthMm();
    output.drawingHeightMm = m_dialog.heightMm();
    JobChoices choices;
    choices.layout = dialogTexts(m_dialog);
    choices.anchorMode = m_job.anchorMode;
    choices.outFile = std::string(m_job.filePath, strnlen(m_job.filePath, sizeof m_job.filePath));
    JobBuild build = buildMachineJob(choice, output, choices);
    if (!build) {
        platform::showMessage(
            QString::fromStdString(jobRefusalMessage(build.refusal(), choices.outFile)));
        return OutputStartResult::NothingSent;
    }
    m_job = build.job().record;

    const InterfaceSettings settings = readInterfaceSettings(interfaceMsgPath()).settings;
    if (choice != OutputChoice::Frame) {
        m_progress.start();
        m_dialog.setStatus(m_progress.status());
    }
    const OutputStartResult sent =
        startMachineJob(m_library, m_control, build.job(), window, m_fileJob, settings, pause);
    m_outputRunning = sent == OutputStartResult::Sent && choice != OutputChoice::Frame;
    if (sent != OutputStartResult::Sent)
        m_dialog.setStatus({});
    return sent;
}

void EngraveOutputMachine::progress(int64_t first, int64_t second) {
    const int before = m_progress.bar();
    const bool wasFinished = m_progress.finished();
    const QString status = m_progress.status();
    m_progress.apply(first, second);
    if (m_progress.finished()) {
        m_outputRunning = false;
        if (m_progress.finishCode() != 0) {
            m_dialog.setProgress(before);
            m_dialog.setStatus(failureText());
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
    if (m_library.loaded())
        m_library.release(DriverLibrary::StopFirst::Yes);
    m_fileJob.reset();
    m_outputRunning = false;
}

QString EngraveOutputMachine::stopQuestion() {
    return QStringLiteral("正在输出, 退出将停止雕刻机. 是否退出?");
}

QString EngraveOutputMachine::failureText() {
    return QStringLiteral("输出失败");
}

} // namespace brenvox
