// Readers of the DST and DSB stitch files, and the normalisation of what they read.
#pragma once

#include "model/CleanUp.h"
#include "model/Ring.h"

#include <cstdint>
#include <span>
#include <string>

namespace brenvox {

// Turns an embroidery design into a drawing: the needle positions become the corner points of
// paths, each colour block a pen layer, and jumps separate the paths.
//
// Both formats start with a 512-byte text header followed by 3-byte records that each move the
// needle relative to the previous position, starting at (0, 0). The readers deliver coordinates
// with the file's y axis (up); `normaliseStitches` turns them into drawing coordinates.
//
// Results of the readers: true when the file was recognised and yields at least one path; the
// ring then holds layers in ascending pen order, none of them empty, every path with at least
// one stretch and a box that fits its points exactly. False leaves the ring empty. Neither
// reader shows a message; the caller decides what a failure means.
//
// The object holds no state beyond its two normalisation offsets, so one reader may read any
// number of files.
class StitchReader {
public:
    // Pen numbers of stitch drawings stay within the engraving parameter table, whose last
    // record is pen 456. Further colour blocks of a DST design join pen 456; DSB colour counts
    // above it cycle at 456.
    static constexpr uint16_t maxPen = 456;

    // The offsets in drawing units at which `normaliseStitches` places the drawing's top left
    // corner: both 0 when a document is opened.
    explicit StitchReader(double offsetX = 0.0, double offsetY = 0.0);

    // DST: the record bits sum to moves of 1, 3, 9, 27 and 81 file units of 0.1 mm; the reader
    // multiplies them by 4, so coordinates are in 1/1016 inch. A file is taken as DST when its
    // first byte is 'L' or its second byte is 'A'. The record 00 00 F3 or the end of the file
    // ends the design; a last, incomplete record is ignored. Colour block n (counted from 1, also
    // the blocks without a stitched path, which give no layer) becomes pen n.
    bool readDst(const std::string& path, LayerRing& layers) const;
    bool readDst(std::span<const uint8_t> bytes, LayerRing& layers) const;

    // DSB: coordinates in file units of 0.1 mm (254 per inch). Bytes 34 to 36 of the header give
    // the colour count by which colour changes cycle through the pens; a count below 1 keeps
    // every block on pen 1. A record with an unknown command makes the whole file invalid.
    bool readDsb(const std::string& path, LayerRing& layers) const;
    bool readDsb(std::span<const uint8_t> bytes, LayerRing& layers) const;

    // Moves the drawing so that its bounding box starts at the offsets, turns the y axis over
    // and clears every dot flag; returns the drawing's width and height in drawing units.
    DrawingSize normaliseStitches(PenLayer* head) const;

    double offsetX() const { return m_offsetX; }
    double offsetY() const { return m_offsetY; }

private:
    double m_offsetX;
    double m_offsetY;
};

} // namespace brenvox
