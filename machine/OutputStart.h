// What "开始输出" does after the output dialog: the calls into the driver library by result.
#pragma once

#include "DriverLibrary.h"
#include "FileJob.h"
#include "FrameTrace.h"

#include "model/PenLayer.h"
#include "params/InterfaceSettings.h"
#include "platform/motrask/Motrask.h"

#include <cstdint>
#include <optional>

namespace brenvox {

// The output dialog's results.
enum class OutputChoice : int32_t {
    None = -1,     // closed without a choice
    ToFile = 0,    // "输出到文件"
    ToMachine = 1, // "输往雕刻机"
    FromFile = 2,  // "由文件输出"
    Frame = 3,     // "外框", confirmed
};

// A DriverControl as the engraving output dialog allocates it: "owner" at byte 4, zeros.
DriverControl makeDriverControl();

// Closes every ring of the layer ring again (layers, their paths, the paths' points): walking
// next links from each head until the head comes back or a link is null, every node's prev is
// set to its predecessor and the last node is linked back to the head. Rings that are closed are
// left as they are.
void closeRings(PenLayer* layers);

// What the engraving output dialog holds for an output.
struct OutputStartContext {
    const DriverLibrary* library = nullptr;
    DriverControl* control = nullptr;
    OutputJob* job = nullptr;                    // its layers field is the document's output ring
    PenLayer* layers = nullptr;                  // the same ring in the model's records
    int32_t shortestPath = 0;                    // 1 when "最短路径" is chosen
    int32_t dataCoordinatePosition = 3;          // after the mirror switches
    uint32_t window = 0;                         // this dialog's window id
    std::optional<FileJob>* fileJob = nullptr;   // kept until the next sending from a file
    const InterfaceSettings* settings = nullptr; // the frame settings, for Frame
    FramePause pause = sleepPause;
};

// What happened.
enum class OutputStartResult {
    Sent,       // QX_DataProcess (or QX_WriteData for the frame) was called
    NothingSent // no choice, a file job without bytes, target not 2, port 1 or 2, no function
};

// By result: to the machine, the control gets source 0, the path-order flag, the position, the
// window and 1125, QX_DataProcess gets the control and the job, and every ring is closed again;
// to a file the same, only when the job's target is 2; from a file the file job of the job's
// file with source 1 and its total size; frame, the frame trace. The job's port is used.
OutputStartResult startOutput(OutputChoice choice, OutputStartContext& context);

} // namespace brenvox
