// The pieces of a drawing that the document and output JSON write alike.
#pragma once

#include "JsonWriter.h"

#include "model/PenLayer.h"

namespace brenvox::cli {

// A point as [x, y].
void writePoint(JsonWriter& json, const PointRecord& point);

// The keys every path has: "closed", "dot" and "box" as [minx, miny, maxx, maxy]. The caller
// writes the path's own points after them and closes the object.
void beginPath(JsonWriter& json, const Path& path);

} // namespace brenvox::cli
