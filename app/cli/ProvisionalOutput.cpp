// Output layers for the command line.
#include "ProvisionalOutput.h"

#include "model/RingOps.h"
#include "output/OutlineTrace.h"
#include "output/Sweep.h"

#include <algorithm>
#include <cstring>

namespace brenvox::cli {

namespace {

// Builds output layers straight from an open document, without a processing run, and measures its
// drawing in millimetres. provisionalOutput copies the layers of a vector drawing, or makes one
// layer from a picture by tracing or sweeping it, gives them speeds and depths from the engraving
// records and has placeOutput place the result. vectorBox supplies the extent for both the size
// and the placement of vector drawings.
DrawingBox vectorBox(const PenLayer* layers) {
    DrawingBox box;
    bool first = true;
    for (const PenLayer& layer : ringOf(const_cast<PenLayer*>(layers))) {
        for (const Path& path : ringOf(layer.paths)) {
            // The first path sets the box, so that the origin is not drawn into it: paths from 10
            // to 20 and from 15 to 30 give 10 to 30, not 0 to 30.
            if (first) {
                box = {path.boxMin.x, path.boxMin.y, path.boxMax.x, path.boxMax.y};
                first = false;
            }
            box.minX = std::min(box.minX, path.boxMin.x);
            box.minY = std::min(box.minY, path.boxMin.y);
            box.maxX = std::max(box.maxX, path.boxMax.x);
            box.maxY = std::max(box.maxY, path.boxMax.y);
        }
    }
    return box;
}

void setLayerOutput(PenLayer& layer, uint8_t kind, float speedMetresPerMinute,
                    const EngraveParamRecord& record) {
    layer.outputKind = kind;
    layer.sweepDirection = record.sweepDirection;
    // Metres per minute to millimetres per second is 1000 / 60, or 100 / 6: 6 m/min becomes 100
    // mm/s.
    layer.speed[0] = layer.speed[1] = speedMetresPerMinute * 100.0f / 6.0f;
    layer.maxDepth = record.maxDepth;
    layer.minDepth = record.minDepth;
    std::memcpy(&layer.dotTime, &record.dotTime, sizeof layer.dotTime);
}

// Returns a usable reference in all cases: a missing table or an index outside it gives one shared
// default record, which lives until the program ends.
const EngraveParamRecord& recordOf(const CBrenvoxDoc& document, int index) {
    static const EngraveParamRecord none;
    const EngraveParamTable* table = document.params();
    if (!table || index < 0 || index >= EngraveParamCount)
        return none;
    return (*table)[static_cast<std::size_t>(index)];
}

} // namespace

DrawingSizeMm drawingSizeMm(const CBrenvoxDoc& document) {
    if (document.kind() == DocumentKind::Bitmap && document.picture()) {
        const Picture& picture = *document.picture();
        return {picture.width / pictureUnitsPerMm(picture.xPelsPerMeter),
                picture.height / pictureUnitsPerMm(picture.yPelsPerMeter)};
    }
    const DrawingBox box = vectorBox(document.workingDrawing().workingLayers());
    const double unitsPerMm = vectorUnitsPerMm(document.resolution());
    return {(box.maxX - box.minX) / unitsPerMm, (box.maxY - box.minY) / unitsPerMm};
}

ProvisionalOutput provisionalOutput(const CBrenvoxDoc& document, DataCoordinatePosition position,
                                    MachineMirror machineMirror, OutputMirror mirror) {
    ProvisionalOutput output;
    if (document.kind() == DocumentKind::Vector) {
        const PenLayer* drawing = document.workingDrawing().workingLayers();
        for (const PenLayer& layer : ringOf(const_cast<PenLayer*>(drawing))) {
            PenLayer* copy = copyLayer(layer, output.layers.headRef());
            const EngraveParamRecord& record = recordOf(document, layer.pen);
            setLayerOutput(*copy, 1, record.outlineSpeed, record);
        }
        const DrawingBox box = vectorBox(drawing);
        const double unitsPerMm = vectorUnitsPerMm(document.resolution());
        output.placement = placeOutput(output.layers.head(), box, unitsPerMm, unitsPerMm, position,
                                       machineMirror, mirror);
        return output;
    }
    if (document.kind() != DocumentKind::Bitmap || !document.picture())
        return output;
    const Picture& picture = *document.picture();
    const EngraveParamRecord& record = recordOf(document, 0);
    auto* layer = new PenLayer;
    // The ring owns the layer from here on, so the early returns below free it.
    LayerRing ring(layer);
    layer->pen = static_cast<uint16_t>(record.number);
    if (record.workMode == 1) {
        if (traceOutlines(picture, document.pixels(), *layer) != RasterStatus::Done)
            return output;
        setLayerOutput(*layer, 1, record.customSpeed, record);
    } else if (record.workMode == 4 || record.workMode == 5) {
        Raster raster;
        if (rasterFromPicture(picture, document.pixels(), raster) != RasterStatus::Done)
            return output;
        PathRing sweep;
        if (sweepPictureRaster(raster, record, record.compensation, position, sweep) !=
            RasterStatus::Done)
            return output;
        // release hands the paths to the layer; otherwise sweep would free them at the end of this
        // block.
        layer->paths = sweep.release();
        setLayerOutput(*layer, 2, record.customSpeed, record);
    } else {
        return output;
    }
    if (!layer->paths)
        return output;
    // Moved only after the checks above have passed, so a failed trace or sweep returns no layers.
    output.layers = std::move(ring);
    // The whole picture counts, not the extent of its paths: 800 by 600 pixels give a box from 0,
    // 0 to 800, 600, so blank margins take part in the placement.
    const DrawingBox box{0, 0, double(picture.width), double(picture.height)};
    output.placement =
        placeOutput(output.layers.head(), box, pictureUnitsPerMm(picture.xPelsPerMeter),
                    pictureUnitsPerMm(picture.yPelsPerMeter), position, machineMirror, mirror);
    return output;
}

} // namespace brenvox::cli
