// The appendices of .carve documents: what follows the plot text or the picture in the file.
#pragma once

#include "model/DRect.h"
#include "model/PenListEntry.h"
#include "params/EngraveParamTable.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace brenvox {

// A vector .carve file is the plot text of its drawing (source and target resolution equal)
// followed by this appendix; all numbers little-endian:
//   resolution      4 bytes   float32 (0 carries no resolution, see readVectorAppendix)
//   parameter table 40216     the 457 records in their 88-byte layout
//   pen list        N * 22    colour (r, g, b, 0), int32 pen, int32 order, 10 name bytes
//   pen count       4         int32 N
//   table position  4         int32 offset of the table from the start of the file (L + 4)
inline constexpr std::size_t carvePenRecordSize = 22;
inline constexpr std::size_t carvePenNameSize = 10;

// The appendix for a plot text of `plotTextLength` bytes.
std::vector<uint8_t> vectorAppendix(double resolution, const EngraveParamTable& table,
                                    std::span<const PenListEntry> pens, int64_t plotTextLength);

// What a vector appendix held. `resolution` is empty when the field reads as 0, is not a
// positive finite number, or lies outside the file: files written before the field was a float
// hold the low four bytes of a double there, which are 0 for the usual resolutions.
struct VectorAppendix {
    std::optional<double> resolution;
    std::vector<PenListEntry> pens;
};

// Reads the appendix from the file's bytes from `tailStart` to its end (all of them by
// default; the tail must begin at or before the resolution ahead of the table). Reads the table
// position from the last four bytes; the parameter table is read into `table` where it lies
// inside the file (a table cut short keeps the rest of `table` as it was), pen records as far as
// complete ones exist, at most the stored count. Returns nothing, changing nothing, when the
// bytes are too short to hold the two trailing numbers or the table position points outside
// them.
std::optional<VectorAppendix> readVectorAppendix(std::span<const uint8_t> tail,
                                                 EngraveParamTable& table,
                                                 std::size_t tailStart = 0);

// Where the appendix read by readVectorAppendix begins, from the file's last eight bytes: the
// first byte it needs (the resolution ahead of the table), or nothing for a position that
// cannot be one.
std::optional<std::size_t> vectorAppendixStart(std::span<const uint8_t> lastEight);

// The selections of a bitmap document that its .carve file keeps.
struct BitmapAreas {
    std::vector<std::pair<int32_t, int32_t>> groups; // group entries, in the view's order
    std::vector<DRect> rectangles;                   // rectangle areas
    std::vector<int32_t> linePointCounts;            // points of each line area
    std::vector<DPoint> linePoints;                  // all line-area points, area after area
};

// A bitmap .carve file is the BMP file of its picture followed by this appendix:
//   parameter records   22528 bytes  records 0 to 255
//   group entries       2048         256 pairs of int32, unused ones zero
//   rectangle areas     10240        256 records: 8 zero bytes, left, top, right, bottom
//   line-area counts    1024         256 int32, unused ones zero
//   line-area points    P * 24       8 zero bytes, x, y; to the end of the file
// At most 256 groups, rectangles and line areas are stored; the rest of a longer list is left
// out. A list ends early at the first entry that reads as its end marker (a group whose first
// value is 0, an all-zero rectangle, a count of 0).
inline constexpr std::size_t carveBitmapRecords = 256;
inline constexpr std::size_t carveBitmapAppendixFixedSize = 22528 + 2048 + 10240 + 1024;

std::vector<uint8_t> bitmapAppendix(const EngraveParamTable& table, const BitmapAreas& areas);

// Reads the appendix that starts at `pictureSize` in the whole file's bytes: records 0 to 255
// into `table` (records 256 to 456 untouched), the lists into `areas` (replacing them). A
// truncated appendix gives what could be read. Nothing is read when `pictureSize` lies outside
// the file.
void readBitmapAppendix(std::span<const uint8_t> file, int64_t pictureSize,
                        EngraveParamTable& table, BitmapAreas& areas);

} // namespace brenvox
