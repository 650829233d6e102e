// The data processing run of the engraving output dialog: gathering, placing and mirroring the
// output layers into the document's output job, stoppable at any moment.
#pragma once

#include "OutputGathering.h"
#include "Placement.h"

#include "params/InterfaceSettings.h"

#include <cstdint>

namespace brenvox {

// Every choice of the dialog that changes the output.
struct ProcessingChoices {
    OutputRange range = OutputRange::All;            // 1053 / 1061
    IncludeGroups includeGroups = IncludeGroups::No; // 1054
    int32_t listSelection = 0;                       // 1055, an index into outputList
    PathOrder pathOrder = PathOrder::Original;       // 1283 / 1285 / 1284
    DataCoordinatePosition position = defaultDataCoordinatePosition; // the dialog's copy
    MachineMirror machineMirror = MachineMirror::None; // mirrorX, mirrorY of InterfaceMsg
    OutputMirror mirror = OutputMirror::Off;           // 1052 "镜像"
};

// The choices the engraving output dialog opens with: its mirror check and path order, and the
// machine panel's axis mirrors, as InterfaceMsg keeps them (a path order out of range counts as
// the original order); everything else at its default.
ProcessingChoices startingChoices(const InterfaceSettings& settings);

// The fields of the output job that a run decides, for the job record handed to the driver
// library: the drawing's width and height in mm (job bytes 208 and 216), the offsets in mm
// (232 and 240), and the position sent to the machine (the control record's bytes 72 to 75).
// The words at job bytes 0, 224, 228, 248 and 252 are zero. The ring head (job bytes 320 to
// 327) is the document's output ring, `outputJob().layers`.
struct OutputJobFields {
    PlacementStatus placement = PlacementStatus::NothingToPlace;
    double widthMm = 0.0;
    double heightMm = 0.0;
    double offsetXMm = 0.0;
    double offsetYMm = 0.0;
    DataCoordinatePosition machinePosition = defaultDataCoordinatePosition;
};

enum class RunStatus {
    Done,          // the job's ring holds the new output layers (possibly none)
    Stopped,       // a stop was requested: the job's ring is the one from before the run
    OutOfMemory,   // a record could not be allocated: the job's ring is the one from before
    NotTakenOver,  // the drawing is still the document's own ring: nothing was done
    NothingLoaded, // an empty document: nothing was done
};

struct ProcessingResult {
    RunStatus status = RunStatus::NothingLoaded;
    OutputJobFields job;
    int32_t previewPen = previewNoPen;
    bool memoryFailed = false; // "内存分配失败" was shown
};

// The box placement measures from, as the dialog takes it when it opens: the boxes of all paths
// of all layers for a vector document (zeros without paths), (0, 0) to (width, height) pixels
// for a picture; and the units per millimetre of each axis.
DrawingBox outputDrawingBox(const OutputSource& source);
double outputUnitsPerMmX(const OutputSource& source);
double outputUnitsPerMmY(const OutputSource& source);

// One run on a job ring: the ring is moved aside, the layers are gathered (OutputGathering.h),
// placed in millimetres and mirrored (Placement.h); only then is the old ring freed and the new
// one put in its place. A stop at any poll, or running out of memory, frees everything the run
// made and puts the old ring back; after running out of memory, and after a raster that could
// not be made, "内存分配失败" is shown once. The source must not borrow from `jobRing`.
ProcessingResult runProcessing(const OutputSource& source, LayerRing& jobRing,
                               const ProcessingChoices& choices, StopRequest& stop);

// The run on a document whose drawing a view (or a HeldDrawing) has taken over, with the
// view's working parameters: the job ring is the document's `outputJob().layers`.
ProcessingResult runProcessing(CBrenvoxDoc& document, const EngraveParamTable& params,
                               const ProcessingChoices& choices, StopRequest& stop);

} // namespace brenvox
