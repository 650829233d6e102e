// The document as JSON, as the command-line front end prints it.
#pragma once

#include "JsonWriter.h"

#include "document/BrenvoxDoc.h"

#include <string>

namespace brenvox::cli {

// The opened document: kind, resolution, width, height, scaleDivisor, dataCoordinatePosition,
// the pen list (colour as [r, g, b], pen, order, name in UTF-8), the layers, each with its pen
// and paths (closed, dot, box as [minx, miny, maxx, maxy], points as the corner points [x, y]:
// the start of the first stretch, then the end of every stretch), and the parameter records
// that differ from a constructed table, keyed by record number, with the fields that differ;
// for bitmap documents the picture (size, depth, resolutions, the SHA-256 of its rows without
// padding, bottom row first) and the areas (rectangles as [l, t, r, b], line areas as their
// point lists, groups as [block, group]). The drawing and pen list are the working ones (the
// view's once a view took them over). Keys that do not apply to the document are left out. One
// line, ending in a newline.
void writeDocumentJson(JsonWriter& json, const CBrenvoxDoc& document);

} // namespace brenvox::cli
