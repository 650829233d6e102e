// Fuzz target: a BMP picture read and converted as a bitmap document does, then traced, cut
// into a block and swept, as output processing treats it.
#include "formats/Picture.h"
#include "output/BlockCut.h"
#include "output/OutlineTrace.h"
#include "output/Sweep.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brenvox;
    Picture picture;
    PictureBuffers buffers;
    if (!readBmpBytes({data, size}, picture, buffers))
        return 0;
    Picture converted;
    std::vector<uint8_t> pixels;
    if (!toBlackAndWhite(picture, buffers.palette, buffers.pixels, converted, pixels))
        return 0;
    // Large pictures only make the run slow; what they exercise, small ones do as well.
    if (int64_t(converted.width) * converted.height > (int64_t(1) << 22))
        return 0;

    LayerRing outline(new PenLayer);
    traceOutlines(converted, pixels, *outline.head());

    // One line per pixel row keeps the scan proportional to the picture.
    EngraveParamRecord record;
    record.scanPrecision =
        int16_t(std::clamp(std::floor(converted.yPelsPerMeter * 0.0254 + 0.5), 1.0, 32767.0));
    record.sweepIncline = 0.3f;
    record.sweepDirection = uint8_t(size % 4);
    for (uint8_t mode : {uint8_t(4), uint8_t(5)}) {
        record.workMode = mode;
        Raster raster;
        if (rasterFromPicture(converted, pixels, raster) != RasterStatus::Done)
            return 0;
        PathRing sweep;
        sweepPictureRaster(raster, record, 0.1, int32_t(1 + size % 9), sweep);
    }
    // Without a preparation the picture's own pixels are scanned; a copy must give the same.
    {
        EngraveParamRecord plain = record;
        plain.sweepIncline = 0.0f;
        plain.workMode = uint8_t(4 + size % 2);
        Raster raster;
        if (rasterFromPicture(converted, pixels, raster) != RasterStatus::Done)
            return 0;
        PathRing fromCopy;
        PathRing fromPicture;
        const RasterStatus copied = sweepPictureRaster(raster, plain, 0.0, 1, fromCopy);
        if (sweepPicture(converted, pixels, plain, 0.0, 1, fromPicture) != copied ||
            bool(fromCopy) != bool(fromPicture))
            std::abort();
        if (fromCopy) {
            const PathPoint* a = fromCopy.head()->points;
            const PathPoint* b = fromPicture.head()->points;
            do {
                if (a->start.x != b->start.x || a->start.y != b->start.y || a->end.x != b->end.x ||
                    a->end.y != b->end.y || a->startAttribute != b->startAttribute ||
                    a->endAttribute != b->endAttribute)
                    std::abort();
                a = a->next;
                b = b->next;
            } while (a != fromCopy.head()->points && b != fromPicture.head()->points);
            if (a != fromCopy.head()->points || b != fromPicture.head()->points)
                std::abort();
        }
    }

    Raster block;
    const DRect middle{converted.width * 0.25, converted.height * 0.25, converted.width * 0.75,
                       converted.height * 0.75};
    if (cutBlock(converted, pixels, rectangleCorners(middle), block) == RasterStatus::Done) {
        blankBlock(converted, pixels, block);
        PathRing sweep;
        sweepPictureRaster(block, record, -0.1, 5, sweep);
    }
    return 0;
}
