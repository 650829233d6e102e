// Remove block and the blocks under a point.
#include "Blocks.h"

#include <algorithm>

namespace brenvox {

// Finds the blocks under a point and removes them together with their group pairs and use counts.
// The removal takes its numbers from the same lookup, and they stay in the numbering from before
// the removal until the pairs are rewritten. The ascending order of the numbers matters
// throughout: areas are erased from the back, and the pairs are matched by binary search.
std::vector<int32_t> blocksAt(std::span<const DRect> rectangles, std::span<const DPoint> linePoints,
                              std::span<const int32_t> linePointCounts, double zoom, QPoint point) {
    std::vector<int32_t> blocks;
    int32_t number = 0;
    for (const DRect& area : rectangles) {
        // Counted before the hit test, so areas that are missed still use up a number. The count
        // runs on into the line areas: after two rectangles the first line area is 3.
        ++number;
        const ZoomedEdges e = zoomedEdges(area, zoom);
        if (inEdges(e.left, e.top, e.right, e.bottom, point))
            blocks.push_back(number);
    }
    for (const LineAreaSpan& span : lineAreaSpans(linePoints, linePointCounts)) {
        ++number;
        if (scaledPolygon(linePoints, span, zoom).containsPoint(point, Qt::OddEvenFill))
            blocks.push_back(number);
    }
    return blocks;
}

void resetToGroupDefaults(EngraveParamRecord& record) {
    record.useCount = 0;
    record.workMode = intaglioMode;
    record.sweepDirection = 1;
    record.sweepIncline = 0.0f;
    record.scanPrecision = 96;
    record.maxDepth = 100;
    record.minDepth = 0;
    record.compensation = 0.0f;
    record.dotting = 1;
    record.dotTime = 0.0f;
    record.dotRange = 0.0f;
    record.customSpeed = 0.0f;
}

std::vector<int32_t> removeBlocksAt(const BlockAreas& areas, std::vector<GroupEntry>& groups,
                                    EngraveParamTable& workingParams,
                                    EngraveParamTable* documentParams, double zoom, QPoint point) {
    const std::vector<int32_t> removed =
        blocksAt(areas.rectangles, areas.linePoints, areas.linePointCounts, zoom, point);
    if (removed.empty())
        return removed;
    const auto rectangleCount = static_cast<int32_t>(areas.rectangles.size());
    // Line areas go from the last to the first so that the spans of the earlier ones hold.
    const std::vector<LineAreaSpan> spans = lineAreaSpans(areas.linePoints, areas.linePointCounts);
    // Going backwards also keeps the rectangle indexes right: with blocks 1 and 3 removed, erasing
    // 1 first would move 3 to another place.
    for (auto it = removed.rbegin(); it != removed.rend(); ++it) {
        const int32_t block = *it;
        if (block > rectangleCount) {
            // Uses the rectangle count from before the erasing. With 2 rectangles, block 4 is the
            // second line area, so k is 1.
            const auto k = static_cast<std::size_t>(block - rectangleCount - 1);
            const LineAreaSpan span = spans[k];
            // The points of the line areas lie in one flat list, so the points and their count
            // must go together, or later spans would start at the wrong point.
            const auto first = areas.linePoints.begin() + static_cast<std::ptrdiff_t>(span.first);
            areas.linePoints.erase(first, first + static_cast<std::ptrdiff_t>(span.count));
            areas.linePointCounts.erase(areas.linePointCounts.begin() +
                                        static_cast<std::ptrdiff_t>(k));
        } else {
            areas.rectangles.erase(areas.rectangles.begin() + (block - 1));
        }
    }
    std::vector<GroupEntry> kept;
    kept.reserve(groups.size());
    for (const GroupEntry& pair : groups) {
        const auto [block, group] = pair;
        if (std::binary_search(removed.begin(), removed.end(), block)) {
            if (group < 1 || group > 255)
                continue; // a pair naming no group record has no count to keep
            EngraveParamRecord& working = workingParams[static_cast<std::size_t>(group)];
            if (working.useCount > 0)
                --working.useCount;
            if (documentParams) {
                EngraveParamRecord& stored = (*documentParams)[static_cast<std::size_t>(group)];
                if (stored.useCount > 0)
                    --stored.useCount;
            }
            // The working count decides for both tables. The document's record becomes a copy of
            // the working one, so the fields that the reset leaves alone are taken from there too.
            if (working.useCount == 0) {
                resetToGroupDefaults(working);
                if (documentParams)
                    (*documentParams)[static_cast<std::size_t>(group)] = working;
            }
            continue;
        }
        // The position of the lower bound is the number of removed blocks below this one. With 2
        // and 5 removed, block 3 becomes 2 and block 6 becomes 4.
        const auto below =
            std::lower_bound(removed.begin(), removed.end(), block) - removed.begin();
        kept.emplace_back(block - static_cast<int32_t>(below), group);
    }
    groups = std::move(kept);
    return removed;
}

} // namespace brenvox
