// One data processing run: the old ring aside, gathering, placing, mirroring, then the swap.
#include "ProcessingRun.h"

#include "platform/MessageService.h"

#include <QString>

#include <algorithm>
#include <limits>
#include <new>

namespace brenvox {

namespace {

// "内存分配失败", one of the fixed texts that are not translated.
void showMemoryFailure() {
    platform::showMessage(QString::fromUtf8(rasterFailureMessage(RasterStatus::OutOfMemory)));
}

} // namespace

ProcessingChoices startingChoices(const InterfaceSettings& settings) {
    ProcessingChoices choices;
    choices.mirror = settings.mirror != 0 ? OutputMirror::On : OutputMirror::Off;
    switch (settings.pathOrder) {
    case 1:
        choices.pathOrder = PathOrder::Shortest;
        break;
    case 2:
        choices.pathOrder = PathOrder::InnerToOuter;
        break;
    default:
        choices.pathOrder = PathOrder::Original;
        break;
    }
    // X is 1 and Y is 2, so both switches together give 3, which is MachineMirror::Both, and the
    // cast always yields a named value.
    int mirror = 0;
    if (settings.mirrorX != 0)
        mirror |= static_cast<int>(MachineMirror::X);
    if (settings.mirrorY != 0)
        mirror |= static_cast<int>(MachineMirror::Y);
    choices.machineMirror = static_cast<MachineMirror>(mirror);
    return choices;
}

DrawingBox outputDrawingBox(const OutputSource& source) {
    DrawingBox box;
    if (source.kind == DocumentKind::Bitmap) {
        if (source.picture) {
            box.maxX = double(source.picture->width);
            box.maxY = double(source.picture->height);
        }
        return box;
    }
    // The first path sets the box outright. Growing it from the zero box would pull in the origin:
    // a drawing from 500 to 900 would start at 0.
    bool any = false;
    for (const PenLayer& layer : ringOf(source.layers)) {
        for (const Path& path : ringOf(layer.paths)) {
            if (!any) {
                box = {path.boxMin.x, path.boxMin.y, path.boxMax.x, path.boxMax.y};
                any = true;
                continue;
            }
            box.minX = std::min(box.minX, path.boxMin.x);
            box.minY = std::min(box.minY, path.boxMin.y);
            box.maxX = std::max(box.maxX, path.boxMax.x);
            box.maxY = std::max(box.maxY, path.boxMax.y);
        }
    }
    return box;
}

// A bitmap document without a picture falls back to the document's resolution. The axes have
// separate functions because a picture may have different pixels per metre in x and y.
double outputUnitsPerMmX(const OutputSource& source) {
    if (source.kind == DocumentKind::Bitmap && source.picture)
        return pictureUnitsPerMm(source.picture->xPelsPerMeter);
    return vectorUnitsPerMm(source.resolution);
}

double outputUnitsPerMmY(const OutputSource& source) {
    if (source.kind == DocumentKind::Bitmap && source.picture)
        return pictureUnitsPerMm(source.picture->yPelsPerMeter);
    return vectorUnitsPerMm(source.resolution);
}

ProcessingResult runProcessing(const OutputSource& source, LayerRing& jobRing,
                               const ProcessingChoices& choices, StopRequest& stop) {
    ProcessingResult result;
    // Returns before the ring is moved, so jobRing is untouched and the status stays
    // NothingLoaded.
    if (source.kind == DocumentKind::Empty || !source.params)
        return result;
    result.job.machinePosition = choices.position;

    // The ring of the last run waits aside until the new one is complete: a stop at any point
    // puts it back untouched.
    LayerRing aside = std::move(jobRing);
    OutputContext context{source};
    context.position = choices.position;
    context.pathOrder = choices.pathOrder;
    context.stop = &stop;
    try {
        GatherChoices gather;
        gather.range = choices.range;
        gather.includeGroups = choices.includeGroups;
        gather.listSelection = choices.listSelection;
        // The new layers belong to this block, so a stop or an exception frees them before the old
        // ring goes back.
        GatheredOutput gathered = gatherOutput(context, gather);
        // Polled again after gathering, so layers from a gathering that was stopped are not
        // placed.
        if (!context.stopRequested()) {
            const Placement placement = placeOutput(
                gathered.layers.head(), outputDrawingBox(source), outputUnitsPerMmX(source),
                outputUnitsPerMmY(source), choices.position, choices.machineMirror, choices.mirror);
            // The last poll: a stop requested after this no longer affects the run.
            if (!context.stopRequested()) {
                // The placement status does not decide the run's. A run with nothing to place
                // still ends as Done, and the caller has to look at job.placement.
                result.job.placement = placement.status;
                result.job.widthMm = placement.widthMm;
                result.job.heightMm = placement.heightMm;
                result.job.offsetXMm = placement.offsetXMm;
                result.job.offsetYMm = placement.offsetYMm;
                result.job.machinePosition = placement.machinePosition;
                result.previewPen = gathered.previewPen;
                result.status = RunStatus::Done;
                // From here nothing can fail: the new ring replaces the old one.
                jobRing = std::move(gathered.layers);
                aside.reset();
            }
        }
    } catch (const std::bad_alloc&) {
        // Sets the flag so the message below is shown. It can also be set without an exception, so
        // a run that is Done may report a memory failure too.
        context.memoryFailed = true;
        result.status = RunStatus::OutOfMemory;
    }
    // A stopped run still has the initial NothingLoaded here, so whatever is neither Done nor
    // OutOfMemory counts as Stopped.
    if (result.status != RunStatus::Done) {
        const RunStatus status =
            result.status == RunStatus::OutOfMemory ? RunStatus::OutOfMemory : RunStatus::Stopped;
        // Drops anything already filled in; the position is then the chosen one, without the
        // machine mirror.
        result = ProcessingResult{};
        result.status = status;
        result.job.machinePosition = choices.position;
        // jobRing was emptied by the move at the start, so without this the last run's layers
        // would be lost.
        jobRing = std::move(aside);
    }
    // Copied after the reset above, which would otherwise clear it.
    result.memoryFailed = context.memoryFailed;
    if (context.memoryFailed)
        showMemoryFailure();
    return result;
}

ProcessingResult runProcessing(CBrenvoxDoc& document, const EngraveParamTable& params,
                               const ProcessingChoices& choices, StopRequest& stop) {
    ProcessingResult result;
    if (document.kind() == DocumentKind::Empty)
        return result;
    const OutputSource source = outputSourceOf(document, params);
    LayerRing& jobRing = document.outputJob().layers;
    // Until a view takes it over, the job's ring is the drawing itself.
    if (source.layers && source.layers == jobRing.head()) {
        // The run would move this ring aside while source.layers still points into it as its
        // input, so it ends before anything is touched.
        result.status = RunStatus::NotTakenOver;
        return result;
    }
    // The ring is passed by reference, so the result lands directly in the document's output job.
    return runProcessing(source, jobRing, choices, stop);
}

} // namespace brenvox
