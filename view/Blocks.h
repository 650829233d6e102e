// Blocks of a bitmap document: their numbers, Remove block and the block filter of the groups.
#pragma once

#include "Selection.h"

#include "document/BrenvoxDoc.h"
#include "params/EngraveParamTable.h"

#include <QPoint>

#include <cstdint>
#include <span>
#include <vector>

namespace brenvox {

// A bitmap document's areas are its blocks: rectangle areas 1 to R in their order, then line
// areas R + 1 to R + P. Areas are in picture pixels; `point` arguments are zoomed pixels
// (client position plus scroll).
struct BlockAreas {
    std::vector<DRect>& rectangles;
    std::vector<DPoint>& linePoints;
    std::vector<int32_t>& linePointCounts;
};

// The block numbers under `point`: each rectangle area whose truncated zoomed rectangle holds it
// (left and top included), then each line area whose truncated zoomed polygon holds it under the
// alternate rule. In block order.
std::vector<int32_t> blocksAt(std::span<const DRect> rectangles, std::span<const DPoint> linePoints,
                              std::span<const int32_t> linePointCounts, double zoom, QPoint point);

// Resets a group record to the group defaults: useCount 0, workMode 5, sweepDirection 1,
// sweepIncline 0, scanPrecision 96, maxDepth 100, minDepth 0, compensation 0, dotting 1, dotTime 0,
// dotRange 0, customSpeed 0; the other fields keep their values.
void resetToGroupDefaults(EngraveParamRecord& record);

// Remove block: removes every area under `point` and brings the block-to-group list along. Every
// removed block's pair goes, its group's useCount drops by one in the working table and in the
// document's table (a group left with no block is reset to the group defaults in both); every
// other pair's block number drops by the number of removed blocks below it, so each pair stays
// with its area. `documentParams` may be null. Returns the removed block numbers, as they were
// numbered before the removal, ascending.
std::vector<int32_t> removeBlocksAt(const BlockAreas& areas, std::vector<GroupEntry>& groups,
                                    EngraveParamTable& workingParams,
                                    EngraveParamTable* documentParams, double zoom, QPoint point);

} // namespace brenvox
