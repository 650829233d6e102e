// RegMsg: the last-used pen parameters, the colours and names of pens 0 to 8 and the initial
// DataCoordinatePosition, in a 65000-byte file of 8-byte slots.
#pragma once

#include "DataCoordinatePosition.h"
#include "EngraveParamTable.h"

#include "model/PenLayer.h"
#include "model/PenListEntry.h"

#include <QByteArray>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace brenvox {

// The file's layout. Every value sits at the start of an 8-byte slot, little-endian in its own
// width; the rest of a slot is filler that nothing reads (written as zero here).
//
//   0      457 pen records of 16 slots (128 bytes); pen n at 128 * n
//   58496  unused
//   59721  colour records of pens 0 to 8, 279 bytes each; pen p at 59721 + 279 * p: slots red,
//          green, blue (int32 0 to 255), then at byte 24 a 255-byte name ended by a zero byte
//   62232  unused
//   63000  position block: slot 0 the DataCoordinatePosition (one byte, 1 to 9), slots 1-3 zero
//   63032  unused
//   64000  reserved block: int32 1000, 1200, 0, 0 in four slots; nothing reads it
//   64032  unused, up to 65000
//
// The system marks the file hidden; Linux has no such attribute and the name stays "RegMsg".
namespace regmsg {
inline constexpr qsizetype fileLength = 65000;
inline constexpr qsizetype slotSize = 8;
inline constexpr qsizetype penRecordSize = 128;
inline constexpr qsizetype colourRecordBase = 59721;
inline constexpr qsizetype colourRecordSize = 279;
inline constexpr qsizetype colourNameOffset = 24;
inline constexpr qsizetype colourNameSize = 255;
inline constexpr int colouredPens = 9; // pens 0 to 8 have a colour record
inline constexpr qsizetype positionBlock = 63000;
inline constexpr qsizetype reservedBlock = 64000;
// Saving extends a shorter file to this length before it writes.
inline constexpr qsizetype saveMinimumSize = 60728;

constexpr qsizetype colourRecordOffset(int pen) {
    return colourRecordBase + colourRecordSize * pen;
}
static_assert(colourRecordOffset(1) == 60000);
static_assert(colourRecordOffset(colouredPens) == 62232);
static_assert(penRecordSize * engraveParamCount == 58496);
} // namespace regmsg

// Start-up: creates RegMsg, or resets an existing file whose length is not exactly 65000 bytes:
// the file becomes 65000 bytes (its first bytes kept, new ones zero) and gets the creation
// values over its whole layout: every pen work mode 6, two-way horizontal sweep, scan precision
// 1000, halftone size 0.8 and spacing 0.3, other fields 0; pens 1 to 8 black and named
// `unnamedName` (the loaded text of "未命名"); position 3; the reserved block. The colour record
// of pen 0 and the unused areas keep what the file held. A file of exactly 65000 bytes is left
// alone whatever it holds; a path that cannot be opened is left alone silently.
void createOrVerifyRegMsg(const std::string& path, const QByteArray& unnamedName);

// Document opening: the DataCoordinatePosition the document takes, the byte at 63000. When the
// file cannot be opened or is too short, the document keeps defaultDataCoordinatePosition; a
// byte outside 1 to 9 also gives that value, since nothing downstream can place by it.
DataCoordinatePosition readDataCoordinatePosition(const std::string& path);

// Document opening of a plot, DXF or stitch file: fills the table's records from the pen
// records, each field from its slot. Slots the file does not reach keep the table's values.
// Returns false, leaving the table unchanged, when the file cannot be opened.
bool loadPenTable(const std::string& path, EngraveParamTable& table);

// Document opening, right after loadPenTable: the pen list of a drawing, one entry per layer
// of the ring in ring order (order 1, 2, 3 ...). Pens 0 to 8 take colour and name from their
// colour record (bytes the file does not reach read as zero); higher pens are black and named
// `unnamedName`. Nothing when the file cannot be opened.
std::optional<std::vector<PenListEntry>>
buildPenList(const std::string& path, const PenLayer* layers, const QByteArray& unnamedName);

// Vector document closing: writes every record of the table into the pen records and, for each
// pen-list entry of pen 0 to 8, its colour and name into the colour record (a later entry of
// the same pen wins; the rest of the name field keeps its bytes). A name longer than 254 bytes
// is cut at a character boundary. The file must exist; everything else in it is kept, a file
// shorter than 60728 bytes is first extended to that length. The new contents replace the old
// file atomically. Returns false when nothing was saved (callers stay silent about that).
bool savePenTable(const std::string& path, const EngraveParamTable& table,
                  const std::vector<PenListEntry>& penList);

// The table a fresh RegMsg gives: the creation values in every record (fields RegMsg does not
// store at their construction values).
EngraveParamTable regMsgCreationTable();

} // namespace brenvox
