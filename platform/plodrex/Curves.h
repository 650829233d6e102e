// Tessellation of splines and text into polylines, for the parts of a drawing the system
// receives as ready polylines and outlines.
#pragma once

#include "Geometry.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plodrex {

// Points along a B-spline (rational when weights are given) of the given degree, to within
// `tolerance` of the curve (in the control points' units), at most `maxPoints` of them (`truncated`
// is set when the limit cut the curve short). A knot vector that does not fit the control points
// (wrong count, decreasing, not finite) is replaced by a clamped uniform one; weights that do not
// fit count as
// 1. Without control points the fit points are joined straight.
std::vector<Vec2> tessellateSpline(int degree, const std::vector<Vec2>& control,
                                   const std::vector<double>& knots,
                                   const std::vector<double>& weights,
                                   const std::vector<Vec2>& fitPoints, double tolerance,
                                   std::size_t maxPoints, bool& truncated);

// A spline given by the points it passes through, as a file may give it instead of control
// points, with the curve's first derivative directions at both ends when the file has them.
struct FitSpline {
    std::vector<Vec2> points;
    bool hasEndTangents = false;
    Vec2 startTangent;
    Vec2 endTangent;
};

// The cubic B-spline through the fit points, as CAD programs build it: chord-length parameters
// t0 = 0 .. 1 at the fit points, those parameters as inner knots (clamped at both ends), and two
// extra control points fixed by the end derivatives. The derivative directions are the file's
// end tangents, or estimated from the first and last five points (Akima's weighting), and their
// length is the total chord length. Consecutive points that coincide are taken once. False,
// with `control` and `knots` untouched, when fewer than two distinct points remain, when two
// points come without tangents (the curve is their straight line) or the system is singular.
bool interpolateFitPoints(const FitSpline& spline, std::vector<Vec2>& control,
                          std::vector<double>& knots);

// Decodes DXF text bytes to Unicode: UTF-8 when the bytes are valid UTF-8, otherwise the
// drawing's code page ($DWGCODEPAGE such as "ANSI_1252", by iconv, Latin-1 as last resort).
// "\U+XXXX" escapes are resolved. At most `maxCharacters` are kept.
std::u32string decodeText(std::string_view bytes, const std::string& codePage,
                          std::size_t maxCharacters, bool& truncated);

// The printable characters of a TEXT value: the %% control codes resolved (%%c diameter, %%d
// degree, %%p plus-minus, %%nnn a character number, %%u and %%o dropped).
std::u32string plainText(const std::u32string& text);

// The lines of an MTEXT value with its formatting codes removed: \P breaks lines, \~ is a
// space, \\ \{ \} are literal, stacked fractions \S...; become "a/b", other codes are dropped.
std::vector<std::u32string> mtextLines(const std::u32string& text);

// Glyph outlines from the library's font, in cap-height units: a line of text starts at x = 0
// on the baseline y = 0, and capital letters reach y = 1.
class FontOutlines {
public:
    // The process-wide instance; loads the font on first use.
    static FontOutlines& instance();

    bool available() const { return m_available; }
    // The font file in use, empty when none was found.
    const std::string& fontFile() const { return m_fontFile; }
    // Lowest point of descenders below the baseline, in cap-height units (positive).
    double descent() const { return m_descent; }

    // Appends the closed contours of the line to `contours` (flattened to within
    // `relativeTolerance` cap heights) and returns the line's advance width.
    double layoutLine(const std::u32string& line, double relativeTolerance,
                      std::vector<std::vector<Vec2>>& contours);

    FontOutlines(const FontOutlines&) = delete;
    FontOutlines& operator=(const FontOutlines&) = delete;
    ~FontOutlines();

private:
    FontOutlines();
    struct Glyph;
    const Glyph& glyph(char32_t character, int level);

    struct Impl;
    Impl* m_impl = nullptr;
    bool m_available = false;
    std::string m_fontFile;
    double m_descent = 0.25;
};

// The font file: PLODREX_FONT when it names a readable file, else DejaVu Sans at its Debian
// place, else the first TrueType or OpenType file found below the usual font folders.
std::string findFontFile();

// A font with Chinese and Japanese characters for what the main font lacks (Debian's
// DroidSansFallbackFull, else WenQuanYi or Noto CJK), empty when none is installed.
std::string findFallbackFontFile();

} // namespace plodrex
