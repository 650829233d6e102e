// Sweep generation: the vector sweep of a pen's closed paths and the sweep of a picture or of
// one block of it, each giving the single path of a sweep layer.
#pragma once

#include "Raster.h"
#include "ScanLines.h"
#include "StopRequest.h"
#include "params/DataCoordinatePosition.h"

#include "model/Ring.h"
#include "params/EngraveParamRecord.h"

#include <cstdint>

namespace brenvox {

// Drops every path of the layer that cannot enclose an area: one or two stretches, no stretch
// ring, or a last end that is not exactly its first start. When no path remains the layer is
// freed and `layer` becomes empty. `layer` is a ring of one layer (or empty).
void removeOpenPaths(LayerRing& layer);

// The vector raster of the closed paths of a layer: one pixel per drawing unit over the box of
// the paths' corners, width floor(max x + 0.5) - floor(min x + 0.5) + 1 and height likewise,
// origin (min x, min y) truncated, resolutions `resolutionDpi` x 1000 / 25.4 pixels per metre
// truncated; 255 outside the paths, 0 inside (even-odd rule).
//
// Paths with a corner that is not a finite number are passed over, as the fill passes them
// over. Empty when no closed path of at least two stretches with finite corners remains;
// TooLarge when the box gives more than maxRasterBytes.
RasterStatus rasterizeClosedPaths(const PenLayer& layer, double resolutionDpi, Raster& raster);

// The vector sweep of one pen: the closed paths of `layer` (which is not changed) rasterized,
// halftoned when the record's `halftone` is on, inverted, ramped with the slope width
// resolution x `sweepIncline` / 25.4 and scanned with the record's `scanPrecision` (500 lines
// per inch for 0 or below) and `sweepDirection`. On Done `sweep` holds one path whose points are
// the segments in scan order, with the box from the origin to origin + (width - 1, height - 1).
// Empty when there is no closed path or no segment; TooLarge and OutOfMemory as for the raster.
// With a stop request, a stop is polled between the steps and gives Stopped, `sweep` unchanged.
RasterStatus sweepVectorLayer(const PenLayer& layer, double resolutionDpi,
                              const EngraveParamRecord& pen, DataCoordinatePosition position,
                              PathRing& sweep, StopRequest* stop = nullptr);

// The sweep of a picture or a block raster under the record of its group (record 0 for the
// whole picture): compensated by `compensationMm` (record 0's `compensation`) for the record's
// `workMode`, inverted for intaglio (5), ramped with `sweepIncline` x xPelsPerMeter x 0.001
// pixels and scanned with `scanPrecision` (0 gives the first line only) and `sweepDirection`.
// The raster is prepared in place. On Done `sweep` holds one path with the segments and the box
// of the segments; Empty when no segment results; Unusable for an unusable raster; Stopped as
// for the vector sweep (the raster is then partly prepared).
RasterStatus sweepPictureRaster(Raster& raster, const EngraveParamRecord& record,
                                double compensationMm, DataCoordinatePosition position,
                                PathRing& sweep, StopRequest* stop = nullptr);

// The same sweep of a picture's own pixels (origin (0, 0)), which are left as they are: they
// are scanned where they are when the preparation changes no pixel but for the inversion (no
// compensation, no slope ramp), and copied into a raster first otherwise. Unusable (or Empty)
// for pixels that picturePixelsStatus refuses.
RasterStatus sweepPicture(const Picture& picture, std::span<const uint8_t> pixels,
                          const EngraveParamRecord& record, double compensationMm,
                          DataCoordinatePosition position, PathRing& sweep,
                          StopRequest* stop = nullptr);

} // namespace brenvox
