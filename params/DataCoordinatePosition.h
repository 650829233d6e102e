// The reference point of the drawing's box that is placed at the machine's anchor point.
#pragma once

#include <cstdint>

namespace brenvox {

// 1 to 9 in keypad order: 1 top left, 2 top middle, 3 top right, 4 middle left, 5 centre,
// 6 middle right, 7 bottom left, 8 bottom middle, 9 bottom right; top is the drawing's
// smallest y. A document starts with 3.
using DataCoordinatePosition = int32_t;

inline constexpr DataCoordinatePosition defaultDataCoordinatePosition = 3;

inline bool validDataCoordinatePosition(DataCoordinatePosition position) {
    return position >= 1 && position <= 9;
}

} // namespace brenvox
