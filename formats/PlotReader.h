// The plot file (HPGL) reader: plot text of both generations turned into a pen layer ring.
#pragma once

#include "model/CleanUp.h"
#include "model/Ring.h"

#include <cstddef>
#include <span>
#include <string>

namespace brenvox {

// Reads plot files into rings of pen layers: one layer per pen, one path per connected run of
// pen-down stretches, drawn as a plotter draws them: absolute and relative moves, scaling and
// rotation, clipping windows, circles, arcs, rectangle and wedge outlines, polygons, encoded
// polylines and labels in the stroke font (filled shapes give their outlines, which is what a
// laser cuts). Everything else is skipped, so any bytes can be read.
//
// Lines drawn before a pen is selected, or after "SP0" opened the text, belong to pen 1. "SP0"
// after a drawing ends the plot (the writer ends the plot part of a document file with it, before
// the binary appendix). Bytes that do not start as plot text are read the same way, except that
// nothing counts before the first pen selection.
//
// Coordinates are in plotter units of 1/40 mm (the file's units when it does not scale) with y
// pointing up; `normaliseDrawing` moves the drawing to the offsets and turns y downwards. A
// reader holds nothing but the offsets.
class PlotReader {
public:
    // Reads the file at `path` (UTF-8). The ring holds at least one layer with a path; it is
    // empty when the file does not exist, cannot be read or yields no path. Shows no message.
    [[nodiscard]] LayerRing readPlotFile(const std::string& path) const;

    // The same on bytes already in memory.
    [[nodiscard]] LayerRing readPlotData(std::span<const char> bytes) const;

    // True when the file's first command, after padding, escapes and job headers, is a plot
    // command: such a file is a plot file even when it draws nothing, and is not handed to the
    // other readers.
    [[nodiscard]] static bool isPlotFile(const std::string& path);
    [[nodiscard]] static bool isPlotText(std::span<const char> bytes);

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
