// The output dialog and the outer frame dialog.
#include "OutputDialog.h"

#include "OutputJobFilling.h"

#include "params/ParameterFiles.h"
#include "platform/FileDialogService.h"
#include "texts/TextTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace brenvox {

namespace {

// Lets the operator choose where an output goes and how a frame trace runs, with the dialogs'
// state kept apart from any window. chooseOutput runs OutputDialog, whose buttons write the
// target, anchor mode and file into the caller's job and leave the choice in m_result; its frame
// button runs FrameDialog in turn. Both dialogs take their opening state from InterfaceMsg and
// read it again just before storing, so the settings they don't edit are written back as they
// stand in the file. askOutFile gives no value when no file was chosen.
std::optional<std::string> askOutFile(bool save) {
    if (save) {
        platform::SaveFileDialog dialog;
        dialog.filter = QString::fromLatin1(OutputDialog::outFilter);
        dialog.overwritePrompt = true;
        const auto choice = platform::askSaveFile(dialog);
        return choice ? std::optional(choice->path) : std::nullopt;
    }
    platform::OpenFileDialog dialog;
    dialog.filter = QString::fromLatin1(OutputDialog::outFilter);
    dialog.fileMustExist = true;
    const auto choice = platform::askOpenFile(dialog);
    return choice ? std::optional(choice->path) : std::nullopt;
}

} // namespace

OutputDialog::OutputDialog(OutputJob& job, bool outputRingEmpty)
    : m_job(job)
    , m_ringEmpty(outputRingEmpty) {}

void OutputDialog::initDialog() {
    const InterfaceSettings settings = readInterfaceSettings(interfaceMsgPath()).settings;
    m_anchor = settings.anchorAtCurrentPoint != 0;
    m_job.anchorMode = m_anchor ? MOTRASK_ANCHOR_CURRENT : MOTRASK_ANCHOR_STORED;
    m_result = OutputChoice::None;
}

QString OutputDialog::title() const {
    return QStringLiteral("输出");
}

QString OutputDialog::controlText(int id) const {
    switch (id) {
    case anchorId:
        return interfaceText(15, 0);
    case toMachineId:
        return interfaceText(15, 1);
    case toFileId:
        return interfaceText(15, 2);
    case fromFileId:
        return interfaceText(15, 3);
    case exitId:
        return interfaceText(15, 4);
    case frameId:
        return interfaceText(15, 5);
    default:
        return {};
    }
}

// The buttons that need processed data ask this again themselves, so calling one while it is
// disabled changes neither the job nor the result.
bool OutputDialog::enabled(int id) const {
    return !m_ringEmpty || id == fromFileId || id == exitId;
}

// Clearing by hand gives another mode than opening with the box clear. With a stored setting of 0,
// opening gives MOTRASK_ANCHOR_STORED; ticking and clearing again ends at
// MOTRASK_ANCHOR_STORED_CLEARED, though the box looks the same.
void OutputDialog::setAnchor(bool ticked) {
    m_anchor = ticked;
    m_job.anchorMode = ticked ? MOTRASK_ANCHOR_CURRENT : MOTRASK_ANCHOR_STORED_CLEARED;
}

bool OutputDialog::toMachine() {
    if (!enabled(toMachineId))
        return false;
    m_job.target = MOTRASK_TARGET_MACHINE;
    m_result = OutputChoice::ToMachine;
    return true;
}

bool OutputDialog::toFile() {
    if (!enabled(toFileId))
        return false;
    // The target is the file's even when the operator then cancels.
    m_job.target = MOTRASK_TARGET_FILE;
    const std::optional<std::string> path = askOutFile(true);
    // chooseJobFile has already shown its message when it refuses a path. The job then keeps its
    // earlier file and m_result its earlier value.
    if (!path || !chooseJobFile(m_job, *path))
        return false;
    m_result = OutputChoice::ToFile;
    return true;
}

// The job's target stays as it was: startOutput compares it only for ToFile.
bool OutputDialog::fromFile() {
    const std::optional<std::string> path = askOutFile(false);
    if (!path || !chooseJobFile(m_job, *path))
        return false;
    m_result = OutputChoice::FromFile;
    return true;
}

bool OutputDialog::frame() {
    if (!enabled(frameId))
        return false;
    FrameDialog dialog;
    m_result = platform::execDialog(dialog) == platform::DialogResult::Ok ? OutputChoice::Frame
                                                                          : OutputChoice::None;
    return true;
}

void OutputDialog::exit() {
    // Set before the file is read, so leaving gives no choice even when the settings cannot be
    // opened.
    m_result = OutputChoice::None;
    const std::string path = interfaceMsgPath();
    InterfaceSettingsRead read = readInterfaceSettings(path, SettingsAccess::ReadWrite);
    if (!read.opened)
        return;
    // Only this way out stores the check box. The other buttons leave it in the job's anchor mode
    // alone.
    read.settings.anchorAtCurrentPoint = m_anchor ? 1 : 0;
    rewriteInterfaceSettings(path, read.settings);
}

OutputChoice chooseOutput(OutputJob& job, bool outputRingEmpty) {
    OutputDialog dialog(job, outputRingEmpty);
    platform::execDialog(dialog);
    // The choice comes from the dialog object, not from what execDialog returns; it is None until
    // a button succeeds.
    return dialog.result();
}

void FrameDialog::initDialog() {
    // The stored frameCut is not read back, so each opening starts without cutting, even after a
    // trace that cut.
    m_cut = false;
    const InterfaceSettingsRead read = readInterfaceSettings(interfaceMsgPath());
    if (!read.opened)
        return;
    // Powers are stored in hundredths of the number shown, and the division drops the rest: 4550
    // shows as 45, and confirming that stores 4500.
    m_edits[minPowerId] = QString::number(read.settings.frameMinPower / 100);
    m_edits[maxPowerId] = QString::number(read.settings.frameMaxPower / 100);
    char speed[64];
    std::snprintf(speed, sizeof speed, "%.3f", read.settings.frameSpeed);
    m_edits[speedId] = QString::fromLatin1(speed);
}

QString FrameDialog::title() const {
    return interfaceText(23, 0);
}

QString FrameDialog::controlText(int id) const {
    switch (id) {
    case minPowerLabelId:
        return interfaceText(23, 1);
    case maxPowerLabelId:
        return interfaceText(23, 2);
    case speedLabelId:
        return interfaceText(23, 3);
    case cutId:
        return interfaceText(23, 4);
    case moveId:
        return interfaceText(23, 5);
    case cancelId:
        return interfaceText(23, 6);
    case okId:
        return interfaceText(23, 7);
    default:
        return {};
    }
}

QString FrameDialog::editText(int id) const {
    const auto found = m_edits.find(id);
    // An edit never filled reads as empty text, which accept turns into 0.
    return found == m_edits.end() ? QString() : found->second;
}

void FrameDialog::accept() {
    const std::string path = interfaceMsgPath();
    InterfaceSettingsRead read = readInterfaceSettings(path, SettingsAccess::ReadWrite);
    const int32_t minPower = std::clamp(dialogInteger(editText(minPowerId).toStdString()), 0, 100);
    // The maximum is raised to the minimum rather than the minimum lowered: 60 and 40 typed become
    // 60 and 60, stored as 6000 and 6000.
    const int32_t maxPower =
        std::max(std::clamp(dialogInteger(editText(maxPowerId).toStdString()), 0, 100), minPower);
    read.settings.frameMinPower = minPower * 100;
    read.settings.frameMaxPower = maxPower * 100;
    read.settings.frameSpeed = std::clamp(dialogReal(editText(speedId).toStdString()), 0.0, 100.0);
    read.settings.frameCut = m_cut ? 1 : 0;
    if (read.opened)
        rewriteInterfaceSettings(path, read.settings);
}

} // namespace brenvox
