// The engraving output dialog's side towards the machine: the driver library it loads, its
// control record, the job handed to the library, the output dialog and the progress messages.
#pragma once

#include "DriverLibrary.h"
#include "FileJob.h"
#include "FrameTrace.h"
#include "OutputDialog.h"
#include "OutputProgress.h"
#include "OutputStart.h"

#include "output/EngraveOutputDialog.h"
#include "platform/motrask/Motrask.h"

#include <QString>

#include <optional>

namespace brenvox {

// Lives as long as the engraving output dialog's window and works on its logic. Ownership: the
// control record, the job record and the file job are this object's; the job's ring is the
// document's output ring, borrowed for the length of one QX_DataProcess call.
class EngraveOutputMachine {
public:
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

    // The question asked before closing stops an output that is still running.
    static QString stopQuestion();
    // The status after a failed output.
    static QString failureText();

    const OutputJob& job() const { return m_job; }
    const DriverControl& control() const { return m_control; }

private:
    EngraveOutputDialog& m_dialog;
    DriverLibrary m_library;
    DriverControl m_control{};
    OutputJob m_job{};
    std::optional<FileJob> m_fileJob;
    OutputProgress m_progress;
    bool m_outputRunning = false;
};

} // namespace brenvox
