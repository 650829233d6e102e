// The output dialog (149) and the outer frame dialog (280) without their windows.
#pragma once

#include "OutputStart.h"

#include "params/InterfaceSettings.h"
#include "platform/DialogService.h"
#include "platform/motrask/Motrask.h"

#include <QString>

#include <map>

namespace brenvox {

// Where the processed data go. The dialog works on the job the engraving output dialog holds:
// the anchor mode, the target and the .out file's name and path.
class OutputDialog : public platform::ModalDialog {
public:
    static constexpr int dialogId = 149;

    static constexpr int anchorId = 1098;
    static constexpr int toMachineId = 1099;
    static constexpr int toFileId = 1059;
    static constexpr int fromFileId = 1101;
    static constexpr int frameId = 1292;
    static constexpr int exitId = 2;

    // The filter of both file dialogs.
    static constexpr const char* outFilter = "out files(*.out)|*.out||";

    // `outputRingEmpty`: nothing was processed; only "由文件输出" and "退出" can be used.
    OutputDialog(OutputJob& job, bool outputRingEmpty);
    int templateId() const override { return dialogId; }

    // The check box from `anchorAtCurrentPoint`, and the job's anchor mode 1 when it is ticked,
    // 0 when not.
    void initDialog();

    QString title() const;
    QString controlText(int id) const;
    bool enabled(int id) const;

    bool anchorTicked() const { return m_anchor; }
    // Ticking sets the anchor mode 1, clearing it 2.
    void setAnchor(bool ticked);

    // The buttons; each returns true when the dialog closes.
    // "输往雕刻机": target 0.
    bool toMachine();
    // "输出到文件": target 2, then the save dialog; a cancelled dialog, or a file whose name or
    // path does not fit the job, keeps the dialog open.
    bool toFile();
    // "由文件输出": the open dialog; a cancelled one keeps the dialog open as well.
    bool fromFile();
    // "外框": the frame dialog; confirmed gives Frame, cancelled no choice; closes either way.
    bool frame();
    // "退出" and the close box: stores the check box as `anchorAtCurrentPoint`.
    void exit();

    OutputChoice result() const { return m_result; }

private:
    OutputJob& m_job;
    bool m_ringEmpty;
    bool m_anchor = false;
    OutputChoice m_result = OutputChoice::None;
};

// The outer frame dialog: the powers and speed of the frame trace and whether it cuts.
class FrameDialog : public platform::ModalDialog {
public:
    static constexpr int dialogId = 280;

    static constexpr int minPowerId = 1297;
    static constexpr int maxPowerId = 1298;
    static constexpr int speedId = 1299;
    static constexpr int cutId = 1293;
    static constexpr int moveId = 1300;
    static constexpr int okId = 1;
    static constexpr int cancelId = 2;
    static constexpr int minPowerLabelId = 1294;
    static constexpr int maxPowerLabelId = 1295;
    static constexpr int speedLabelId = 1296;

    int templateId() const override { return dialogId; }

    // From InterfaceMsg (its defaults when shorter): the powers as stored / 100 ("%d"), the speed
    // "%.3f", and "空移" chosen. When the file cannot be opened the edits stay empty.
    void initDialog();

    QString title() const;
    QString controlText(int id) const;
    QString editText(int id) const;
    void setEditText(int id, const QString& text) { m_edits[id] = text; }
    bool cut() const { return m_cut; }
    void setCut(bool cut) { m_cut = cut; }

    // OK: minimum power clamped to 0..100 x 100, maximum the same and at least the minimum,
    // speed clamped to 0..100, cut unless "空移" is chosen; stored in InterfaceMsg.
    void accept();

private:
    std::map<int, QString> m_edits;
    bool m_cut = false;
};

// Runs the output dialog through `platform::execDialog`.
OutputChoice chooseOutput(OutputJob& job, bool outputRingEmpty);

} // namespace brenvox
