// Building the output layers of pens, of the whole picture and of groups.
#include "OutputLayer.h"

#include "BlockCut.h"
#include "Compensation.h"
#include "Dotting.h"
#include "InnerToOuter.h"
#include "OutlineTrace.h"
#include "RasterPreparation.h"
#include "Sweep.h"

#include "model/Numeric.h"
#include "model/RingOps.h"

#include <algorithm>
#include <cstring>

namespace brenvox {

namespace {

// What a group pass does with each block: build the layer, or only blank the block in the
// whole picture's working copy (the group's layer is not wanted).
enum class GroupPass { Build, BlankOnly };

bool sweepMode(uint8_t mode) {
    return mode == reliefMode || mode == intaglioMode;
}

// The kind of a picture or group layer by its work method.
OutputKind pictureKind(uint8_t mode) {
    if (mode == pictureOutline)
        return OutputKind::Outline;
    if (sweepMode(mode))
        return OutputKind::Sweep;
    // With None no layer is built, yet the blocks of such a group are still blanked in the working
    // copy.
    return OutputKind::None;
}

// Only the horizontal resolution is used, for both axes: 10000 pixels per metre give 10 pixels per
// millimetre.
double pixelsPerMm(const Picture& picture) {
    return double(picture.xPelsPerMeter) * 0.001;
}

// Compensation distance of picture outlines: thousandths of a pixel.
double pictureCompensation(const EngraveParamRecord& record0, const Picture& picture) {
    // Millimetres x pixels per metre is already thousandths of a pixel: 0.1 mm at 10000 pixels per
    // metre gives 1000, which is one pixel.
    return double(record0.compensation) * double(picture.xPelsPerMeter);
}

int64_t pictureDotRange(const EngraveParamRecord& record0, const Picture& picture) {
    // The fraction is cut off: a range of 0.25 mm at 10 pixels per millimetre is 2.5 and becomes
    // 2.
    return saturatingCast<int64_t>(double(record0.dotRange) * pixelsPerMm(picture));
}

// Moves every path of `from` to the end of the path ring of `to`.
void takePaths(PenLayer& to, PenLayer& from) {
    ringSplice(to.paths, from.paths);
    // The paths now hang in the other layer's ring; left here as well, they would belong to two
    // layers.
    from.paths = nullptr;
}

// The traced, compensated and ordered outlines of a raster, appended to `layer`. False after a
// stop.
bool traceInto(OutputContext& context, const Picture& picture, std::span<const uint8_t> pixels,
               int64_t originX, int64_t originY, double compensationThousandths, PenLayer& layer) {
    // Traced into a layer of its own, so that compensation and ordering touch only the new borders
    // and not the paths earlier blocks have already added to `layer`.
    LayerRing traced(new PenLayer);
    const RasterStatus status = traceOutlines(picture, pixels, originX, originY, *traced.head());
    context.note(status);
    if (context.stopRequested())
        return false;
    // A failed trace also ends here, since it leaves the layer without paths. It counts as success
    // with nothing added; a memory failure has been noted in the context and the run goes on.
    if (!traced.head()->paths)
        return true;
    if (compensationThousandths != 0.0 &&
        !compensateLayer(traced.head(), compensationThousandths, context.stop))
        return false;
    // Ordering comes after compensation so that it sees the borders in their final shape. The
    // paths are tested again because compensation has worked on them since the last test.
    if (context.pathOrder == PathOrder::InnerToOuter && traced.head()->paths &&
        !orderInnerToOuter(*traced.head(), cornerTypeFor(context.position), innerToOuterSlopeLimit,
                           context.stop))
        return false;
    takePaths(layer, *traced.head());
    return true;
}

// Whether a block belongs to one of the picture's groups: a group pass then blanks it in the
// whole picture's working copy.
bool hasBlocksOfGroups(const OutputSource& source, const std::vector<int32_t>& groups) {
    // Looks at the group numbers alone, not at whether the blocks can be cut. A true answer may
    // therefore lead to a working copy in which nothing is blanked in the end.
    return std::any_of(source.groups.begin(), source.groups.end(), [&](const GroupEntry& entry) {
        return std::find(groups.begin(), groups.end(), entry.second) != groups.end();
    });
}

// One group's pass over its blocks; see buildGroupOutput.
LayerRing groupPass(OutputContext& context, int32_t group, Raster* workingPicture, GroupPass pass) {
    const OutputSource& source = context.source;
    // Group 0 is refused because record 0 belongs to the whole picture; the upper bound keeps the
    // index inside the record table.
    if (!source.picture || group < 1 || group >= engraveParamCount)
        return {};
    // Two records work together: record 0 gives compensation and dotting, the group's own record
    // gives the work method and the output attributes.
    const EngraveParamRecord& record0 = (*source.params)[0];
    const EngraveParamRecord& record = (*source.params)[std::size_t(group)];
    const OutputKind kind = pictureKind(record.workMode);
    const Picture& picture = *source.picture;

    LayerRing layer(new PenLayer);
    for (const GroupEntry& entry : source.groups) {
        if (entry.second != group)
            continue;
        if (context.stopRequested())
            return {};
        const std::optional<std::vector<DPoint>> corners = blockCorners(source, entry.first);
        // A block without corners is skipped before blanking, so the whole picture still covers
        // its area. The same holds for a block that cannot be cut.
        if (!corners)
            continue;
        Raster block;
        // Cut from the source pixels, never from the working copy: where blocks overlap, the
        // blanking done for an earlier block takes no ink from a later one.
        const RasterStatus cut = cutBlock(picture, source.pixels, *corners, block);
        context.note(cut);
        if (cut != RasterStatus::Done)
            continue;
        // Blanked with the block as it was cut: the sweep below prepares it in place.
        if (workingPicture)
            blankBlock(workingPicture->header, workingPicture->pixels, block);
        // Stands after the blanking on purpose: a group that is not wanted, or has no output
        // method, still leaves its hole in the whole picture.
        if (pass == GroupPass::BlankOnly || kind == OutputKind::None)
            continue;
        // Stored as a copy before the sweep, which changes the block's pixels in place.
        if (context.keptBlocks)
            context.keptBlocks->push_back(block);
        if (kind == OutputKind::Outline) {
            // The block's origin moves the borders into picture coordinates, so the paths of all
            // blocks can share one layer.
            if (!traceInto(context, block.header, block.pixels, block.originX, block.originY,
                           pictureCompensation(record0, picture), *layer.head()))
                return {};
        } else {
            PathRing sweep;
            const RasterStatus swept = sweepPictureRaster(block, record, record0.compensation,
                                                          context.position, sweep, context.stop);
            if (swept == RasterStatus::Stopped)
                return {};
            context.note(swept);
            // Only Done hands over a path; after any other status the block adds nothing and the
            // next one is tried.
            if (swept == RasterStatus::Done)
                ringAppend(layer.head()->paths, sweep.release());
        }
    }
    // A blanking pass always ends here, as does a group whose blocks gave no paths. The callers
    // get an empty ring instead of a layer without content.
    if (pass == GroupPass::BlankOnly || !layer.head()->paths || context.stopRequested())
        return {};
    setOutputAttributes(*layer.head(), kind, uint16_t(record.number), pictureOrderKey(record),
                        record, record.customSpeed);
    // Both the switch and the range come from record 0; the group's own dotting fields are not
    // consulted.
    if (record0.dotting != 0)
        applyDots(*layer.head(), pictureDotRange(record0, picture));
    return layer;
}

} // namespace

// Metres per minute x 1000 / 60: an entered speed of 6 gives 100 mm/s.
float speedMmPerSecond(float metresPerMinute) {
    return metresPerMinute * 100.0f / 6.0f;
}

int32_t pictureOrderKey(const EngraveParamRecord& record) {
    int32_t key = 0;
    // The key is read by byte position, so moving the record's fields changes the output order
    // without any compile error. Copying the bytes avoids reading them through a pointer of
    // another type.
    std::memcpy(&key, reinterpret_cast<const uint8_t*>(&record) + 4, sizeof key);
    return key;
}

void setOutputAttributes(PenLayer& layer, OutputKind kind, uint16_t pen, int32_t orderKey,
                         const EngraveParamRecord& record, float speedMetresPerMinute) {
    layer.pen = pen;
    layer.orderKey = orderKey;
    layer.outputKind = static_cast<uint8_t>(kind);
    layer.sweepDirection = record.sweepDirection;
    layer.speed[0] = layer.speed[1] = speedMmPerSecond(speedMetresPerMinute);
    layer.maxDepth = record.maxDepth;
    layer.minDepth = record.minDepth;
    // The float's bits are copied as they are, whereas an assignment could convert the value. The
    // copy needs both fields to have the same size, which is checked at compile time.
    static_assert(sizeof layer.dotTime == sizeof record.dotTime);
    std::memcpy(&layer.dotTime, &record.dotTime, sizeof layer.dotTime);
    layer.state[0] = layer.state[1] = 0;
}

void OutputContext::note(RasterStatus status) {
    // The flag is only ever raised here: a later success does not clear an earlier failure, so the
    // caller can report it after the run.
    if (rasterFailureMessage(status))
        memoryFailed = true;
}

LayerRing buildPenOutput(OutputContext& context, const PenLayer& penLayer, uint16_t pen,
                         int32_t orderKey) {
    // Checked before the record is fetched, because `pen` indexes the table directly.
    if (pen >= engraveParamCount || context.stopRequested())
        return {};
    const OutputSource& source = context.source;
    const EngraveParamRecord& record = (*source.params)[pen];
    const bool sweep = penSweeps(record.workMode);
    const bool outline = penOutlines(record.workMode);
    if (!sweep && !outline)
        return {};

    // Compensation, ordering and dotting change paths in place, so they work on a copy and the
    // drawing's own layer stays as it is. The ring takes the copy over at once, which frees it on
    // every early return.
    PenLayer* copyHead = nullptr;
    copyLayer(penLayer, copyHead);
    LayerRing copy(copyHead);
    // Millimetres to thousandths of a drawing unit: 0.1 mm at a resolution of 254 units per inch
    // is one unit, so 1000 is passed.
    if (record.compensation != 0.0f &&
        !compensateLayer(copy.head(),
                         double(record.compensation) * source.resolution / 25.4 * 1000.0,
                         context.stop))
        return {};

    LayerRing result;
    // The sweep has to come before the outline: it reads the compensated copy, which the outline
    // step then reorders, dots and finally gives away. This also puts the sweep layer first in the
    // result.
    if (sweep && copy.head()->paths) {
        PathRing segments;
        const RasterStatus status = sweepVectorLayer(*copy.head(), source.resolution, record,
                                                     context.position, segments, context.stop);
        if (status == RasterStatus::Stopped)
            return {};
        context.note(status);
        if (status == RasterStatus::Done) {
            auto* layer = new PenLayer;
            layer->paths = segments.release();
            setOutputAttributes(*layer, OutputKind::Sweep, pen, orderKey, record,
                                record.sweepSpeed);
            ringAppend(result.headRef(), layer);
        }
    }
    if (outline && copy.head()->paths) {
        PenLayer& layer = *copy.head();
        setOutputAttributes(layer, OutputKind::Outline, pen, orderKey, record, record.outlineSpeed);
        if (context.pathOrder == PathOrder::InnerToOuter &&
            !orderInnerToOuter(layer, cornerTypeFor(context.position), innerToOuterSlopeLimit,
                               context.stop))
            return {};
        // Dotting follows the ordering. The range is cut to whole units: 0.25 mm at 254 units per
        // inch is 2.5 and becomes 2.
        if (record.dotting != 0)
            applyDots(layer,
                      saturatingCast<int64_t>(double(record.dotRange) * source.resolution / 25.4));
        // No second copy is made: the compensated copy itself becomes the outline layer, and
        // `copy` is empty from here on.
        ringSplice(result.headRef(), copy.release());
    }
    if (context.stopRequested())
        return {};
    return result;
}

std::vector<int32_t> pictureGroups(const OutputSource& source) {
    std::vector<int32_t> groups;
    // The number is also the index into the record table. Only `useCount` decides, so a group
    // without block entries can be listed; its pass then yields an empty ring.
    for (int32_t number = 1; number <= 255; ++number) {
        if ((*source.params)[std::size_t(number)].useCount != 0)
            groups.push_back(number);
    }
    return groups;
}

LayerRing buildGroupOutput(OutputContext& context, int32_t group, Raster* workingPicture) {
    return groupPass(context, group, workingPicture, GroupPass::Build);
}

LayerRing buildPictureOutput(OutputContext& context, IncludeGroups includeGroups) {
    const OutputSource& source = context.source;
    if (!source.picture || context.stopRequested())
        return {};
    const Picture& picture = *source.picture;
    const EngraveParamRecord& record0 = (*source.params)[0];
    const OutputKind kind = pictureKind(record0.workMode);
    const std::vector<int32_t> groups = pictureGroups(source);
    // Without groups to blank, the outline is traced from the picture itself: a working copy
    // would only double the memory a large picture takes.
    if (groups.empty() && kind == OutputKind::Outline) {
        LayerRing whole(new PenLayer);
        // The origin is zero because the picture's own pixels are traced and the paths already lie
        // in its coordinates.
        if (!traceInto(context, picture, source.pixels, 0, 0, pictureCompensation(record0, picture),
                       *whole.head()))
            return {};
        if (!whole.head()->paths)
            return {};
        if (record0.dotting != 0)
            applyDots(*whole.head(), pictureDotRange(record0, picture));
        if (context.stopRequested())
            return {};
        setOutputAttributes(*whole.head(), kind, uint16_t(record0.number), pictureOrderKey(record0),
                            record0, record0.customSpeed);
        return whole;
    }
    // The whole picture is worked on in a copy whose blocks of groups are blanked; a sweep of a
    // picture without such blocks reads the picture itself, which it leaves as it is.
    const bool ownPixels = kind == OutputKind::Sweep && !hasBlocksOfGroups(source, groups);
    Raster working;
    // With `ownPixels` the pixels are only checked and `working` stays empty, so nothing below may
    // read it in that case.
    const RasterStatus copied = ownPixels ? picturePixelsStatus(picture, source.pixels)
                                          : rasterFromPicture(picture, source.pixels, working);
    context.note(copied);
    // Without usable pixels the groups are not tried either, and the whole result is empty.
    if (copied != RasterStatus::Done)
        return {};

    LayerRing result;
    const GroupPass pass =
        includeGroups == IncludeGroups::Yes ? GroupPass::Build : GroupPass::BlankOnly;
    // All groups must be through before the picture itself is traced or swept, since their passes
    // blank the working copy it reads. This holds for BlankOnly too, where each pass returns an
    // empty ring.
    for (const int32_t group : groups) {
        // Null is enough with `ownPixels`: that case arises only when no block belongs to a listed
        // group, so there is nothing to blank.
        LayerRing layer = groupPass(context, group, ownPixels ? nullptr : &working, pass);
        if (context.stopRequested())
            return {};
        ringSplice(result.headRef(), layer.release());
    }

    LayerRing whole(new PenLayer);
    if (kind == OutputKind::Outline) {
        if (!traceInto(context, working.header, working.pixels, 0, 0,
                       pictureCompensation(record0, picture), *whole.head()))
            return {};
        if (whole.head()->paths && record0.dotting != 0)
            applyDots(*whole.head(), pictureDotRange(record0, picture));
    } else if (kind == OutputKind::Sweep) {
        PathRing sweep;
        // The raster variant prepares its pixels in place, which is fine for the working copy as
        // nothing reads it afterwards. The source pixels go through the variant that leaves them
        // unchanged.
        const RasterStatus swept =
            ownPixels ? sweepPicture(picture, source.pixels, record0, record0.compensation,
                                     context.position, sweep, context.stop)
                      : sweepPictureRaster(working, record0, record0.compensation, context.position,
                                           sweep, context.stop);
        if (swept == RasterStatus::Stopped)
            return {};
        context.note(swept);
        if (swept == RasterStatus::Done) {
            Path& path = *sweep.head();
            // The box is set to the full picture whatever the segments cover: a picture of 800 x
            // 600 pixels gets (0, 0) to (800, 600), even with blank margins.
            path.boxMin.x = 0.0;
            path.boxMin.y = 0.0;
            path.boxMax.x = double(picture.width);
            path.boxMax.y = double(picture.height);
            whole.head()->paths = sweep.release();
        }
    }
    if (context.stopRequested())
        return {};
    // A picture that gives no paths adds no layer, but the group layers already in `result` are
    // still returned.
    if (whole.head()->paths) {
        setOutputAttributes(*whole.head(), kind, uint16_t(record0.number), pictureOrderKey(record0),
                            record0, record0.customSpeed);
        // Spliced in last, so the whole picture is output after its groups; the order keys play no
        // part here.
        ringSplice(result.headRef(), whole.release());
    }
    return result;
}

} // namespace brenvox
