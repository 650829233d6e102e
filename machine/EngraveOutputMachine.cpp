// The engraving output dialog's side towards the machine.
#include "EngraveOutputMachine.h"

#include "OutputJobFilling.h"
#include "RingRecords.h"

#include "params/ParameterFiles.h"

#include <cstring>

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
    // 1.
    fillOutputJob(dialogTexts(m_dialog), m_job);
    if (const auto& result = m_dialog.result(); result && result->status == RunStatus::Done) {
        m_job.widthMm = result->job.widthMm;
        m_job.heightMm = result->job.heightMm;
        m_job.offsetXMm = result->job.offsetXMm;
        m_job.offsetYMm = result->job.offsetYMm;
    } else {
        // The frame of a drawing not processed yet is the drawing's size.
        m_job.widthMm = m_dialog.widthMm();
        m_job.heightMm = m_dialog.heightMm();
    }
    PenLayer* ring = m_dialog.document().outputJob().layers.head();
    m_job.layers = driverLayers(ring);
    // 2.
    m_dialog.setProgress(0);
    const OutputChoice choice = choose(m_job, ring == nullptr);
    if (choice == OutputChoice::None)
        return OutputStartResult::NothingSent;
    const InterfaceSettings settings = readInterfaceSettings(interfaceMsgPath()).settings;
    OutputStartContext context;
    context.library = &m_library;
    context.control = &m_control;
    context.job = &m_job;
    context.layers = ring;
    context.shortestPath = m_dialog.pathOrder() == PathOrder::Shortest ? 1 : 0;
    const auto& result = m_dialog.result();
    context.dataCoordinatePosition =
        result ? result->job.machinePosition
               : positionForMachine(m_dialog.position(), m_dialog.machineMirror());
    context.window = window;
    context.fileJob = &m_fileJob;
    context.settings = &settings;
    context.pause = pause;
    if (choice != OutputChoice::Frame) {
        m_progress.start();
        m_dialog.setStatus(m_progress.status());
    }
    const OutputStartResult sent = brenvox::startOutput(choice, context);
    m_outputRunning = sent == OutputStartResult::Sent && choice != OutputChoice::Frame;
    if (sent != OutputStartResult::Sent)
        m_dialog.setStatus({});
    return sent;
}

void EngraveOutputMachine::progress(int64_t first, int64_t second) {
    const int before = m_progress.bar();
    m_progress.apply(first, second);
    if (m_progress.finished()) {
        m_outputRunning = false;
        if (m_progress.finishCode() != 0) {
            m_dialog.setProgress(before);
            m_dialog.setStatus(failureText());
            return;
        }
        m_dialog.setStatus(m_progress.status());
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
