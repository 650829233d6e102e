// Smoothing of runs of short, gently turning stretches into curve points.
#pragma once

#include "CleanUp.h"
#include "PenLayer.h"

namespace brenvox {

// Replaces runs of short, gently turning stretches of the path by points on quadratic curves.
// `maxLength` and `minLength` are stretch lengths in drawing units, the angles in degrees: a
// turn above `maxAngleDegrees` is a corner that ends a run, one up to `thresholdDegrees` keeps
// any stretch longer than `minLength` in the run. Returns whether anything was replaced. A path
// of fewer than three stretches is left unchanged. The box is not refitted. The path's ring is
// whole on entry and on return; the first and the last corner never move. Corner points are
// truncated and curve points rounded to 32-bit integers, saturating beyond that range.
bool smoothPath(Path& path, double maxLength, double minLength, double maxAngleDegrees,
                double thresholdDegrees);

// The maximum stretch length the opening of a document smooths a path with, from its stretch
// count and the area of its box.
int smoothingMaxLength(const Path& path);

// What opening a vector document runs on every path: smoothing with the chosen maximum length,
// minimum length 20, maximum angle 41 and threshold 15, then a fit of the box. Returns the
// drawing's extent as drawingBounds gives it afterwards, without a second walk.
Bounds smoothDrawing(PenLayer* head);

} // namespace brenvox
