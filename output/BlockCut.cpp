// Cutting a block out of a picture by a flood fill from its frame, and blanking it afterwards.
#include "BlockCut.h"

#include "model/Geometry.h"
#include "model/Numeric.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace brenvox {

namespace {

// Holds picture coordinates in cutBlock and mask coordinates in drawEdge. The 64-bit fields leave
// room for the products and differences formed from them.
struct Corner {
    int64_t x = 0;
    int64_t y = 0;
};

// Mask values of the fill: free, an edge of the polygon, reached from the frame.
enum MaskCell : uint8_t { Free = 0, Edge = 1, Outside = 2 };

// Dividing the byte count by the row length avoids a product that could overflow: 1000 bytes in
// rows of 32 hold 31 full rows, so a height of 32 is refused. The tests before it make sure that
// the divisor is not zero.
bool pictureUsable(const Picture& picture, std::size_t pixelBytes) {
    return picture.bitsPerPixel == 8 && picture.width > 0 && picture.height > 0 &&
           picture.rowLength >= picture.width &&
           int64_t(pixelBytes) / picture.rowLength >= picture.height;
}

// Marks the pixels of the straight edge from a to b, stepping to an 8-neighbour each time, so
// that a fill through the four direct neighbours cannot slip through a diagonal.
void drawEdge(std::vector<uint8_t>& mask, int64_t maskWidth, Corner a, Corner b) {
    const int64_t dx = std::abs(b.x - a.x);
    const int64_t dy = -std::abs(b.y - a.y);
    const int64_t sx = a.x < b.x ? 1 : -1;
    const int64_t sy = a.y < b.y ? 1 : -1;
    // The error term weighs the steps in x against those in y, and one pass may take both. From
    // (0, 0) to (2, 1) it starts at 2 - 1 = 1 and marks (0, 0), (1, 1) and (2, 1).
    int64_t error = dx + dy;
    Corner at = a;
    for (;;) {
        mask[static_cast<std::size_t>(at.y * maskWidth + at.x)] = Edge;
        if (at.x == b.x && at.y == b.y)
            break;
        const int64_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            at.x += sx;
        }
        if (twice <= dx) {
            error += dx;
            at.y += sy;
        }
    }
}

} // namespace

// The corners go round the outline, because cutBlock joins each one to the next and the last to
// the first. With two neighbours exchanged the edges would cross.
std::vector<DPoint> rectangleCorners(const DRect& rectangle) {
    return {{rectangle.left, rectangle.top},
            {rectangle.right, rectangle.top},
            {rectangle.right, rectangle.bottom},
            {rectangle.left, rectangle.bottom}};
}

RasterStatus cutBlock(const Picture& picture, std::span<const uint8_t> pixels,
                      std::span<const DPoint> corners, Raster& block) {
    if (picture.width <= 0 || picture.height <= 0 || corners.empty())
        return RasterStatus::Empty;
    if (!pictureUsable(picture, pixels.size()))
        return RasterStatus::Unusable;
    const int64_t lastX = int64_t(picture.width) - 3;
    const int64_t lastY = int64_t(picture.height) - 3;
    // The clamp below needs a lower limit no greater than its upper one, which takes a picture of
    // at least 6 by 6. A width of 100 lets x run from 3 to 97.
    if (lastX < 3 || lastY < 3)
        return RasterStatus::Empty;

    std::vector<Corner> points;
    points.reserve(corners.size());
    for (const DPoint& corner : corners)
        points.push_back({std::clamp(saturatingCast<int64_t>(corner.x), int64_t(3), lastX),
                          std::clamp(saturatingCast<int64_t>(corner.y), int64_t(3), lastY)});
    Corner low = points.front();
    Corner high = points.front();
    for (const Corner& point : points) {
        low = {std::min(low.x, point.x), std::min(low.y, point.y)};
        high = {std::max(high.x, point.x), std::max(high.y, point.y)};
    }
    // Both end pixels belong to the block, so corners from 10 to 14 make a width of 5.
    const int64_t width = high.x - low.x + 1;
    const int64_t height = high.y - low.y + 1;

    Raster made;
    const RasterStatus status =
        makeRaster(width, height, picture.xPelsPerMeter, picture.yPelsPerMeter, 255, made);
    if (status != RasterStatus::Done)
        return status;
    made.originX = low.x;
    made.originY = low.y;

    // The mask has a frame of one pixel around the box; the fill starts from all of it.
    const int64_t maskWidth = width + 2;
    const int64_t maskHeight = height + 2;
    std::vector<uint8_t> mask;
    std::vector<int64_t> pending;
    try {
        mask.assign(static_cast<std::size_t>(maskWidth * maskHeight), Free);
        pending.reserve(static_cast<std::size_t>(2 * (maskWidth + maskHeight)));
    } catch (const std::bad_alloc&) {
        return RasterStatus::OutOfMemory;
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Corner& a = points[i];
        const Corner& b = points[(i + 1) % points.size()];
        // The added 1 skips the mask's frame. Edges therefore stay off the frame, which remains
        // free for the fill to start from. A single corner is joined to itself and marks one cell.
        drawEdge(mask, maskWidth, {a.x - low.x + 1, a.y - low.y + 1},
                 {b.x - low.x + 1, b.y - low.y + 1});
    }
    // A cell is marked when it is pushed, not when it is popped, so it enters the list at most
    // once and the fill ends. Callers must keep x and y within the mask.
    auto reach = [&](int64_t x, int64_t y) {
        uint8_t& cell = mask[static_cast<std::size_t>(y * maskWidth + x)];
        if (cell == Free) {
            cell = Outside;
            pending.push_back(y * maskWidth + x);
        }
    };
    for (int64_t x = 0; x < maskWidth; ++x) {
        reach(x, 0);
        reach(x, maskHeight - 1);
    }
    for (int64_t y = 0; y < maskHeight; ++y) {
        reach(0, y);
        reach(maskWidth - 1, y);
    }
    while (!pending.empty()) {
        const int64_t index = pending.back();
        pending.pop_back();
        // Undoes the packing done in reach: in a mask 7 wide, index 16 is x = 2, y = 2.
        const int64_t x = index % maskWidth;
        const int64_t y = index / maskWidth;
        if (x > 0)
            reach(x - 1, y);
        if (x + 1 < maskWidth)
            reach(x + 1, y);
        if (y > 0)
            reach(x, y - 1);
        if (y + 1 < maskHeight)
            reach(x, y + 1);
    }

    for (int64_t y = 0; y < height; ++y) {
        // Corner y counts from the opposite end to the stored rows: with a picture height of 100
        // and low.y at 10, the first pass reads row 89. The target row runs backwards too, so the
        // block keeps the picture's row order.
        const int64_t pictureRow = int64_t(picture.height) - 1 - (low.y + y);
        const uint8_t* source = pixels.data() + pictureRow * picture.rowLength + low.x;
        for (int64_t x = 0; x < width; ++x) {
            // Edge cells are copied along with the enclosed ones. An area the fill could not reach
            // counts as inside, however the edges cross around it.
            if (mask[static_cast<std::size_t>((y + 1) * maskWidth + x + 1)] != Outside)
                made.at(x, height - 1 - y) = source[x];
        }
    }
    // The caller's block is replaced only here, so the returns above leave it as it was.
    block = std::move(made);
    return RasterStatus::Done;
}

bool blankBlock(const Picture& picture, std::span<uint8_t> workingPixels, const Raster& block) {
    if (!pictureUsable(picture, workingPixels.size()) || !rasterUsable(block))
        return false;
    const RasterFormat large{picture.width, picture.height, 8};
    const RasterFormat small{block.header.width, block.header.height, 8};
    // The formats passed on carry no row length of their own, so the one they compute has to match
    // how each buffer is really laid out. Otherwise rows would be read at the wrong offsets.
    if (large.rowLength() != picture.rowLength || small.rowLength() != block.header.rowLength)
        return false;
    // The block goes back to the place cutBlock recorded in its origin, brought into the 32-bit
    // range.
    const IntPoint position{saturatingCast<int32_t>(double(block.originX)),
                            saturatingCast<int32_t>(double(block.originY))};
    markEqualPixels(large, workingPixels, small, block.pixels, position);
    return true;
}

} // namespace brenvox
