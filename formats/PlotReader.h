// The plot file (HPGL) reader: a tolerant scanner that turns plot text into a pen layer ring.
#pragma once

#include "model/CleanUp.h"
#include "model/PenLayer.h"

#include <cstddef>
#include <span>
#include <string>

namespace brenvox {

// Reads plot files into rings of pen layers: one layer per selected pen, one path per pen-up or
// absolute move followed by coordinates, one stretch per coordinate pair after the first.
//
// Only pen select ("SP"), pen up and absolute move ("PU", "PA") and line type ("LT") are
// recognised; every number that follows a started path is its next coordinate, whatever command
// precedes it. Everything else is skipped byte by byte, so any bytes can be read. "SP0" ends the
// plot part (the writer ends the plot part of a document file with it). The last three bytes of
// the data are never scanned: a command or number must start before them, and number digits stop
// there; only the digits of a pen selection and the rest of a command may lie in them.
//
// Coordinates stay in file units with y pointing up; `normaliseDrawing` moves the drawing to the
// offsets and turns y downwards. A reader holds nothing but the offsets.
class PlotReader {
public:
    // Reads the file at `path` (UTF-8). True when at least one layer with a path remains; the
    // ring is then stored in `out` and belongs to the caller. Otherwise `out` is null and the
    // result false: the file does not exist, cannot be read or yields no path. Shows no message.
    bool readPlotFile(const std::string& path, PenLayer*& out) const;

    // The same on bytes already in memory.
    bool readPlotData(std::span<const char> bytes, PenLayer*& out) const;

    void setOffsetX(double offsetX) { m_offsetX = offsetX; }
    void setOffsetY(double offsetY) { m_offsetY = offsetY; }
    double offsetX() const { return m_offsetX; }
    double offsetY() const { return m_offsetY; }

    // Moves the drawing so that its box starts at the offsets, turns y downwards and clears every
    // dot flag; returns the drawing's width and height in file units.
    DrawingSize normaliseDrawing(PenLayer* head) const;

private:
    double m_offsetX = 0.0;
    double m_offsetY = 0.0;
};

} // namespace brenvox
