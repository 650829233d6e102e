// Spline tessellation, DXF text decoding and glyph outlines from FreeType.
#include "Curves.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <iconv.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <utility>

namespace plodrex {

// ---------------------------------------------------------------------------------------------
// Splines

namespace {

// A control point with x and y already multiplied by its weight w. In this form a rational spline
// is blended linearly like a plain one, and a single division by w at the end gives the point.
struct Homogeneous {
    double x, y, w;
};

// A usable knot vector has count + degree + 1 finite values that do not decrease, and a curve
// range that is not empty. For 4 points of degree 3 that means 8 knots, with the curve running
// from knots[3] to knots[4].
bool usableKnots(const std::vector<double>& knots, std::size_t count, int degree) {
    if (knots.size() != count + static_cast<std::size_t>(degree) + 1)
        return false;
    for (std::size_t i = 0; i < knots.size(); ++i) {
        if (!std::isfinite(knots[i]) || (i > 0 && knots[i] < knots[i - 1]))
            return false;
    }
    return knots[static_cast<std::size_t>(degree)] < knots[count];
}

} // namespace

// Turns a spline into a polyline by cutting each knot span that is not empty into equal parameter
// steps, with more steps where the control polygon bends more. With fewer than two control points
// the fit points are returned as they are. `truncated` is only ever set to true here, so the
// caller must initialise it.
std::vector<Vec2> tessellateSpline(int degree, const std::vector<Vec2>& control,
                                   const std::vector<double>& knotsIn,
                                   const std::vector<double>& weightsIn,
                                   const std::vector<Vec2>& fitPoints, double tolerance,
                                   std::size_t maxPoints, bool& truncated) {
    std::vector<Vec2> result;
    const std::size_t n = control.size();
    if (n < 2) {
        for (const Vec2& p : fitPoints) {
            if (result.size() >= maxPoints) {
                truncated = true;
                break;
            }
            result.push_back(p);
        }
        return result;
    }
    // A curve of degree p needs p + 1 control points, so the degree is lowered to fit: a cubic
    // with 3 points is drawn with degree 2. Knots meant for the higher degree then have the wrong
    // count and are replaced below.
    const int p = std::clamp(degree, 1, static_cast<int>(n) - 1);
    std::vector<double> knots = knotsIn;
    if (!usableKnots(knots, n, p)) {
        // Evenly spaced knots with the ends repeated, so that the curve starts and ends on the
        // outer control points. For 5 points of degree 3 the values i - 3, clamped to 0..2, give 0
        // 0 0 0 1 2 2 2 2.
        knots.assign(n + static_cast<std::size_t>(p) + 1, 0.0);
        for (std::size_t i = 0; i < knots.size(); ++i) {
            const double value = static_cast<double>(i) - p;
            knots[i] = std::clamp(value, 0.0, static_cast<double>(n - static_cast<std::size_t>(p)));
        }
    }
    // Weights count all together or not at all: a wrong number of them, or one that is zero,
    // negative or not finite, makes this a plain spline with each weight 1.
    bool useWeights = weightsIn.size() == n;
    for (double w : weightsIn) {
        if (!(w > 0.0) || !std::isfinite(w))
            useWeights = false;
    }
    std::vector<Homogeneous> points(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double w = useWeights ? weightsIn[i] : 1.0;
        points[i] = {control[i].x * w, control[i].y * w, w};
    }
    if (!(tolerance > 0.0))
        tolerance = 1e-9; // a curve of no extent: the segment limit below bounds the work
    // Working row for `evaluate`, kept outside so that it is not allocated again for each point.
    std::vector<Homogeneous> d(static_cast<std::size_t>(p) + 1);

    // De Boor's algorithm: only the p + 1 control points from span - p to span affect the curve in
    // this span. Each round blends neighbours in `d`, and after p rounds the last entry is the
    // curve point, still multiplied by its weight.
    auto evaluate = [&](std::size_t span, double u) {
        for (int j = 0; j <= p; ++j)
            d[static_cast<std::size_t>(j)] = points[span - static_cast<std::size_t>(p) + j];
        for (int r = 1; r <= p; ++r) {
            // Runs downwards because d[j] needs the previous round's d[j - 1], which an upward
            // loop would already have overwritten.
            for (int j = p; j >= r; --j) {
                const std::size_t i = span - static_cast<std::size_t>(p) + j;
                const double left = knots[i];
                const double right = knots[i + static_cast<std::size_t>(p - r) + 1];
                // Equal knots leave no interval to blend over; 0 avoids dividing by zero.
                const double alpha = right > left ? (u - left) / (right - left) : 0.0;
                Homogeneous& a = d[static_cast<std::size_t>(j)];
                const Homogeneous& b = d[static_cast<std::size_t>(j - 1)];
                a = {b.x + alpha * (a.x - b.x), b.y + alpha * (a.y - b.y),
                     b.w + alpha * (a.w - b.w)};
            }
        }
        const Homogeneous& h = d[static_cast<std::size_t>(p)];
        return h.w != 0.0 ? Vec2{h.x / h.w, h.y / h.w} : Vec2{h.x, h.y};
    };

    // The curve's range is made of the spans p to n - 1. Repeated knots make spans of no width,
    // which add no points and are skipped.
    for (std::size_t span = static_cast<std::size_t>(p); span < n; ++span) {
        const double u0 = knots[span];
        const double u1 = knots[span + 1];
        if (!(u1 > u0))
            continue;
        // Segments from the bend of the span's control polygon: a chord of a curve whose
        // second derivative is at most M deviates by M h^2 / 8.
        double bend = 0.0;
        // Visits the inner points of the span's p + 1 control points, so that i - 1 and i + 1 stay
        // within them. For degree 1 there are none and the bend stays 0.
        for (std::size_t i = span - static_cast<std::size_t>(p) + 1; i + 1 <= span; ++i) {
            const Vec2 second = control[i + 1] - control[i] * 2.0 + control[i - 1];
            bend = std::max(bend, length(second));
        }
        // Solving M h^2 / 8 <= tolerance for a step h = 1 / segments gives the root below. A cubic
        // with a bend of 2 has m = 3 * 2 * 2 = 12; at a tolerance of 0.01 that is the root of 150,
        // about 12.2, so 13 segments.
        const double m = static_cast<double>(p) * (p - 1) * bend;
        int segments = p == 1 ? 1 : static_cast<int>(std::ceil(std::sqrt(m / (8.0 * tolerance))));
        // The upper limit bounds the work when the tolerance is tiny compared with the curve. A
        // straight span of degree 1 needs just its end point.
        segments = std::clamp(segments, p == 1 ? 1 : 2, 256);
        // Only the first span adds its start; later spans begin where the one before ended, and a
        // second copy would make a segment of no length.
        if (result.empty())
            result.push_back(evaluate(span, u0));
        for (int s = 1; s <= segments; ++s) {
            if (result.size() >= maxPoints) {
                truncated = true;
                return result;
            }
            // The last step takes u1 itself, so that rounding cannot leave the span's end slightly
            // off the knot.
            const double u = s == segments ? u1 : u0 + (u1 - u0) * s / segments;
            result.push_back(evaluate(span, u));
        }
    }
    // Huge or non-finite input coordinates can give points that are not finite; these are taken
    // out and the others kept.
    result.erase(std::remove_if(result.begin(), result.end(), [](Vec2 v) { return !finite(v); }),
                 result.end());
    return result;
}

namespace {

// The p + 1 basis functions of degree p that are not zero at u, for the knot span `span`
// (knots[span] <= u < knots[span + 1]); the de Boor-Cox recurrence in its triangular form.
std::vector<double> basisFunctions(const std::vector<double>& knots, std::size_t span, int p,
                                   double u) {
    const std::size_t order = static_cast<std::size_t>(p) + 1;
    std::vector<double> n(order, 0.0), left(order, 0.0), right(order, 0.0);
    n[0] = 1.0;
    // Raises the degree by one in each round, updating `n` in place. For degree 1, knots 0 0 1 1,
    // span 1 and u = 0.25, left[1] is 0.25 and right[1] is 0.75, which gives the functions 0.75
    // and 0.25.
    for (std::size_t j = 1; j < order; ++j) {
        left[j] = u - knots[span + 1 - j];
        right[j] = knots[span + j] - u;
        // Carries the share of the old n[r] that belongs to the next function, since n[r] itself
        // is overwritten in this step.
        double saved = 0.0;
        for (std::size_t r = 0; r < j; ++r) {
            const double denominator = right[r + 1] + left[j - r];
            const double temp = denominator != 0.0 ? n[r] / denominator : 0.0;
            n[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        n[j] = saved;
    }
    return n;
}

// The span of u in a clamped knot vector for `count` control points; u at the last knot falls
// into the last span that is not empty.
std::size_t knotSpan(const std::vector<double>& knots, std::size_t count, int p, double u) {
    if (u >= knots[count])
        return count - 1;
    std::size_t span = static_cast<std::size_t>(p);
    // Steps on when u equals the next knot, so an inner knot belongs to the span on its right.
    // With knots 0 0 0 0 0.5 1 1 1 1, five points and u = 0.5, the search moves from span 3 to
    // span 4.
    while (span + 1 < count && knots[span + 1] <= u)
        ++span;
    return span;
}

// One row of a banded linear system: its values from column `first` on.
struct BandRow {
    std::size_t first = 0;
    std::vector<double> values;
};

// Solves rows * x = rhs (x and y at once) by Gaussian elimination with partial pivoting on the
// band only: a row swap within the lower bandwidth widens the upper band by as much, so each
// row keeps the columns from (row - lower) to (row + upper + lower). False when singular.
bool solveBanded(const std::vector<BandRow>& rows, std::vector<Vec2>& rhs) {
    const std::size_t n = rows.size();
    std::size_t lower = 0, upper = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const BandRow& row = rows[i];
        // Rows that are empty or reach past the last column are refused here, before they are used
        // as indices into the band.
        if (row.values.empty())
            return false;
        const std::size_t last = row.first + row.values.size() - 1;
        if (last >= n)
            return false;
        // The comparison comes before the subtraction because the indices are unsigned and would
        // wrap around below zero.
        lower = std::max(lower, i > row.first ? i - row.first : 0);
        upper = std::max(upper, last > i ? last - i : 0);
    }
    // The lower bandwidth counts twice to leave room for what row swaps move to the right. The
    // systems built by `interpolateFitPoints` reach 3 columns to either side of the diagonal,
    // which gives 2 * 3 + 3 + 1 = 10 values per row, however many points there are.
    const std::size_t width = 2 * lower + upper + 1;
    std::vector<double> band(n * width, 0.0);
    // Column j of row i, for j from i - lower to i + upper + lower.
    auto at = [&](std::size_t i, std::size_t j) -> double& {
        // `lower` is added before `i` is subtracted so that the unsigned sum does not pass below
        // zero for columns left of the diagonal.
        return band[i * width + (j + lower - i)];
    };
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < rows[i].values.size(); ++k)
            at(i, rows[i].first + k) = rows[i].values[k];
    }
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t lastRow = std::min(n - 1, k + lower);
        const std::size_t lastColumn = std::min(n - 1, k + upper + lower);
        // The largest value in the column becomes the pivot, which keeps the factors below at 1 or
        // less and so limits the growth of rounding errors.
        std::size_t pivot = k;
        for (std::size_t i = k + 1; i <= lastRow; ++i) {
            if (std::fabs(at(i, k)) > std::fabs(at(pivot, k)))
                pivot = i;
        }
        // Written as a negated comparison so that a NaN pivot also counts as singular.
        if (!(std::fabs(at(pivot, k)) > 1e-300))
            return false;
        if (pivot != k) {
            // Columns left of k are already eliminated and not read again, so the swap starts at
            // k. The right-hand sides must move along with their rows.
            for (std::size_t j = k; j <= lastColumn; ++j)
                std::swap(at(k, j), at(pivot, j));
            std::swap(rhs[k], rhs[pivot]);
        }
        for (std::size_t i = k + 1; i <= lastRow; ++i) {
            const double factor = at(i, k) / at(k, k);
            if (factor == 0.0)
                continue;
            for (std::size_t j = k; j <= lastColumn; ++j)
                at(i, j) -= factor * at(k, j);
            rhs[i] = rhs[i] - rhs[k] * factor;
        }
    }
    // Back substitution from the last row up, with `rhs` turning into the solution in place. The
    // decrement inside the condition lets the unsigned index reach 0 and then stop.
    for (std::size_t k = n; k-- > 0;) {
        Vec2 sum = rhs[k];
        const std::size_t lastColumn = std::min(n - 1, k + upper + lower);
        for (std::size_t j = k + 1; j <= lastColumn; ++j)
            sum = sum - rhs[j] * at(k, j);
        rhs[k] = sum * (1.0 / at(k, k));
        if (!finite(rhs[k]))
            return false;
    }
    return true;
}

// Tangent directions at the first and last fit point from five neighbouring chords: each end
// weighs the chords on either side by how sharply the curve turns beyond them, with the
// chords past the ends extended linearly. Needs three points at least.
std::pair<Vec2, Vec2> estimateEndTangents(const std::vector<Vec2>& points) {
    // The three-point minimum comes from the extensions below: each end needs two real chords to
    // continue from.
    const std::size_t n = points.size();
    // q[i + 1] is the chord from point i - 1 to point i, for i from -1 to n + 1.
    std::vector<Vec2> q(n + 3);
    for (std::size_t k = 1; k < n; ++k)
        q[k + 1] = points[k] - points[k - 1];
    // The nearer chord must be extended first, as the farther one is built on it. Chords (1, 0)
    // and (1, 1) at the start extend back to (1, -1) and then (1, -2).
    q[1] = q[2] * 2.0 - q[3];
    q[0] = q[1] * 2.0 - q[2];
    q[n + 1] = q[n] * 2.0 - q[n - 1];
    q[n + 2] = q[n + 1] * 2.0 - q[n];
    auto tangent = [&](std::size_t k) { // at point k, from chords k - 1 .. k + 2
        // A cross product of 0 means that side runs straight. If the side before the point is
        // straight, alpha is 0 and the tangent is the incoming chord; if the side after it is,
        // alpha is 1 and the outgoing chord is taken.
        const double before = std::fabs(cross(q[k], q[k + 1]));
        const double after = std::fabs(cross(q[k + 2], q[k + 3]));
        // Straight on both sides: the two chords count alike.
        const double alpha = before + after > 0.0 ? before / (before + after) : 0.5;
        return q[k + 1] * (1.0 - alpha) + q[k + 2] * alpha;
    };
    return {tangent(0), tangent(n - 1)};
}

// Returns the zero vector when `v` has no usable direction. `interpolateFitPoints` tests for that
// length of 0 to see that a tangent is missing.
Vec2 scaledTo(Vec2 v, double size) {
    const double l = length(v);
    return l > 0.0 && std::isfinite(l) ? v * (size / l) : Vec2{};
}

} // namespace

// Finds the cubic spline that passes through the fit points with the given or estimated end
// tangents: it gives each point a parameter, builds one linear equation for each control point and
// solves them together. Points that are not finite or repeat the one before are left out first. On
// false the output vectors are untouched.
bool interpolateFitPoints(const FitSpline& spline, std::vector<Vec2>& controlOut,
                          std::vector<double>& knotsOut) {
    std::vector<Vec2> points;
    points.reserve(spline.points.size());
    for (const Vec2& p : spline.points) {
        if (!finite(p))
            continue;
        // Two equal neighbours would share a parameter and give two identical equations, which
        // cannot be solved. The limit grows with the coordinates because their rounding error
        // does.
        if (!points.empty() &&
            length(p - points.back()) <= 1e-12 * std::max({1.0, std::fabs(p.x), std::fabs(p.y)}))
            continue;
        points.push_back(p);
    }
    const std::size_t m = points.size();
    if (m < 2)
        return false;
    // Parameters follow the distance along the chords, scaled to 0..1: chords of length 3 and 1
    // give 0, 0.75 and 1. Uneven point spacing would otherwise make the curve overshoot.
    std::vector<double> t(m, 0.0);
    double total = 0.0;
    for (std::size_t k = 1; k < m; ++k) {
        total += length(points[k] - points[k - 1]);
        t[k] = total;
    }
    if (!(total > 0.0) || !std::isfinite(total))
        return false;
    for (double& value : t)
        value /= total;
    t[m - 1] = 1.0;

    Vec2 start, end;
    if (spline.hasEndTangents) {
        // Only the direction of a given tangent is used. The parameter covers the whole length
        // from 0 to 1, so a derivative as long as `total` matches the speed at which the curve is
        // run through.
        start = scaledTo(spline.startTangent, total);
        end = scaledTo(spline.endTangent, total);
    }
    // One missing direction is enough to replace both ends by estimates. Two points alone give
    // nothing to estimate from, so that case fails.
    if (!spline.hasEndTangents || !(length(start) > 0.0) || !(length(end) > 0.0)) {
        if (m < 3)
            return false;
        const auto estimated = estimateEndTangents(points);
        start = scaledTo(estimated.first, total);
        end = scaledTo(estimated.second, total);
        if (!(length(start) > 0.0) || !(length(end) > 0.0))
            return false;
    }

    // m fit points and two end derivatives fix m + 2 control points of a cubic spline.
    constexpr int p = 3;
    const std::size_t count = m + 2;
    std::vector<double> knots;
    knots.reserve(count + p + 1);
    // Four equal knots at each end make the curve start and end on its outer control points;
    // between them stands the parameter of each inner fit point. Parameters 0, 0.75 and 1 give 0 0
    // 0 0 0.75 1 1 1 1, which is 5 control points plus 4.
    knots.insert(knots.end(), p + 1, 0.0);
    knots.insert(knots.end(), t.begin() + 1, t.end() - 1);
    knots.insert(knots.end(), p + 1, 1.0);

    // One equation saying that the curve at u meets a fit point. Only four control points act
    // there, the first of them span - p, which keeps the system banded.
    auto basisRow = [&](double u) {
        const std::size_t span = knotSpan(knots, count, p, u);
        return BandRow{span - p, basisFunctions(knots, span, p, u)};
    };
    std::vector<BandRow> rows;
    std::vector<Vec2> rhs;
    rows.reserve(count);
    rhs.reserve(count);
    // The equations are ordered along the curve, with each tangent condition next to its end
    // point. This order keeps the band narrow; `solveBanded` would need more memory and time for
    // another.
    rows.push_back(basisRow(0.0));
    rhs.push_back(points[0]);
    // The first derivative at the start is p / knots[p + 1] times (P1 - P0), at the end
    // p / (1 - knots[count - 1]) times (P[count - 1] - P[count - 2]).
    rows.push_back(BandRow{0, {-1.0, 1.0}});
    // The derivative formula solved for P1 - P0. With a total length of 4 and a first inner knot
    // of 0.75, P1 lies 4 * 0.75 / 3 = 1 away from P0.
    rhs.push_back(start * (knots[p + 1] / p));
    for (std::size_t k = 1; k + 1 < m; ++k) {
        rows.push_back(basisRow(t[k]));
        rhs.push_back(points[k]);
    }
    rows.push_back(BandRow{count - 2, {-1.0, 1.0}});
    rhs.push_back(end * ((1.0 - knots[count - 1]) / p));
    rows.push_back(basisRow(1.0));
    rhs.push_back(points[m - 1]);
    if (!solveBanded(rows, rhs))
        return false;
    // After solving, `rhs` holds the control points. The outputs are assigned only here, once
    // nothing can fail any more.
    controlOut = std::move(rhs);
    knotsOut = std::move(knots);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Text

namespace {

// Strict UTF-8 decoding; false on any malformed sequence.
bool decodeUtf8(std::string_view bytes, std::u32string& out) {
    // Decoded characters are appended as they are found, so after a false return `out` may hold
    // the part before the bad sequence; `decodeText` clears it.
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        int extra = 0;
        char32_t value = 0;
        // The lead byte gives the number of following bytes and the top bits of the value. 0xC0
        // and 0xC1 are refused because they could only begin a two-byte form of a character that
        // fits in one byte.
        if (c < 0x80) {
            value = c;
        } else if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
            extra = 1;
            value = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            value = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
            extra = 3;
            value = c & 0x07;
        } else {
            return false;
        }
        // The remaining count includes the lead byte itself, so it has to be greater than `extra`;
        // this check keeps the loop below within the text.
        if (bytes.size() - i <= static_cast<std::size_t>(extra))
            return false;
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each following byte adds six bits: C3 A9 starts with 3 and becomes 3 * 64 + 0x29 =
            // 0xE9.
            value = (value << 6) | (next & 0x3F);
        }
        // Refuses longer forms than needed, values beyond the Unicode range and surrogates, which
        // are not characters of their own.
        if ((extra == 2 && value < 0x800) ||
            (extra == 3 && (value < 0x10000 || value > 0x10FFFF)) ||
            (value >= 0xD800 && value <= 0xDFFF))
            return false;
        out.push_back(value);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

// Takes names of the form ANSI_1251 and asks iconv for CP1251; other names, an empty one included,
// are read as CP1252. False when iconv does not know the page or the bytes do not fit it.
bool decodeCodePage(std::string_view bytes, const std::string& codePage, std::u32string& out) {
    std::string name = "CP1252";
    if (codePage.rfind("ANSI_", 0) == 0 && codePage.size() > 5)
        name = "CP" + codePage.substr(5);
    iconv_t converter = iconv_open("UTF-32LE", name.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string input(bytes);
    // Room for one four-byte character per input byte and a little more, so that one call of iconv
    // is enough.
    std::string output(input.size() * 4 + 16, '\0');
    char* in = input.data();
    std::size_t inLeft = input.size();
    char* outBuffer = output.data();
    std::size_t outLeft = output.size();
    const std::size_t result = iconv(converter, &in, &inLeft, &outBuffer, &outLeft);
    iconv_close(converter);
    if (result == static_cast<std::size_t>(-1))
        return false;
    const std::size_t produced = (output.size() - outLeft) / 4;
    for (std::size_t i = 0; i < produced; ++i) {
        uint32_t value = 0;
        // The converter was asked for little-endian output and the bytes are copied unchanged, so
        // this relies on a little-endian host.
        std::memcpy(&value, output.data() + i * 4, 4);
        out.push_back(static_cast<char32_t>(value));
    }
    return true;
}

int hexValue(char32_t c) {
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f')
        return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return static_cast<int>(c - 'A' + 10);
    return -1;
}

} // namespace

// Tries strict UTF-8 first, because text in another encoding that goes beyond ASCII seldom happens
// to be valid UTF-8, then the code page, and last takes each byte as the character of that number,
// which cannot fail. Escapes of the form \U+XXXX are resolved afterwards. `truncated` is set when
// characters are left over at the limit and is not reset here.
std::u32string decodeText(std::string_view bytes, const std::string& codePage,
                          std::size_t maxCharacters, bool& truncated) {
    std::u32string raw;
    if (!decodeUtf8(bytes, raw)) {
        // Removes what the failed attempt had already decoded; otherwise the start of the text
        // would appear twice.
        raw.clear();
        if (!decodeCodePage(bytes, codePage, raw)) {
            raw.clear();
            for (char c : bytes)
                raw.push_back(static_cast<unsigned char>(c));
        }
    }
    std::u32string result;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (result.size() >= maxCharacters) {
            truncated = true;
            break;
        }
        // The escape is seven characters long, so the last of them, at i + 6, must exist. \U+00B0
        // becomes the single character 0xB0.
        if (raw[i] == U'\\' && i + 6 < raw.size() + 0 &&
            (raw[i + 1] == U'U' || raw[i + 1] == U'u') && raw[i + 2] == U'+') {
            char32_t value = 0;
            int digits = 0;
            while (digits < 4 && i + 3 + digits < raw.size() &&
                   hexValue(raw[i + 3 + digits]) >= 0) {
                value = value * 16 + static_cast<char32_t>(hexValue(raw[i + 3 + digits]));
                ++digits;
            }
            // With fewer than four hex digits this is no escape, and the backslash is kept as
            // ordinary text. On success, the 6 added here and the loop's own step pass all seven
            // characters.
            if (digits == 4) {
                result.push_back(value);
                i += 6;
                continue;
            }
        }
        result.push_back(raw[i]);
    }
    return result;
}

// Resolves the %% codes of DXF text, such as %%d for the degree sign. In the cases below, i += 2
// and the loop's own step pass the three characters of a code, and `continue` goes on with the
// `for` loop, past the push at its end.
std::u32string plainText(const std::u32string& text) {
    std::u32string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'%' && i + 2 < text.size() && text[i + 1] == U'%') {
            const char32_t code = text[i + 2];
            switch (code) {
            case U'c':
            case U'C':
                result.push_back(U'\u2300');
                i += 2;
                continue;
            case U'd':
            case U'D':
                result.push_back(U'\u00B0');
                i += 2;
                continue;
            case U'p':
            case U'P':
                result.push_back(U'\u00B1');
                i += 2;
                continue;
            case U'%':
                result.push_back(U'%');
                i += 2;
                continue;
            // These switch underline, overline and strike-through; they are dropped, as the result
            // holds characters only.
            case U'u':
            case U'U':
            case U'o':
            case U'O':
            case U'k':
            case U'K':
                i += 2;
                continue;
            default:
                if (code >= U'0' && code <= U'9') {
                    char32_t value = 0;
                    // Reads at most three digits as a character number: %%065 gives 65, the letter
                    // A. `i` is set to the last digit because the loop adds one more.
                    std::size_t j = i + 2;
                    while (j < text.size() && j < i + 5 && text[j] >= U'0' && text[j] <= U'9')
                        value = value * 10 + (text[j++] - U'0');
                    result.push_back(value);
                    i = j - 1;
                    continue;
                }
                // An unknown code is plain text: the first percent sign is kept and reading goes
                // on at the second.
                break;
            }
        }
        result.push_back(text[i]);
    }
    return result;
}

// Splits MTEXT content into lines and drops its formatting, keeping only the characters to draw.
// The result has one line at least, an empty one for empty text.
std::vector<std::u32string> mtextLines(const std::u32string& text) {
    std::vector<std::u32string> lines(1);
    // Gives the position after `stop`, or the end of the text when it is missing, so that an
    // unfinished code uses up the rest and the loop still ends.
    auto skipTo = [&](std::size_t from, char32_t stop) {
        const std::size_t at = text.find(stop, from);
        return at == std::u32string::npos ? text.size() : at + 1;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const char32_t c = text[i];
        // Bare braces only limit how far a format reaches. Braces meant as text come with a
        // backslash and are handled below.
        if (c == U'{' || c == U'}') {
            ++i;
            continue;
        }
        if (c != U'\\' || i + 1 >= text.size()) {
            lines.back().push_back(c);
            ++i;
            continue;
        }
        const char32_t code = text[i + 1];
        switch (code) {
        case U'P':
        case U'X':
            lines.emplace_back();
            i += 2;
            break;
        case U'~':
            lines.back().push_back(U' ');
            i += 2;
            break;
        case U'\\':
        case U'{':
        case U'}':
            lines.back().push_back(code);
            i += 2;
            break;
        // Stacked text is set on one line, its separators written as a slash: \S1^2; becomes 1/2.
        case U'S': {
            const std::size_t end = skipTo(i + 2, U';');
            for (std::size_t j = i + 2; j < end; ++j) {
                const char32_t s = text[j];
                if (s == U';')
                    break;
                lines.back().push_back(s == U'^' || s == U'#' ? U'/' : s);
            }
            i = end;
            break;
        }
        // These codes carry an argument up to the semicolon, which is skipped with them:
        // \H2.5;Text leaves only Text.
        case U'f':
        case U'F':
        case U'H':
        case U'h':
        case U'C':
        case U'c':
        case U'T':
        case U'Q':
        case U'W':
        case U'A':
        case U'p':
            i = skipTo(i + 2, U';');
            break;
        default:
            i += 2; // \L \l \O \o \K \k and codes this reader does not know
            break;
        }
    }
    // The %% codes are resolved only after the split, so that a character they produce, such as
    // the backslash from %%092, is not taken as the start of a format code.
    for (std::u32string& line : lines)
        line = plainText(line);
    return lines;
}

// ---------------------------------------------------------------------------------------------
// Fonts

std::string findFontFile() {
    namespace fs = std::filesystem;
    // The filesystem calls that are given this report trouble here instead of throwing, so an
    // unreadable folder counts as having no font.
    std::error_code error;
    // The environment variable goes before the known places, but only if it names an existing
    // regular file; otherwise the search goes on.
    if (const char* named = std::getenv("PLODREX_FONT")) {
        if (*named && fs::is_regular_file(named, error))
            return named;
    }
    for (const char* known :
         {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/TTF/DejaVuSans.ttf",
          "/usr/share/fonts/dejavu/DejaVuSans.ttf", "/usr/local/share/fonts/DejaVuSans.ttf"}) {
        if (fs::is_regular_file(known, error))
            return known;
    }
    std::vector<fs::path> roots = {"/usr/share/fonts", "/usr/local/share/fonts"};
    if (const char* home = std::getenv("HOME")) {
        roots.emplace_back(fs::path(home) / ".local/share/fonts");
        roots.emplace_back(fs::path(home) / ".fonts");
    }
    // A bounded walk: the first outline font in name order below each folder.
    for (const fs::path& root : roots) {
        if (!fs::is_directory(root, error))
            continue;
        std::vector<fs::path> found;
        int visited = 0;
        // Stops at an error or after 20000 entries and goes on with the fonts found until then.
        // The count starts anew for each folder.
        for (auto it = fs::recursive_directory_iterator(
                 root, fs::directory_options::skip_permission_denied, error);
             !error && it != fs::recursive_directory_iterator() && visited < 20000;
             it.increment(error), ++visited) {
            const std::string extension = it->path().extension().string();
            if (extension == ".ttf" || extension == ".otf" || extension == ".TTF")
                found.push_back(it->path());
        }
        if (!found.empty()) {
            // Folders are listed in no fixed order; sorting keeps the choice the same from run to
            // run.
            std::sort(found.begin(), found.end());
            return found.front().string();
        }
    }
    return {};
}

// An outline measured in cap heights, so that a capital letter is about 1.0 high and a caller only
// multiplies by the text height.
struct FontOutlines::Glyph {
    std::vector<std::vector<Vec2>> contours; // cap-height units
    double advance = 0.0;
};

// The FreeType handles and the glyph cache, shared by all users of the single instance.
struct FontOutlines::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;     // the main font
    FT_Face fallback = nullptr; // for characters the main font lacks (Chinese, Japanese, ...)
    double unitsPerCap = 1.0;
    double fallbackUnitsPerCap = 1.0;
    // Keyed by character and tolerance level, since the same letter has more points at a finer
    // level.
    std::map<std::pair<char32_t, int>, Glyph> cache;
    // Held by `layoutLine` for the cache and also for the faces: loading a glyph overwrites the
    // face's one glyph slot.
    std::mutex mutex;
};

namespace {

// Font units per cap height: the font's own figure, else the top of "H", else 0.72 em.
double capHeight(FT_Face face) {
    double cap = 0.0;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)))
        cap = os2->sCapHeight;
    if (!(cap > 0.0)) {
        const FT_UInt h = FT_Get_Char_Index(face, U'H');
        // Without scaling the coordinates come in font units, the same unit as the figure from the
        // OS/2 table.
        if (h != 0 && FT_Load_Glyph(face, h, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0 &&
            face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_BBox box;
            FT_Outline_Get_CBox(&face->glyph->outline, &box);
            cap = static_cast<double>(box.yMax);
        }
    }
    // With 1000 units per em this gives 720.
    if (!(cap > 0.0))
        cap = 0.72 * face->units_per_EM;
    return cap;
}

} // namespace

// Returns the first of the known files that exists, so their order is the order of preference;
// empty when there is none.
std::string findFallbackFontFile() {
    std::error_code error;
    for (const char* known : {"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
                              "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                              "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc",
                              "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"}) {
        if (std::filesystem::is_regular_file(known, error))
            return known;
    }
    return {};
}

// Created at the first call and then kept; the language makes sure that threads arriving together
// create it only once.
FontOutlines& FontOutlines::instance() {
    static FontOutlines outlines;
    return outlines;
}

// Opens the main font and then, if there is one, the fallback. A failure with the main font
// returns early with m_available not set, and `layoutLine` then draws nothing and returns 0. A
// failure with the fallback only leaves it out.
FontOutlines::FontOutlines()
    : m_impl(new Impl) {
    m_fontFile = findFontFile();
    if (m_fontFile.empty() || FT_Init_FreeType(&m_impl->library) != 0)
        return;
    // The null face tells the destructor that there is nothing to close.
    if (FT_New_Face(m_impl->library, m_fontFile.c_str(), 0, &m_impl->face) != 0) {
        m_impl->face = nullptr;
        return;
    }
    FT_Face face = m_impl->face;
    const double cap = capHeight(face);
    if (!(cap > 0.0))
        return;
    m_impl->unitsPerCap = cap;
    // The descender is usually negative, below the baseline; it is kept as a positive depth in cap
    // heights.
    m_descent = std::fabs(static_cast<double>(face->descender)) / cap;
    m_available = true;
    const std::string fallback = findFallbackFontFile();
    if (!fallback.empty() && fallback != m_fontFile &&
        FT_New_Face(m_impl->library, fallback.c_str(), 0, &m_impl->fallback) == 0) {
        m_impl->fallbackUnitsPerCap = capHeight(m_impl->fallback);
        // Glyph sizes are divided by this figure, so a face without a usable one is closed again.
        if (!(m_impl->fallbackUnitsPerCap > 0.0)) {
            FT_Done_Face(m_impl->fallback);
            m_impl->fallback = nullptr;
        }
    } else {
        m_impl->fallback = nullptr;
    }
}

// The faces go before the library, because FT_Done_FreeType also destroys the faces that belong to
// it.
FontOutlines::~FontOutlines() {
    if (m_impl->face)
        FT_Done_Face(m_impl->face);
    if (m_impl->fallback)
        FT_Done_Face(m_impl->fallback);
    if (m_impl->library)
        FT_Done_FreeType(m_impl->library);
    delete m_impl;
}

namespace {

// The state handed through FreeType's `user` pointer to the four callbacks below. `current` stays
// in font units, as the curves are computed in them; points are scaled only when they are stored.
struct Decomposer {
    std::vector<std::vector<Vec2>>* contours;
    Vec2 current;
    double scale;     // font units to cap units
    double tolerance; // font units

    static Vec2 at(const FT_Vector* v) {
        return {static_cast<double>(v->x), static_cast<double>(v->y)};
    }
    void add(Vec2 p) {
        if (!contours->empty())
            contours->back().push_back(p * scale);
        current = p;
    }
    // A quadratic curve with second difference `bend` has the second derivative 2 * bend, so n
    // chords deviate by at most bend / (4 n^2). A bend of 400 at a tolerance of 4 gives the root
    // of 25, so 5 segments. The limit of 64 bounds the work.
    int segmentsFor(double bend) const {
        return std::clamp(static_cast<int>(std::ceil(std::sqrt(bend / (4.0 * tolerance)))), 1, 64);
    }
};

// Starts a new contour, to which the other callbacks append. Like them it returns 0, since any
// other value would make FreeType stop the outline.
int moveTo(const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    d->contours->emplace_back();
    d->add(Decomposer::at(to));
    return 0;
}

int lineTo(const FT_Vector* to, void* user) {
    static_cast<Decomposer*>(user)->add(Decomposer::at(to));
    return 0;
}

int conicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    // The start is copied because `add` moves `current` with each point. It is already in the
    // contour, so the loop begins at 1.
    const Vec2 p0 = d->current, p1 = Decomposer::at(control), p2 = Decomposer::at(to);
    const int n = d->segmentsFor(length(p0 - p1 * 2.0 + p2));
    for (int i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i) / n, s = 1.0 - t;
        d->add(p0 * (s * s) + p1 * (2 * s * t) + p2 * (t * t));
    }
    return 0;
}

int cubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* d = static_cast<Decomposer*>(user);
    const Vec2 p0 = d->current, p1 = Decomposer::at(c1), p2 = Decomposer::at(c2),
               p3 = Decomposer::at(to);
    // The larger of the two second differences decides, so a sharp turn near one end refines the
    // whole curve.
    const double bend = 1.5 * std::max(length(p0 - p1 * 2.0 + p2), length(p1 - p2 * 2.0 + p3));
    const int n = d->segmentsFor(bend);
    for (int i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i) / n, s = 1.0 - t;
        d->add(p0 * (s * s * s) + p1 * (3 * s * s * t) + p2 * (3 * s * t * t) + p3 * (t * t * t));
    }
    return 0;
}

} // namespace

// Returns the outline from the cache, building it on the first request. The caller must hold the
// mutex, and the reference is good only until the next call, which may empty the cache.
const FontOutlines::Glyph& FontOutlines::glyph(char32_t character, int level) {
    const auto key = std::make_pair(character, level);
    auto found = m_impl->cache.find(key);
    if (found != m_impl->cache.end())
        return found->second;
    // Texts may name any of a million characters: the cache is emptied rather than grown
    // without bound. The caller holds no glyph across this call.
    if (m_impl->cache.size() >= 16384)
        m_impl->cache.clear();
    Glyph glyph;
    FT_Face face = m_impl->face;
    double unitsPerCap = m_impl->unitsPerCap;
    FT_UInt index = FT_Get_Char_Index(face, character);
    // The fallback is asked only for characters the main font lacks. Its own cap height goes with
    // it, so that letters of both fonts come out equally high.
    if (index == 0 && m_impl->fallback) {
        const FT_UInt other = FT_Get_Char_Index(m_impl->fallback, character);
        if (other != 0) {
            face = m_impl->fallback;
            unitsPerCap = m_impl->fallbackUnitsPerCap;
            index = other;
        }
    }
    // Neither font has the character, so `face` is still the main one and its question mark stands
    // in.
    if (index == 0 && character > U' ')
        index = FT_Get_Char_Index(face, U'?');
    // If loading fails, the glyph stays empty with no advance; it is cached all the same and not
    // tried again.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ==
        0) {
        const double scale = 1.0 / unitsPerCap;
        glyph.advance = static_cast<double>(face->glyph->advance.x) * scale;
        if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_Outline_Funcs funcs{};
            funcs.move_to = moveTo;
            funcs.line_to = lineTo;
            funcs.conic_to = conicTo;
            funcs.cubic_to = cubicTo;
            // The tolerance is 2^-level of a cap height, in font units: at level 7 and 1280 units
            // per cap height it is 1280 / 128 = 10.
            Decomposer decomposer{
                &glyph.contours, {}, scale, unitsPerCap * std::ldexp(1.0, -level)};
            FT_Outline_Decompose(&face->glyph->outline, &funcs, &decomposer);
            for (auto& contour : glyph.contours) {
                // Contours are closed by the font; the repeated first point is dropped.
                if (contour.size() > 1 && contour.front().x == contour.back().x &&
                    contour.front().y == contour.back().y)
                    contour.pop_back();
            }
            // A contour of a single point encloses nothing to draw.
            glyph.contours.erase(std::remove_if(glyph.contours.begin(), glyph.contours.end(),
                                                [](const auto& c) { return c.size() < 2; }),
                                 glyph.contours.end());
        }
    }
    return m_impl->cache.emplace(key, std::move(glyph)).first->second;
}

// Places the glyphs side by side on the baseline, starting at x = 0, and appends their contours to
// those already in `contours`. Lengths are in cap heights; the result is the line's width, the sum
// of the advances.
double FontOutlines::layoutLine(const std::u32string& line, double relativeTolerance,
                                std::vector<std::vector<Vec2>>& contours) {
    if (!m_available)
        return 0.0;
    std::lock_guard lock(m_impl->mutex);
    // Tolerances are rounded to powers of two so that glyphs can be cached by level.
    const double clamped = std::clamp(relativeTolerance, 1.0 / 16384.0, 1.0 / 64.0);
    // The level lies between 6 and 14. A tolerance of 0.001 gives level 10, which is 1/1024.
    // Rounding goes to the nearest level and can be slightly coarser than asked: 0.003 gives level
    // 8, about 0.0039.
    const int level = static_cast<int>(std::lround(-std::log2(clamped)));
    double x = 0.0;
    for (char32_t c : line) {
        // A tab takes the width of one space; there are no tab stops.
        if (c == U'\t')
            c = U' ';
        const Glyph& g = glyph(c, level);
        for (const auto& contour : g.contours) {
            // The cached outline is shared between texts, so it is copied and the copy shifted to
            // the pen position.
            std::vector<Vec2> placed;
            placed.reserve(contour.size());
            for (const Vec2& p : contour)
                placed.push_back({p.x + x, p.y});
            contours.push_back(std::move(placed));
        }
        x += g.advance;
    }
    return x;
}

} // namespace plodrex
