// The plot language interpreter behind the plot reader: commands in, pen layers of stretches out.
#pragma once

#include "model/Ring.h"

#include <span>

namespace brenvox {

// Whether lines drawn before the first pen selection count. Plot text (a file that starts with a
// plot command) draws them with pen 1, as plotters do; other bytes, in which a pen selection is
// only found somewhere, ignore them, so that a stitch file or a picture is never taken for a
// drawing by the numbers it happens to contain.
enum class DefaultPen { None, One };

// Interprets the bytes as plot text and returns every stretch a plotter would draw, in plotter
// units (1/40 mm) with y up, one layer per pen, one path per connected pen-down run. Paths may
// be dots (one stretch from a point to itself). Unknown commands and stray bytes are skipped;
// device-control escapes, printer-language wrappers and job headers around the plot text are
// passed over. Any bytes can be given: nothing beyond the span is read and every step consumes
// at least one byte.
LayerRing interpretPlotText(std::span<const char> bytes, DefaultPen defaultPen);

// True when the first command of the bytes, after padding, escapes and job headers, is a plot
// command: the mark that tells a plot file from a stitch file, whose header starts "LA:".
bool startsAsPlotText(std::span<const char> bytes);

} // namespace brenvox
