// The source of a processing run, taken from a document.
#include "OutputSource.h"

#include "BlockCut.h"

#include <cstddef>

namespace brenvox {

// Gathers a document's fields and its working drawing into one borrowed view, then looks up block
// corners from that view alone. Block numbers run through the rectangles first and the line areas
// after them, and a line area's points are found by adding up the point counts before it.
OutputSource outputSourceOf(const CBrenvoxDoc& document, const EngraveParamTable& params) {
    const WorkingDrawing& drawing = document.workingDrawing();
    OutputSource source;
    source.kind = document.kind();
    source.resolution = document.resolution();
    source.layers = drawing.workingLayers();
    source.penList = drawing.workingPenList();
    source.groups = drawing.workingGroups();
    source.params = &params;
    if (document.picture()) {
        source.picture = &*document.picture();
        source.pixels = document.pixels();
    }
    source.rectangles = document.rectangles();
    source.linePoints = document.linePoints();
    source.linePointCounts = document.linePointCounts();
    return source;
}

std::optional<std::vector<DPoint>> blockCorners(const OutputSource& source, int32_t block) {
    if (block < 1)
        return std::nullopt;
    const std::size_t number = std::size_t(block);
    if (number <= source.rectangles.size())
        return rectangleCorners(source.rectangles[number - 1]);
    // With 2 rectangles, block 3 gives 3 - 2 - 1 = 0, the first line area. The number exceeds the
    // rectangle count here, so the unsigned subtraction cannot wrap.
    const std::size_t polygon = number - source.rectangles.size() - 1;
    if (polygon >= source.linePointCounts.size())
        return std::nullopt;
    std::size_t first = 0;
    for (std::size_t i = 0; i < polygon; ++i) {
        if (source.linePointCounts[i] < 0)
            return std::nullopt;
        first += std::size_t(source.linePointCounts[i]);
    }
    const int32_t count = source.linePointCounts[polygon];
    // first is tested before the subtraction, which would otherwise wrap to a huge remainder.
    if (count < 0 || first > source.linePoints.size() ||
        std::size_t(count) > source.linePoints.size() - first)
        return std::nullopt;
    const auto points = source.linePoints.subspan(first, std::size_t(count));
    return std::vector<DPoint>(points.begin(), points.end());
}

} // namespace brenvox
