// Cutting one block (a rectangle or line area) out of a picture, and blanking it in the picture.
#pragma once

#include "Raster.h"

#include "model/DRect.h"

#include <span>
#include <vector>

namespace brenvox {

// The four corners of a rectangle area, in the order of its outline.
std::vector<DPoint> rectangleCorners(const DRect& rectangle);

// The raster of one block of a picture. The corners (picture pixels, y downwards: a rectangle's
// four corners or a line area's polygon) are truncated to integers and clamped to 3 ... width - 3
// and 3 ... height - 3. The block raster covers their bounding box, both ends included, with
// the picture's resolutions and the box's top-left corner as origin; it holds the picture's
// pixels inside the polygon and on its edges and 255 outside (found by a flood fill from a frame
// around the box that no edge pixel lets through).
//
// Empty without corners or for a picture narrower or lower than 6 pixels; Unusable when the
// picture is not 8 bits per pixel or its pixels are shorter than its rows.
RasterStatus cutBlock(const Picture& picture, std::span<const uint8_t> pixels,
                      std::span<const DPoint> corners, Raster& block);

// Blanks a cut block in the working copy of the picture that the whole-picture pass uses:
// within the block's box every pixel equal to the block's pixel becomes 255 and every other
// pixel 0. Returns false, changing nothing, when the picture is not an 8-bit picture with the
// row length of its width or its pixels are shorter than its rows, or the block is unusable.
bool blankBlock(const Picture& picture, std::span<uint8_t> workingPixels, const Raster& block);

} // namespace brenvox
