// The engraving parameter table: 457 records indexed directly by pen, group or 0.
#pragma once

#include "EngraveParamRecord.h"

#include <array>

namespace brenvox {

inline constexpr int engraveParamCount = 457;

// Record n is pen n of a vector drawing (pens 0 to 456); for a bitmap drawing record 0 is the
// whole picture and record g group g (bitmap documents store records 0 to 255). A constructed
// table has halftoneSize 0.8 and halftoneSpacing 0.3 in every record and every other byte zero.
// The document owns one table; each view works on a copy.
using EngraveParamTable = std::array<EngraveParamRecord, engraveParamCount>;

static_assert(sizeof(EngraveParamTable) == 40216);

} // namespace brenvox
