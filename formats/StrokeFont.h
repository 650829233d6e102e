// The stroke font labels are drawn with: single lines a plotter pen or a laser follows.
#pragma once

namespace brenvox {

// A glyph's strokes in font units, as text: each point two digits (x from 0 to 4, y from 0 to 8
// with the baseline at 2, the cap height at 8 and descenders down to 0), the points of one
// stroke one after another, strokes separated by a blank. A character is `strokeFontWidth` wide
// and `strokeFontCapHeight` tall above the baseline.
inline constexpr double strokeFontWidth = 4.0;
inline constexpr double strokeFontCapHeight = 6.0;
inline constexpr int strokeFontBaseline = 2;

// The strokes of a character: printable ASCII has glyphs, the blank an empty one; null for every
// other byte (nothing is drawn, the label still advances).
const char* glyphStrokes(unsigned char c);

} // namespace brenvox
