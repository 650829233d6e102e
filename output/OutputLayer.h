// Output layers: the attributes of a layer built for the machine, and building the layers of
// one pen, of the whole picture and of one group.
#pragma once

#include "params/DataCoordinatePosition.h"
#include "OutputSource.h"
#include "Raster.h"
#include "RasterPreparation.h"
#include "StopRequest.h"

#include "model/Ring.h"
#include "params/EngraveParamRecord.h"

#include <cstdint>
#include <vector>

namespace brenvox {

// An output layer is a PenLayer whose output attributes are filled: `pen` (the pen number, or
// the `number` of the picture record used), `orderKey`, `outputKind`, `sweepDirection`, `speed`
// (twice the same value, mm/s), `maxDepth`/`minDepth` (hundredths of a millimetre) and
// `dotTime` (the bits of the record's float in milliseconds); its state words are zero. In a
// sweep layer every PathPoint is one scan segment whose attributes hold grey levels.

// The layer's `outputKind`.
enum class OutputKind : uint8_t {
    None = 0,    // no output
    Outline = 1, // cut or drawn along the stretches
    Sweep = 2,   // every PathPoint is one scan segment
};

// The dialog's path order: "原始路径", "最短路径", "内环到外环". Shortest paths are the driver
// library's business (a flag of its control record); here they keep the drawing order.
enum class PathOrder : int32_t { Original = 0, Shortest = 1, InnerToOuter = 2 };

// A speed entered in metres per minute, in millimetres per second (x 100 / 6).
float speedMmPerSecond(float metresPerMinute);

// The order key of a picture or group record: its 32-bit field at bytes 4 to 7.
int32_t pictureOrderKey(const EngraveParamRecord& record);

// Fills the output attributes of `layer` from the record: kind, pen, key, the record's sweep
// direction, depths and dot time, and the speed given in metres per minute. Zeroes the state
// words.
void setOutputAttributes(PenLayer& layer, OutputKind kind, uint16_t pen, int32_t orderKey,
                         const EngraveParamRecord& record, float speedMetresPerMinute);

// What one processing run shares between its steps.
struct OutputContext {
    const OutputSource& source;
    DataCoordinatePosition position = defaultDataCoordinatePosition; // the dialog's copy
    PathOrder pathOrder = PathOrder::Original;
    StopRequest* stop = nullptr; // polled between steps; null never stops
    // Set when a raster or working copy could not be allocated: the run shows "内存分配失败"
    // once.
    bool memoryFailed = false;
    // When not null, every block raster cut for a group is kept here (as cut) for the preview.
    std::vector<Raster>* keptBlocks = nullptr;

    bool stopRequested() { return stop && stop->stopRequested(); }
    // Notes a failed raster: TooLarge and OutOfMemory set memoryFailed.
    void note(RasterStatus status);
};

// The layers of one pen: [sweep layer, outline layer], either alone, or none, as a ring (empty
// when the pen yields nothing or a stop was requested). The pen's paths are copied and, when the
// record's `compensation` is not 0, compensated by compensation x resolution / 25.4 x 1000
// thousandths of a unit. Work methods 9 and 12 give the sweep layer (kind 2, `sweepSpeed`),
// dropped when it has no segment; 6 and 12 the outline layer (kind 1, `outlineSpeed`) made of
// the compensated copy, ordered inner to outer for PathOrder::InnerToOuter with the corner type
// of the position, and dotted with range dotRange x resolution / 25.4 (truncated) when
// `dotting` is on. Both carry the pen number and the order key. A pen outside the table yields
// nothing.
LayerRing buildPenOutput(OutputContext& context, const PenLayer& penLayer, uint16_t pen,
                         int32_t orderKey);

// The dialog's "包括分组".
enum class IncludeGroups { No, Yes };

// The layer of the whole picture under record 0, preceded by the layers of every group (see
// buildGroupOutput) in list order when `includeGroups` is Yes. The groups' blocks are blanked
// in the working copy of the picture whatever `includeGroups` says: the whole picture covers
// what the groups leave. Outline (1): the traced borders, compensated by compensation x
// horizontal pixels per metre thousandths of a pixel, ordered and dotted as a pen's outline
// (range dotRange x pixels per metre x 0.001). Relief and intaglio (4, 5): the picture sweep,
// its path's box the picture's box. Other methods give no layer. Empty for a document without a
// usable picture or after a stop.
LayerRing buildPictureOutput(OutputContext& context, IncludeGroups includeGroups);

// The picture's groups in the order of the dialog's list: records 1 to 255 whose `useCount` is
// not 0.
std::vector<int32_t> pictureGroups(const OutputSource& source);

// One group's layer: every block of the group (block-to-group entries in order) cut out of the
// picture and processed under the group's record (work method, sweep direction, precision,
// slope, custom speed, order key, depths, dot time) with record 0's compensation; traced
// borders lie in picture coordinates. All blocks add their paths to the one layer, which is
// dotted with record 0's range when record 0's `dotting` is on, and dropped without paths.
// When `workingPicture` is given (the whole picture's working copy), every block is blanked in
// it after it was cut.
LayerRing buildGroupOutput(OutputContext& context, int32_t group, Raster* workingPicture = nullptr);

} // namespace brenvox
