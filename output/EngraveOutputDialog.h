// The engraving output dialog (144) without its window: its controls' state, the data
// processing on a worker thread, the exit rules and the settings it keeps in InterfaceMsg.
#pragma once

#include "InterfaceThreadMessages.h"
#include "OutputGathering.h"
#include "ProcessingRun.h"
#include "StopRequest.h"

#include "document/BrenvoxDoc.h"
#include "formats/Picture.h"
#include "params/EngraveParamTable.h"
#include "params/InterfaceSettings.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace brenvox {

// A picture kept for the preview: a copy of its header and pixels and where its top left corner
// lies in the drawing's units.
struct KeptPicture {
    Picture picture;
    std::vector<uint8_t> pixels;
    Palette palette{};
    double originX = 0.0;
    double originY = 0.0;
};

// What the preview is opened with.
struct PreviewInputs {
    DocumentKind kind = DocumentKind::Empty;
    DataCoordinatePosition position = defaultDataCoordinatePosition;
    int32_t rows = 1;
    int32_t columns = 1;
    int32_t rowSpacingMm = 0;
    int32_t columnSpacingMm = 0;
    LayerRing layers; // a copy of the layers the preview shows (may be empty)
    DrawingBox box;   // their box, extended by the kept pictures
    std::span<const KeptPicture> pictures;
    double resolution = 1016.0; // drawing units per inch
};

// The dialog's state between the operator and the processing. The window shows what this says
// and passes the operator's input on; it never decides anything itself.
//
// Threads: `startProcessing` runs the processing on a worker thread of its own. The worker
// touches nothing but the run (the document's output ring and the result) and, once the run is
// over, calls the `finished` callback, from which the window posts itself a message. A message
// box the run asks for ("内存分配失败") is held back and shown on the interface thread when the
// run is finished: a box is a window, and windows belong to the interface thread. Only the
// interface thread, on that message, calls `finishProcessing`, which joins the worker and
// brings the controls back. Until then the buttons that read the output ring (开始输出, 预览,
// 轨迹编辑) and a second run stay disabled, so nothing reads the ring while the worker writes it.
class EngraveOutputDialog {
public:
    static constexpr int dialogId = 144;

    // Control ids of the template.
    static constexpr int rowsId = 1050;
    static constexpr int columnsId = 1048;
    static constexpr int rowSpacingId = 1051;
    static constexpr int columnSpacingId = 1049;
    static constexpr int feedCountId = 1178;
    static constexpr int feedLengthId = 1179;
    static constexpr int mirrorId = 1052;
    static constexpr int closureGroupId = 1289;
    static constexpr int closureId = 1290;
    static constexpr int originalPathId = 1283;
    static constexpr int shortestPathId = 1285;
    static constexpr int innerToOuterId = 1284;
    static constexpr int allOutputId = 1053;
    static constexpr int groupOutputId = 1061;
    static constexpr int includeGroupsId = 1054;
    static constexpr int listId = 1055;
    static constexpr int progressId = 1057;
    static constexpr int progressLabelId = 1056;
    static constexpr int portId = 1058;
    static constexpr int portLabelId = 1062;
    static constexpr int processId = 1059;
    static constexpr int statusId = 1097;
    static constexpr int startOutputId = 1060;
    static constexpr int exitId = 2;
    static constexpr int previewId = 1259;
    static constexpr int trajectoryId = 1318;
    // Labels of the edits.
    static constexpr int rowsLabelId = 1063;
    static constexpr int columnsLabelId = 1064;
    static constexpr int rowSpacingLabelId = 1065;
    static constexpr int columnSpacingLabelId = 1066;
    static constexpr int feedCountLabelId = 1180;
    static constexpr int feedLengthLabelId = 1181;

    // The seconds counter of a processing run.
    static constexpr int secondsTimer = 1;
    static constexpr int secondsTimerMs = 1000;

    // `document` and `params` (the view's working copy) must outlive the dialog.
    EngraveOutputDialog(CBrenvoxDoc& document, const EngraveParamTable& params);
    // Stops and joins a run still going; the document's ring is then the one from before it.
    ~EngraveOutputDialog();
    EngraveOutputDialog(const EngraveOutputDialog&) = delete;
    EngraveOutputDialog& operator=(const EngraveOutputDialog&) = delete;

    // Opening: posts 10921 (0) to "_MachineSetting_", sets the texts, the drawing's size and
    // the defaults derived from it, the group list, the choices stored in InterfaceMsg and the
    // enabling. A copy of a bitmap document's picture is kept for the preview.
    void initDialog();

    // The title and the fixed texts of buttons, labels and group boxes, by control id.
    QString title() const;
    QString controlText(int id) const;

    bool enabled(int id) const;
    void setEnabled(int id, bool enabled) { m_enabled[id] = enabled; }

    // The edits, by control id. Typing into rows or row spacing makes the feed length
    // rows x row spacing (both read as integers), "%.2f".
    QString editText(int id) const;
    void setEditText(int id, const QString& text);

    bool mirror() const { return m_mirror; }
    void setMirror(bool on) { m_mirror = on; }
    PathOrder pathOrder() const { return m_pathOrder; }
    void setPathOrder(PathOrder order) { m_pathOrder = order; }
    OutputRange range() const { return m_range; }
    // "全部输出" enables "包括分组" when the list has groups and disables the list; "分组输出"
    // disables "包括分组" and enables the list.
    void chooseRange(OutputRange range);
    bool includeGroups() const { return m_includeGroups; }
    void setIncludeGroups(bool on) { m_includeGroups = on; }
    const std::vector<OutputListEntry>& list() const { return m_list; }
    int32_t listSelection() const { return m_listSelection; }
    void setListSelection(int32_t index) { m_listSelection = index; }
    int32_t portSelection() const { return m_portSelection; }
    void setPortSelection(int32_t index) { m_portSelection = std::clamp(index, 0, 7); }
    static QString portText(int index); // "COM1" to "COM8"

    const QString& status() const { return m_status; }
    void setStatus(const QString& status) { m_status = status; }
    int progress() const { return m_progress; }
    void setProgress(int value) { m_progress = std::clamp(value, 0, 100); }

    // "数据处理": "等待...", the controls that must not change during the run disabled, the kept
    // preview pictures freed, and the run started on a worker thread. `finished` is called on the
    // worker thread when the run is over; it must only post. False (nothing started) while a run
    // is going or when the button is disabled.
    bool startProcessing(std::function<void()> finished);
    // One tick of the seconds counter: "N秒".
    void tick();
    // The run's result on the interface thread: joins the worker, then brings back the
    // controls, shows "完成" (or the failure) and keeps the preview pen and the job's fields.
    void finishProcessing();
    // Whether a run was started and not yet finished.
    bool processing() const { return m_worker.joinable(); }
    // The last finished run's result.
    const std::optional<ProcessingResult>& result() const { return m_result; }
    // Counts the changes of the document's output ring by this dialog (a run finished or
    // stopped, the ring freed for the trajectory editor), so that what was derived from the
    // ring knows when it is stale.
    uint64_t outputGeneration() const { return m_outputGeneration; }

    // Exit while a run goes: asks it to stop and waits for it. The run puts the ring it moved
    // aside back itself, exactly once; nothing here frees or restores a ring.
    void stopProcessing();
    // Closing: posts 10921 (1) and stores mirror, path order, port and closure compensation in
    // InterfaceMsg (the other fields as read).
    void close();

    // The drawing's size in millimetres as taken when the dialog opened.
    double widthMm() const { return m_widthMm; }
    double heightMm() const { return m_heightMm; }
    // The dialog's copy of the data-coordinate position and the machine mirror switches.
    DataCoordinatePosition position() const { return m_position; }
    MachineMirror machineMirror() const { return m_machineMirror; }

    // "预览": what the preview shows (the view's layers by the preview pen).
    PreviewInputs previewInputs() const;
    // The preview's "确定": its rows, columns and spacings into the edits, and the feed length
    // row spacing x rows.
    void takePreviewResult(int32_t rows, int32_t columns, int32_t rowSpacingMm,
                           int32_t columnSpacingMm);

    // "轨迹编辑": frees the output ring (the editor changes the layers it came from) and clears
    // the status; true when the editor is to open (vector documents).
    bool prepareTrajectoryEditing();

    CBrenvoxDoc& document() { return m_document; }
    const CBrenvoxDoc& document() const { return m_document; }

private:
    ProcessingChoices choices() const;
    void enableAfterRun();

    CBrenvoxDoc& m_document;
    const EngraveParamTable& m_params;
    std::map<int, bool> m_enabled;
    std::map<int, QString> m_edits;
    bool m_mirror = false;
    PathOrder m_pathOrder = PathOrder::Original;
    OutputRange m_range = OutputRange::All;
    bool m_includeGroups = false;
    std::vector<OutputListEntry> m_list;
    int32_t m_listSelection = 0;
    int32_t m_portSelection = 0;
    QString m_status;
    int m_progress = 0;
    int m_seconds = 0;
    double m_widthMm = 0.0;
    double m_heightMm = 0.0;
    DataCoordinatePosition m_position = defaultDataCoordinatePosition;
    MachineMirror m_machineMirror = MachineMirror::None;
    int32_t m_previewPen = previewNoPen;
    std::vector<KeptPicture> m_pictures;
    bool m_open = false;
    uint64_t m_outputGeneration = 0;

    // The run: written by the worker only between start and join.
    std::unique_ptr<InterfaceThreadMessages> m_messages;
    std::unique_ptr<StopRequest> m_stop;
    ProcessingResult m_running;
    std::optional<ProcessingResult> m_result;
    std::thread m_worker;
};

} // namespace brenvox
