// The vector sweep and the picture sweep, from paths or pixels to one path of segments.
#include "Sweep.h"

#include "RasterPreparation.h"

#include "model/CleanUp.h"
#include "model/Geometry.h"
#include "model/Numeric.h"
#include "model/RingOps.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brenvox {

namespace {

// Turns the closed paths of a pen layer, or the pixels of a picture, into one path whose points
// are sweep segments. Vector paths are copied, filtered, filled into a raster, then halftoned,
// inverted, ramped and scanned; pictures join at the raster stage, or are scanned directly when
// preparation would change no pixel beyond the inversion. The steps share one Raster that is
// altered in place, so their order determines the result. Results are built in local owners and
// moved into the caller's `sweep` at the end, so an early return leaves `sweep` as it was.
std::size_t stretchCount(const Path& path) {
    return ringSize(path.points);
}

// A single infinite or NaN corner would spoil the bounding box of the whole layer, so such a path
// has to be left out before the box is measured.
bool finiteCorners(const Path& path) {
    for (const PathPoint& stretch : ringOf(path.points)) {
        if (!std::isfinite(stretch.start.x) || !std::isfinite(stretch.start.y) ||
            !std::isfinite(stretch.end.x) || !std::isfinite(stretch.end.y))
            return false;
    }
    return true;
}

// The ring is circular, so the head's `prev` is the last stretch. `path.points` is dereferenced
// unchecked: callers must test it for null first, as fillable and removeOpenPaths do by the order
// of their conditions.
bool exactlyClosed(const Path& path) {
    const PointRecord& start = path.points->start;
    const PointRecord& end = path.points->prev->end;
    return samePoint(start.x, start.y, end.x, end.y);
}

// A path that the fill takes: closed exactly, more than one stretch, finite corners.
bool fillable(const Path& path) {
    return path.points && stretchCount(path) > 1 && exactlyClosed(path) && finiteCorners(path);
}

// The raster's size along one axis from the rounded ends of the box, or -1 when it is too large
// to make (or not a number).
int64_t spanPixels(double low, double high) {
    // Both ends are rounded half up and counted inclusively: from 0.4 to 9.6 gives 10 - 0 + 1 = 11
    // pixels.
    const double pixels = std::floor(high + 0.5) - std::floor(low + 0.5) + 1.0;
    // The negated comparison also catches NaN, for which `pixels > limit` would be false and let
    // the value through to the cast.
    if (!(pixels <= double(maxRasterBytes)))
        return -1;
    return saturatingCast<int64_t>(pixels);
}

// A null `stop` means the run cannot be stopped. A call with a request counts as one poll and runs
// its polled() hook, so adding or removing a call shifts the poll at which a test stops the run.
bool stopped(StopRequest* stop) {
    return stop && stop->stopRequested();
}

// Resolutions in pixels per metre, truncated, from units per inch.
int32_t pelsPerMetre(double unitsPerInch) {
    // 1000 units per inch give 39370.07, kept as 39370. The scan multiplies by 0.0254 and rounds,
    // which brings back 1000, so the truncation does not disturb the line spacing here.
    return saturatingCast<int32_t>(unitsPerInch * 1000.0 / 25.4);
}

// Scans the prepared raster into a new path of sweep segments; its box is left to the caller.
// Done with the path in `path`, or Stopped or Empty with nothing allocated.
RasterStatus scanIntoPath(Raster& raster, const ScanSettings& settings, StopRequest* stop,
                          PathRing& path) {
    PointRing segments;
    scanRaster(raster, settings, segments);
    // The stop is tested before the empty result, so a stopped run reports Stopped even if no
    // segment was found. On either return `segments` still owns its nodes and frees them.
    if (stopped(stop))
        return RasterStatus::Stopped;
    if (!segments)
        return RasterStatus::Empty;
    path.reset(new Path);
    // release() hands the nodes to the new path; without it both the ring and the path would own
    // them.
    path.head()->points = segments.release();
    return RasterStatus::Done;
}

} // namespace

void removeOpenPaths(LayerRing& ring) {
    // A reference to the ring's own head pointer, not a copy: freeing the layer through it below
    // is what leaves `ring` empty, and sweepVectorLayer tests for exactly that.
    PenLayer*& layer = ring.headRef();
    if (!layer)
        return;
    // The paths are taken off one by one, the head first, and the closed ones put back in order.
    Path* remaining = layer->paths;
    Path* kept = nullptr;
    while (remaining) {
        Path* path = remaining;
        ringUnlink(remaining, path);
        // Three stretches are the minimum here, while fillable accepts two. A there-and-back path
        // of two stretches is therefore dropped in a vector sweep, but still counts when
        // rasterizeClosedPaths is called directly.
        if (path->points && stretchCount(*path) >= 3 && exactlyClosed(*path))
            ringAppend(kept, path);
        else
            freeRing(path);
    }
    // During the loop `layer->paths` still holds the old head, which may already be freed or moved
    // to `kept`; it must be replaced before anything reads the layer again.
    layer->paths = kept;
    if (!layer->paths)
        freeLayers(layer);
}

RasterStatus rasterizeClosedPaths(const PenLayer& layer, double resolutionDpi, Raster& raster) {
    // The limits start inverted, so the first corner sets all four. `any` records whether that
    // happened; without it an empty layer would carry infinities into the size calculation.
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    bool any = false;
    for (const Path& path : ringOf(layer.paths)) {
        if (!fillable(path))
            continue;
        any = true;
        for (const PathPoint& stretch : ringOf(path.points)) {
            for (const PointRecord* point : {&stretch.start, &stretch.end}) {
                minX = std::min(minX, point->x);
                minY = std::min(minY, point->y);
                maxX = std::max(maxX, point->x);
                maxY = std::max(maxY, point->y);
            }
        }
    }
    if (!any)
        return RasterStatus::Empty;
    const int64_t width = spanPixels(minX, maxX);
    const int64_t height = spanPixels(minY, maxY);
    if (width < 0 || height < 0)
        return RasterStatus::TooLarge;
    const int32_t pels = pelsPerMetre(resolutionDpi);
    // The pixels are built in a local raster and moved out on success, so the caller's `raster` is
    // untouched by the Empty, TooLarge and failed allocation returns.
    Raster made;
    const RasterStatus status = makeRaster(width, height, pels, pels, 255, made);
    if (status != RasterStatus::Done)
        return status;
    made.originX = saturatingCast<int64_t>(minX);
    made.originY = saturatingCast<int64_t>(minY);
    const RasterFormat format{made.header.width, made.header.height, 8};
    // The fill gets the truncated integer origin rather than minX and minY, so the pixels match
    // the origin stored with the raster, from which scanned coordinates are later computed.
    fillClosedPaths(double(made.originX), double(made.originY), layer, format, made.pixels);
    raster = std::move(made);
    return RasterStatus::Done;
}

RasterStatus sweepVectorLayer(const PenLayer& layer, double resolutionDpi,
                              const EngraveParamRecord& pen, DataCoordinatePosition position,
                              PathRing& sweep, StopRequest* stop) {
    if (stopped(stop))
        return RasterStatus::Stopped;
    // The sweep works on a copy of its own: the caller's layer still gives the outline layer.
    PenLayer* copy = nullptr;
    copyLayer(layer, copy);
    LayerRing closedPaths(copy);
    removeOpenPaths(closedPaths);
    if (!closedPaths)
        return RasterStatus::Empty;

    Raster raster;
    const RasterStatus status = rasterizeClosedPaths(*closedPaths.head(), resolutionDpi, raster);
    if (status != RasterStatus::Done)
        return status;
    // The raster now holds what the later steps need, so the copied paths are freed before the
    // pixel work starts.
    closedPaths.reset();
    if (stopped(stop))
        return RasterStatus::Stopped;
    if (pen.halftone != 0)
        applyHalftone(raster, halftoneDotSizePx(pen.halftoneSize),
                      halftoneHalfSpacingPx(pen.halftoneSpacing), pen.halftoneShape);
    // The fill leaves 0 inside and 255 outside, but the scan starts segments at non-zero pixels.
    // Inverting makes the interior the part that is swept, and it must come before the ramp, which
    // shapes the values to be scanned.
    invertRaster(raster);
    if (stopped(stop))
        return RasterStatus::Stopped;
    // The incline is converted from millimetres to pixels: 1000 dpi with 0.3 gives 11.8, truncated
    // to 11. A result of 0 also switches the slope flag off below.
    const int64_t slopePx = saturatingCast<int64_t>(resolutionDpi * pen.sweepIncline / 25.4);
    rampEdges(raster, slopePx);
    if (stopped(stop))
        return RasterStatus::Stopped;

    ScanSettings settings;
    // With 500 lines per inch and a raster of 39370 pixels per metre, lines lie 1000 / 500 = 2
    // pixels apart. Without the fallback a precision of 0 would scan the first line alone.
    settings.precisionLinesPerInch = pen.scanPrecision > 0 ? pen.scanPrecision : 500;
    settings.direction = pen.sweepDirection;
    settings.slope = slopePx > 0 ? SlopeFlag::On : SlopeFlag::Off;
    settings.position = position;
    PathRing path;
    if (const RasterStatus status = scanIntoPath(raster, settings, stop, path);
        status != RasterStatus::Done)
        return status;
    // The box covers the whole raster, not just the segments found. The last pixel is included,
    // hence width - 1: origin 0 and width 11 give 0 to 10.
    path.head()->boxMin.x = double(raster.originX);
    path.head()->boxMin.y = double(raster.originY);
    path.head()->boxMax.x = double(raster.originX) + double(raster.header.width - 1);
    path.head()->boxMax.y = double(raster.originY) + double(raster.header.height - 1);
    sweep = std::move(path);
    return RasterStatus::Done;
}

namespace {

// The preparation of a picture sweep, in pixels, from the record and the resolution.
struct PicturePreparation {
    int64_t compensationPx = 0;
    int64_t slopePx = 0;

    PicturePreparation(const EngraveParamRecord& record, double compensationMm,
                       int32_t xPelsPerMeter) {
        const double pixelsPerMm = double(xPelsPerMeter) * 0.001;
        // At 39370 pixels per metre there are 39.37 pixels per millimetre, so a compensation of
        // 0.1 mm becomes 3 pixels. Amounts below one pixel become 0 and can leave the picture on
        // the direct scanning route.
        compensationPx = saturatingCast<int64_t>(compensationMm * pixelsPerMm);
        slopePx = saturatingCast<int64_t>(double(record.sweepIncline) * pixelsPerMm);
    }
    // Whether growing or shrinking, or the ramp, changes pixels (see RasterPreparation.h).
    bool changesPixels() const { return compensationPx != 0 || (slopePx >= 1 && slopePx <= 254); }
};

ScanSettings pictureScanSettings(const EngraveParamRecord& record, const PicturePreparation& how,
                                 DataCoordinatePosition position) {
    ScanSettings settings;
    settings.precisionLinesPerInch = record.scanPrecision;
    settings.direction = record.sweepDirection;
    // The flag follows any positive width, even one above 254 for which changesPixels() reports no
    // ramp.
    settings.slope = how.slopePx > 0 ? SlopeFlag::On : SlopeFlag::Off;
    settings.position = position;
    return settings;
}

} // namespace

RasterStatus sweepPictureRaster(Raster& raster, const EngraveParamRecord& record,
                                double compensationMm, DataCoordinatePosition position,
                                PathRing& sweep, StopRequest* stop) {
    if (!rasterUsable(raster))
        return RasterStatus::Unusable;
    if (stopped(stop))
        return RasterStatus::Stopped;
    const PicturePreparation how(record, compensationMm, raster.header.xPelsPerMeter);
    // Growing or shrinking runs on the values before inversion and is told the work mode; moving
    // it behind invertRaster would hand it the opposite picture.
    growShrinkRaster(raster, how.compensationPx, record.workMode);
    if (record.workMode == intaglioMode)
        invertRaster(raster);
    if (stopped(stop))
        return RasterStatus::Stopped;
    rampEdges(raster, how.slopePx);
    if (stopped(stop))
        return RasterStatus::Stopped;

    PathRing path;
    if (const RasterStatus status =
            scanIntoPath(raster, pictureScanSettings(record, how, position), stop, path);
        status != RasterStatus::Done)
        return status;
    // Unlike the vector sweep, the box is fitted to the segments, so blank margins of the picture
    // do not count.
    fitPathBounds(*path.head());
    sweep = std::move(path);
    return RasterStatus::Done;
}

RasterStatus sweepPicture(const Picture& picture, std::span<const uint8_t> pixels,
                          const EngraveParamRecord& record, double compensationMm,
                          DataCoordinatePosition position, PathRing& sweep, StopRequest* stop) {
    if (const RasterStatus status = picturePixelsStatus(picture, pixels);
        status != RasterStatus::Done)
        return status;
    const PicturePreparation how(record, compensationMm, picture.xPelsPerMeter);
    // Copying is needed because the preparation writes into its pixels, while the caller's picture
    // must stay unchanged. sweepPictureRaster does its own stop polls on this route.
    if (how.changesPixels()) {
        Raster raster;
        if (const RasterStatus status = rasterFromPicture(picture, pixels, raster);
            status != RasterStatus::Done)
            return status;
        return sweepPictureRaster(raster, record, compensationMm, position, sweep, stop);
    }
    if (stopped(stop))
        return RasterStatus::Stopped;
    // The intaglio inversion is read into the values as they are scanned.
    ScanSettings settings = pictureScanSettings(record, how, position);
    // The scan reads v as 255 - v: a pixel of 255 becomes 0 and starts no segment, while 0 becomes
    // 255 and does. This stands in for invertRaster, so it must not be combined with an already
    // inverted raster.
    settings.inverted = record.workMode == intaglioMode;
    PointRing segments;
    scanPixels({picture, pixels, 0, 0}, settings, segments);
    if (stopped(stop))
        return RasterStatus::Stopped;
    if (!segments)
        return RasterStatus::Empty;
    PathRing path(new Path);
    path.head()->points = segments.release();
    fitPathBounds(*path.head());
    sweep = std::move(path);
    return RasterStatus::Done;
}

} // namespace brenvox
