// The output layers of a processing run as JSON, as the command-line front end prints them.
#pragma once

#include "JsonWriter.h"

#include "model/PenLayer.h"
#include "output/ProcessingRun.h"

namespace brenvox::cli {

// The job's width, height and offsets in mm, the position sent to the machine, and every
// output layer with its attributes (pen, orderKey, kind, sweepDirection, speed in mm/s,
// maxDepth, minDepth, dotTime in ms) and its paths (closed, dot, box as [minx, miny, maxx, maxy])
// with their stretches (state, from [x, y], to [x, y], attributes [start, end]), in millimetres
// after placement. One line, ending in a newline.
void writeOutputJson(JsonWriter& json, const PenLayer* layers, const OutputJobFields& job);

} // namespace brenvox::cli
