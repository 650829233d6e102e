// The plot file (HPGL) writer: stores a vector drawing as plot text that the plot reader reads
// back.
#pragma once

#include "model/PenLayer.h"

#include <string>

namespace brenvox {

// The plot text of a drawing: the 161-byte header, then per layer "SP<pen>;" and per path "LT;",
// the start of the first stretch with "PU", the start of every further stretch and the end of the
// last with "PD", and "SP0;" at the end. Every point (x, y) is written as x * b / a and
// (Y - y) * b / a, where Y is the largest box maximum y of all paths (0 when that is negative),
// so that y points up again in the file. `sourceResolution` a and `targetResolution` b are drawing
// units per inch; an a of 0 or less is taken as b (coordinates unchanged). An empty ring gives an
// empty text. Numbers always have a decimal point, whatever the locale.
std::string plotText(const PenLayer* head, int sourceResolution, int targetResolution);

// Replaces the existing file at `path` by `plotText` (UTF-8) as a whole; the file is never
// created here. When it cannot be opened for writing or the text cannot be written whole (a full
// disk), shows "文件不能保存!" and keeps the file as it was. Returns whether the text was written.
bool writePlotFile(const PenLayer* head, const std::string& path, int sourceResolution,
                   int targetResolution);

} // namespace brenvox
