// The corner of the drawing from which inner-to-outer ordering takes the paths row by row.
#pragma once

#include "params/DataCoordinatePosition.h"

#include <cstdint>

namespace brenvox {

// 1: rows from the top (smallest y) downwards, each row left to right; 2: from the top, right to
// left; 3: from the bottom upwards, left to right; 4: from the bottom, right to left.
enum class CornerType : int32_t { TopLeft = 1, TopRight = 2, BottomLeft = 3, BottomRight = 4 };

// The corner type of a data-coordinate position: 1 and 2 give 1, 3 gives 2, 6 and 9 give 4, the
// others (4, 5, 7, 8, and positions outside 1 to 9) give 3.
constexpr CornerType cornerTypeFor(DataCoordinatePosition position) {
    switch (position) {
    case 1:
    case 2:
        return CornerType::TopLeft;
    case 3:
        return CornerType::TopRight;
    case 6:
    case 9:
        return CornerType::BottomRight;
    default:
        return CornerType::BottomLeft;
    }
}

} // namespace brenvox
