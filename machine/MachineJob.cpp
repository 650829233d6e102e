// The machine job built from the processed output and the dialog's choices.
#include "MachineJob.h"

#include <cstring>

namespace brenvox {

namespace {

// An empty result means the name and path were stored and the build may go on. A status outside
// the listed ones falls through the switch to a refusal, so an unknown outcome cannot pass as
// success.
std::optional<JobRefusal> refusalOf(JobFileStatus status) {
    switch (status) {
    case JobFileStatus::Stored:
        return std::nullopt;
    case JobFileStatus::NameTooLong:
        return JobRefusal::FileNameTooLong;
    case JobFileStatus::PathTooLong:
        return JobRefusal::FilePathTooLong;
    case JobFileStatus::NoName:
        return JobRefusal::NoFileName;
    }
    return JobRefusal::NoFileName;
}

// The order of the conditions matters: `run` may be null and is tested before it is read. A run
// that is done but placed nothing doesn't count either.
bool placedOutput(const ProcessedOutput& output) {
    return output.run && output.run->status == RunStatus::Done &&
           output.run->job.placement == PlacementStatus::Placed;
}

} // namespace

ProcessedOutput processedOutputOf(CBrenvoxDoc& document, const EngraveParamTable& params,
                                  const ProcessingChoices& choices, const ProcessingResult* run) {
    const OutputSource source = outputSourceOf(document, params);
    const DrawingBox box = outputDrawingBox(source);
    ProcessedOutput output;
    output.run = run;
    output.layers = document.outputJob().layers.head();
    output.pathOrder = choices.pathOrder;
    output.positionWithoutRun = positionForMachine(choices.position, choices.machineMirror);
    // The box is in drawing units and each axis has its own scale, so width and height are divided
    // separately. With 40 units per mm, a box from 100 to 2100 gives 50 mm.
    output.drawingWidthMm = (box.maxX - box.minX) / outputUnitsPerMmX(source);
    output.drawingHeightMm = (box.maxY - box.minY) / outputUnitsPerMmY(source);
    return output;
}

std::string jobRefusalMessage(JobRefusal refusal, std::string_view outFile) {
    const std::string path(outFile);
    switch (refusal) {
    case JobRefusal::NoChoice:
        return {};
    case JobRefusal::NoOutput:
        return "The drawing gives no output";
    case JobRefusal::FileNameTooLong:
        return jobFileMessage(JobFileStatus::NameTooLong, path);
    case JobRefusal::FilePathTooLong:
        return jobFileMessage(JobFileStatus::PathTooLong, path);
    case JobRefusal::NoFileName:
        return jobFileMessage(JobFileStatus::NoName, path);
    }
    return {};
}

JobBuild buildMachineJob(OutputChoice choice, const ProcessedOutput& output,
                         const JobChoices& choices) {
    if (choice == OutputChoice::None)
        return JobRefusal::NoChoice;
    const bool toData = choice == OutputChoice::ToMachine || choice == OutputChoice::ToFile;
    if (toData && !placedOutput(output))
        return JobRefusal::NoOutput;

    MachineJob job;
    job.choice = choice;
    // The record is cleared first, so a field that no later step sets stays zero. Clearing after
    // `fillOutputJob` would wipe the layout.
    std::memset(&job.record, 0, sizeof job.record);
    fillOutputJob(choices.layout, job.record);
    // Data output has already passed the stricter `placedOutput` test here. Frames and .out files
    // need only a finished run, otherwise they take the drawing's size and the position chosen
    // without a run.
    if (output.run && output.run->status == RunStatus::Done) {
        const OutputJobFields& fields = output.run->job;
        job.record.widthMm = fields.widthMm;
        job.record.heightMm = fields.heightMm;
        job.record.offsetXMm = fields.offsetXMm;
        job.record.offsetYMm = fields.offsetYMm;
        job.dataCoordinatePosition = fields.machinePosition;
    } else {
        job.record.widthMm = output.drawingWidthMm;
        job.record.heightMm = output.drawingHeightMm;
        job.dataCoordinatePosition = output.positionWithoutRun;
    }
    job.record.anchorMode = choices.anchorMode;
    // Sending an existing .out file also has the machine as target; just writing one targets the
    // file.
    job.record.target =
        choice == OutputChoice::ToFile ? MOTRASK_TARGET_FILE : MOTRASK_TARGET_MACHINE;
    if (choice == OutputChoice::ToFile || choice == OutputChoice::FromFile) {
        // A refusal returns at once and drops the partly filled job, so a caller never gets one
        // without a usable file name.
        if (const auto refusal = refusalOf(setJobFile(job.record, choices.outFile)))
            return *refusal;
    }
    // Only output made from processed data borrows the ring. Frames and existing .out files carry
    // null.
    job.layers = toData ? output.layers : nullptr;
    job.shortestPath = output.pathOrder == PathOrder::Shortest ? 1 : 0;
    return job;
}

// The context holds pointers to the caller's objects, not copies. `job` is taken non-const because
// its own record is passed on and its ring head is set during the start.
OutputStartResult startMachineJob(const DriverLibrary& library, DriverControl& control,
                                  MachineJob& job, uint32_t window, std::optional<FileJob>& fileJob,
                                  const InterfaceSettings& settings, const FramePause& pause) {
    OutputStartContext context;
    context.library = &library;
    context.control = &control;
    context.job = &job.record;
    context.layers = job.layers;
    context.shortestPath = job.shortestPath;
    context.dataCoordinatePosition = job.dataCoordinatePosition;
    context.window = window;
    context.fileJob = &fileJob;
    context.settings = &settings;
    context.pause = pause;
    return startOutput(job.choice, context);
}

} // namespace brenvox
