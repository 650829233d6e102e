// The calls into the driver library by result of the output dialog.
#include "OutputStart.h"

#include "OutputProgress.h"
#include "RingRecords.h"

#include "model/Ring.h"

#include <cstring>

namespace brenvox {

namespace {

// Hands an output to the driver library in the form its choice needs: a job with its layer rings,
// a block built from a file, or a frame trace. startOutput fills the caller's control record
// before the call, and Sent means that the call was made, not that the output succeeded. After a
// job call closeRings joins the layer, path and point rings again. closeRing follows next until
// null or the head, rewriting prev on the way, so it takes an open chain as well as a closed ring.
template <class T>
void closeRing(T* head) {
    if (!head)
        return;
    T* node = head;
    while (node->next && node->next != head) {
        node->next->prev = node;
        node = node->next;
    }
    node->next = head;
    head->prev = node;
}

} // namespace

DriverControl makeDriverControl() {
    DriverControl control;
    std::memset(&control, 0, sizeof control);
    // Six bytes take the closing zero along with the five letters.
    std::memcpy(control.owner, "owner", 6);
    return control;
}

void closeRings(PenLayer* layers) {
    // Each ring is closed before ringOf walks it, from the layers inwards.
    closeRing(layers);
    for (PenLayer& layer : ringOf(layers)) {
        closeRing(layer.paths);
        for (Path& path : ringOf(layer.paths))
            closeRing(path.points);
    }
}

OutputStartResult startOutput(OutputChoice choice, OutputStartContext& context) {
    if (!context.library || !context.control || !context.job)
        return OutputStartResult::NothingSent;
    DriverControl& control = *context.control;
    OutputJob& job = *context.job;
    switch (choice) {
    case OutputChoice::ToFile:
        // A file output goes through the same call as a machine output, and the job's target tells
        // them apart; without the file target nothing is sent.
        if (job.target != MOTRASK_TARGET_FILE)
            return OutputStartResult::NothingSent;
        [[fallthrough]];
    case OutputChoice::ToMachine: {
        control.source = MOTRASK_SOURCE_JOB;
        control.shortestPath = context.shortestPath;
        control.dataCoordinatePosition = context.dataCoordinatePosition;
        control.window = context.window;
        control.message = outputProgressMessage;
        job.layers = driverLayers(context.layers);
        const bool called = context.library->hasDataProcess();
        context.library->dataProcess(control, &job);
        closeRings(context.layers);
        return called ? OutputStartResult::Sent : OutputStartResult::NothingSent;
    }
    case OutputChoice::FromFile: {
        if (!context.fileJob)
            return OutputStartResult::NothingSent;
        std::optional<FileJob> fileJob = buildFileJob(job, job.port);
        // A failed build returns before the caller's earlier file job is replaced.
        if (!fileJob)
            return OutputStartResult::NothingSent;
        *context.fileJob = std::move(fileJob); // the previous file job goes
        control.source = MOTRASK_SOURCE_FILE_JOB;
        // Size and data come from the caller's copy, not the local one just moved from. The
        // library goes on reading that memory after this function returns, so the caller has to
        // keep it.
        control.fileJobSize = static_cast<int32_t>((*context.fileJob)->size());
        control.window = context.window;
        control.message = outputProgressMessage;
        const bool called = context.library->hasDataProcess();
        context.library->dataProcess(control, (*context.fileJob)->data());
        return called ? OutputStartResult::Sent : OutputStartResult::NothingSent;
    }
    case OutputChoice::Frame:
        if (!context.settings)
            return OutputStartResult::NothingSent;
        // A frame uses neither the control record nor the window, so no progress message is set
        // up.
        return traceJobFrame(*context.library, job, *context.settings, context.pause)
                   ? OutputStartResult::Sent
                   : OutputStartResult::NothingSent;
    case OutputChoice::None:
        break;
    }
    return OutputStartResult::NothingSent;
}

} // namespace brenvox
