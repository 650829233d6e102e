// The engraving output dialog's side towards the machine: the driver library it loads, its
// control record, the job handed to the library, the output dialog and the progress messages.
#pragma once

#include "DriverLibrary.h"
#include "FileJob.h"
#include "FrameTrace.h"
#include "JobTimeEstimate.h"
#include "MachineJob.h"
#include "OutputDialog.h"
#include "OutputProgress.h"
#include "OutputStart.h"

#include "output/EngraveOutputDialog.h"
#include "platform/motrask/Motrask.h"

#include <QString>

#include <optional>
#include <string>

namespace brenvox {

// Lives as long as the engraving output dialog's window and works on its logic. Ownership: the
// control record, the job record and the file job are this object's; the job's ring is the
// document's output ring, borrowed for the length of one QX_DataProcess call.
//
// It also says how long the job will take on the machine (JobTimeEstimate.h) and, while an
// output runs, how long it still needs.
class EngraveOutputMachine {
public:
    // The label of the estimate, a control of our own beside the status text.
    static constexpr int estimateId = 1400;

    explicit EngraveOutputMachine(EngraveOutputDialog& dialog);
    ~EngraveOutputMachine();
    EngraveOutputMachine(const EngraveOutputMachine&) = delete;
    EngraveOutputMachine& operator=(const EngraveOutputMachine&) = delete;

    // Opening step 4: loads the library ("Load Dll error" when it is missing; the dialog stays
    // usable for processing and preview) and makes the control record.
    void open();
    bool libraryLoaded() const { return m_library.loaded(); }

    // "开始输出": the dialog's texts and the last run's fields into the job, the bar at 0, the
    // output dialog (`choose` runs it; the default shows it through the dialog service), then
    // the calls by its result. `window` receives the library's progress (1125).
    using ChooseOutput = OutputChoice (*)(OutputJob& job, bool outputRingEmpty);
    OutputStartResult startOutput(uint32_t window, ChooseOutput choose = chooseOutput,
                                  const FramePause& pause = sleepPause);

    // Message 1125: the bar and the status of the dialog (the time left a machine reports
    // included). A finish the library reports as a failure shows "输出失败" and leaves the bar
    // where it was, never 100 and "完成"; the library's reason (which device or file, what went
    // wrong, a controller's code with its meaning) follows in a message box.
    void progress(int64_t first, int64_t second);
    // An output was handed to the library and it has not reported its end yet.
    bool outputRunning() const { return m_outputRunning; }

    // Closing: QX_StopNow and the library released when it was loaded; the file job freed.
    void close();

    // The estimate of the job "开始输出" would send to the machine now: the last run's output
    // ring with the dialog's layout texts and path order, timed with the motion the library
    // gives for the chosen port (our library's defaults from one that does not say). None
    // while a run is processing or without an output ring. Kept until what it depends on
    // changes.
    const std::optional<JobTimeEstimate>& estimate();
    // The same job with the array of the preview: its rows, columns and spacings, and the feed
    // length its "确定" would set (row spacing x rows).
    std::optional<JobTimeEstimate> estimateWithArray(int32_t rows, int32_t columns,
                                                     int32_t rowSpacingMm, int32_t columnSpacingMm);
    // The label: "预计用时: 2分05秒", followed by the machine time of the last output when the
    // library reported one; "预计用时: —" without an estimate. These texts and the others below
    // are in the interface language (ProgramTexts).
    QString estimateText();
    QString estimateText(const std::optional<JobTimeEstimate>& estimate) const;
    // While an output runs: "剩余 1分05秒", from the seconds left the library reports, or else
    // from the estimate of the job sent and the units reported done; empty otherwise (and for
    // an output from a file, whose moves the program does not read, until the library says).
    QString timeLeftText() const;
    // The machine time of the last output, when the library reported it.
    std::optional<double> lastMachineSeconds() const { return m_lastMachineSeconds; }

    // The question asked before closing stops an output that is still running.
    static QString stopQuestion();
    // The status after a failed output.
    static QString failureText();

    const OutputJob& job() const { return m_job; }
    const DriverControl& control() const { return m_control; }

private:
    // The job as "开始输出" builds it for the output dialog's choice, from these layout texts.
    JobBuild buildJob(OutputChoice choice, const OutputDialogTexts& texts, int32_t anchorMode,
                      const std::string& outFile) const;
    const MachineMotion& motion(int32_t port);

    EngraveOutputDialog& m_dialog;
    DriverLibrary m_library;
    DriverControl m_control{};
    OutputJob m_job{};
    std::optional<FileJob> m_fileJob;
    OutputProgress m_progress;
    bool m_outputRunning = false;
    // The motion of the library for a port, asked once per port until the next output.
    std::optional<MachineMotion> m_motion;
    int32_t m_motionPort = 0;
    // The estimate and what it was made from.
    std::optional<JobTimeEstimate> m_estimate;
    std::string m_estimateKey;
    // The job of the running output, for its time left.
    std::optional<JobTimeEstimate> m_outputEstimate;
    std::optional<double> m_lastMachineSeconds;
};

} // namespace brenvox
