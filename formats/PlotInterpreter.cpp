// The plot language: scaling, moves, arcs, outlines, polygons, encoded polylines and labels.
#include "PlotInterpreter.h"

#include "StrokeFont.h"
#include "model/RingOps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <numbers>
#include <string>
#include <vector>

namespace brenvox {

namespace {

// Numbers are read as the C library reads them in the "C" locale, whatever locale the program
// runs in (a decimal comma locale would otherwise stop every number at its ".").
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

bool isDigit(int c) {
    return c >= '0' && c <= '9';
}
bool isUpper(int c) {
    return c >= 'A' && c <= 'Z';
}
bool isLetter(int c) {
    return isUpper(c) || (c >= 'a' && c <= 'z');
}

constexpr int escape = 27;
constexpr int endOfText = 3; // the label terminator until "DT" names another

// The plotting area a plotter starts with, in plotter units: the hard-clip limits of an A0
// sheet, which is also where P1 and P2 lie after "IN" (what the reference converter assumes).
constexpr double defaultP2X = 33600.0;
constexpr double defaultP2Y = 47520.0;
constexpr double unitsPerCentimetre = 400.0;
constexpr double defaultChordDegrees = 5.0;
constexpr double degrees = std::numbers::pi / 180.0;

struct Point {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const Point&) const = default;
};

// Two-letter command codes, for one switch.
constexpr int code(char a, char b) {
    return (a << 8) | b;
}

// Commands that may start plot text (what a plot file's first command is in practice).
constexpr std::array plotCommands = {
    code('A', 'A'), code('A', 'C'), code('A', 'D'), code('A', 'R'), code('A', 'T'), code('B', 'P'),
    code('B', 'R'), code('B', 'Z'), code('C', 'A'), code('C', 'I'), code('C', 'O'), code('C', 'P'),
    code('C', 'R'), code('C', 'S'), code('C', 'T'), code('D', 'F'), code('D', 'I'), code('D', 'R'),
    code('D', 'T'), code('E', 'A'), code('E', 'C'), code('E', 'P'), code('E', 'R'), code('E', 'W'),
    code('F', 'P'), code('F', 'S'), code('F', 'T'), code('I', 'N'), code('I', 'P'), code('I', 'R'),
    code('I', 'W'), code('L', 'A'), code('L', 'B'), code('L', 'O'), code('L', 'T'), code('M', 'C'),
    code('N', 'P'), code('P', 'A'), code('P', 'C'), code('P', 'D'), code('P', 'E'), code('P', 'G'),
    code('P', 'M'), code('P', 'R'), code('P', 'S'), code('P', 'T'), code('P', 'U'), code('P', 'W'),
    code('R', 'A'), code('R', 'O'), code('R', 'R'), code('R', 'T'), code('S', 'C'), code('S', 'I'),
    code('S', 'P'), code('S', 'R'), code('T', 'R'), code('U', 'L'), code('V', 'S'), code('W', 'G'),
    code('W', 'U'),
};

// Where a byte position stands among escapes and job headers; shared by the interpreter and the
// recogniser, so that both pass over the same wrappers.
class Wrappers {
public:
    explicit Wrappers(std::span<const char> bytes)
        : m_bytes(bytes) {}

    int at(std::size_t i) const {
        return i < m_bytes.size() ? static_cast<unsigned char>(m_bytes[i]) : -1;
    }
    std::size_t size() const { return m_bytes.size(); }

    // An escape sequence at `p` (the byte there is ESC): returns the position after it.
    // Device control ("ESC." a letter, parameters, ":"), printer-language commands with a
    // parameter character and values (binary data they announce is skipped), or a two-byte
    // escape. `languageMode` is set to 'A' or 'B' when the sequence switches between the
    // printer language and plot text.
    std::size_t skipEscape(std::size_t p, int& languageMode) const {
        const int next = at(p + 1);
        if (next == '.') {
            std::size_t q = p + 3; // past the control letter
            while (q < size()) {
                const int c = at(q);
                if (isDigit(c) || c == ';' || c == '.' || c == ',' || c == ' ' || c == '-' ||
                    c == '+')
                    ++q;
                else
                    break;
            }
            if (at(q) == ':')
                ++q;
            return std::min(q, size());
        }
        if (next >= 0x21 && next <= 0x2F) {
            std::size_t q = p + 2;
            const int group = at(q);
            if (group >= 0x60 && group <= 0x7E)
                ++q;
            // Values and parameter letters until an upper-case one ends the sequence.
            for (int values = 0; values < 64 && q < size(); ++values) {
                std::size_t start = q;
                while (q < size() &&
                       (isDigit(at(q)) || at(q) == '.' || at(q) == '+' || at(q) == '-'))
                    ++q;
                const long value = std::strtol(
                    std::string(m_bytes.data() + start, q - start).c_str(), nullptr, 10);
                const int letter = at(q);
                if (letter < 0x40 || letter > 0x7E)
                    return q; // not a sequence after all: resume at the stray byte
                ++q;
                if (next == '%' && (letter == 'A' || letter == 'B')) {
                    languageMode = letter;
                    return q;
                }
                // Binary data follow "...W" (raster rows, fonts) and "&p...X" (transparent
                // print data): their length is the value.
                const bool data =
                    (letter == 'W' || letter == 'w' ||
                     (next == '&' && group == 'p' && (letter == 'X' || letter == 'x')));
                if (data && value > 0)
                    q = std::min(size(), q + static_cast<std::size_t>(value));
                if (letter >= 0x40 && letter <= 0x5E)
                    return q;
            }
            return std::min(q, size());
        }
        return std::min(size(), p + 2);
    }

    // A job-header line at `p` ("@PJL ..."): the position after its line end, or `p` when none.
    std::size_t skipJobLine(std::size_t p) const {
        if (at(p) != '@' || at(p + 1) != 'P' || at(p + 2) != 'J' || at(p + 3) != 'L')
            return p;
        std::size_t q = p + 4;
        while (q < size() && at(q) != '\n' && at(q) != escape)
            ++q;
        return q < size() && at(q) == '\n' ? q + 1 : q;
    }

private:
    std::span<const char> m_bytes;
};

// Where the pen goes when one of the shape commands is drawn inside polygon mode.
struct Subpolygon {
    std::vector<Point> points;
};

// One pass over the bytes. The position only grows; every byte is fetched through `at`, which
// gives -1 beyond the data, so no check can read outside the buffer.
class Interpreter {
public:
    Interpreter(std::span<const char> bytes, DefaultPen defaultPen)
        : m_bytes(bytes)
        , m_wrappers(bytes)
        , m_defaultPen(defaultPen) {
        initialise();
    }

    LayerRing run() {
        while (m_p < m_bytes.size() && !m_stopped)
            step();
        finishPendingPath();
        return std::move(m_layers);
    }

private:
    int at(std::size_t i) const {
        return i < m_bytes.size() ? static_cast<unsigned char>(m_bytes[i]) : -1;
    }

    void step() {
        const int c = at(m_p);
        if (c == escape) {
            int mode = 0;
            m_p = m_wrappers.skipEscape(m_p, mode);
            if (mode)
                m_printerLanguage = mode == 'A';
            return;
        }
        if (m_printerLanguage) {
            ++m_p; // text of the printer language between plot sections
            return;
        }
        if (isUpper(c) && isUpper(at(m_p + 1))) {
            const int command = code(static_cast<char>(c), static_cast<char>(at(m_p + 1)));
            const std::size_t start = m_p;
            m_p += 2;
            if (!execute(command))
                m_p = start + 1; // not a command: skipped byte by byte
            return;
        }
        if (c == '@') {
            const std::size_t after = m_wrappers.skipJobLine(m_p);
            m_p = after > m_p ? after : m_p + 1;
            return;
        }
        ++m_p;
    }

    // ---- Parameters ----------------------------------------------------------------------

    void skipSeparators() {
        const char* const bytes = m_bytes.data();
        const std::size_t size = m_bytes.size();
        while (m_p < size) {
            const char c = bytes[m_p];
            if (c == ' ' || c == ',' || c == '\t' || c == '\r' || c == '\n')
                ++m_p;
            else
                break;
        }
    }

    // The next numeric parameter of the current command; false (nothing consumed but
    // separators) when the parameters end: a terminator, a letter or anything else. The
    // number is the run of digits and points after an optional sign, converted the way strtod
    // converts it ("1.2.3" gives 1.2, twenty nines give 1e20, more than 308 digits give
    // infinity).
    bool number(double& value) {
        skipSeparators();
        const char* const bytes = m_bytes.data();
        const std::size_t size = m_bytes.size();
        const std::size_t from = m_p;
        std::size_t i = from;
        if (i < size && (bytes[i] == '-' || bytes[i] == '+'))
            ++i;
        const std::size_t digits = i;
        if (!(isDigit(at(digits)) || (at(digits) == '.' && isDigit(at(digits + 1)))))
            return false;
        // Most coordinates are short integers; up to 15 digits their value is exact as a double,
        // so adding them up while scanning gives what the conversion gives, only faster.
        int64_t integer = 0;
        while (i < size && isDigit(bytes[i]) && i - digits < 15)
            integer = integer * 10 + (bytes[i++] - '0');
        const std::size_t plainEnd = i;
        while (i < size && (isDigit(bytes[i]) || bytes[i] == '.'))
            ++i;
        m_p = i;
        if (i == plainEnd) {
            const double v = static_cast<double>(integer);
            value = bytes[from] == '-' ? -v : v;
        } else {
            m_text.assign(bytes + from, i - from);
            value = strtod_l(m_text.c_str(), nullptr, cLocale());
        }
        return true;
    }

    // Up to `count` parameters; returns how many there were. Further ones are left for the
    // caller's next command (they are skipped with the rest of its bytes).
    template <std::size_t N>
    std::size_t numbers(std::array<double, N>& values) {
        std::size_t n = 0;
        while (n < N && number(values[n]))
            ++n;
        return n;
    }

    // Skips whatever parameters a command has: everything up to a terminator or the next letter.
    void skipParameters() {
        while (m_p < m_bytes.size()) {
            const int c = at(m_p);
            if (c == ';') {
                ++m_p;
                return;
            }
            if (isLetter(c) || c == escape)
                return;
            ++m_p;
        }
    }

    void endCommand() {
        skipSeparators();
        if (at(m_p) == ';')
            ++m_p;
    }

    // ---- Coordinates -------------------------------------------------------------------------

    // User units to plotter units, and the same for a difference of two points.
    Point toPlotter(double x, double y) const {
        return m_scaling ? Point{m_scaleX * x + m_originX, m_scaleY * y + m_originY} : Point{x, y};
    }
    Point deltaToPlotter(double dx, double dy) const {
        return m_scaling ? Point{m_scaleX * dx, m_scaleY * dy} : Point{dx, dy};
    }
    Point coordinate(double x, double y, bool relative) const {
        if (!relative)
            return toPlotter(x, y);
        const Point d = deltaToPlotter(x, y);
        return {m_pos.x + d.x, m_pos.y + d.y};
    }

    // Plotter units to the drawing: the rotation of "RO" about the origin.
    Point toDrawing(Point p) const {
        switch (m_rotation) {
        case 90:
            return {-p.y, p.x};
        case 180:
            return {-p.x, -p.y};
        case 270:
            return {p.y, -p.x};
        default:
            return p;
        }
    }

    // ---- Drawing ----------------------------------------------------------------------------

    PenLayer* layerFor(uint16_t pen) {
        if (PenLayer* layer = findLayer(m_layers.head(), pen))
            return layer;
        auto* layer = new PenLayer;
        layer->pen = pen;
        insertLayerSorted(m_layers.headRef(), layer);
        return layer;
    }

    // The layer new paths go to, or null while lines do not count.
    PenLayer* drawingLayer() {
        if (!m_layer && m_defaultPen == DefaultPen::One && !m_explicitPen)
            m_layer = layerFor(1);
        return m_layer;
    }

    void startPath(Point at) {
        m_path = nullptr;
        PenLayer* layer = drawingLayer();
        if (!layer)
            return;
        auto* path = new Path;
        ringAppend(layer->paths, path);
        auto* point = new PathPoint;
        const Point d = toDrawing(at);
        point->start.x = point->end.x = d.x;
        point->start.y = point->end.y = d.y;
        path->points = point;
        path->boxMin.x = path->boxMax.x = d.x;
        path->boxMin.y = path->boxMax.y = d.y;
        m_path = path;
        m_pathIsDot = true;
        m_drawn = true;
    }

    void appendStretch(Point to) {
        Path& path = *m_path;
        const Point d = toDrawing(to);
        PathPoint* last = path.points->prev;
        if (m_pathIsDot) {
            m_pathIsDot = false;
        } else {
            auto* point = new PathPoint;
            point->start = last->end;
            ringAppend(path.points, point);
            last = point;
        }
        last->end.x = d.x;
        last->end.y = d.y;
        path.boxMin.x = std::min(path.boxMin.x, d.x);
        path.boxMax.x = std::max(path.boxMax.x, d.x);
        path.boxMin.y = std::min(path.boxMin.y, d.y);
        path.boxMax.y = std::max(path.boxMax.y, d.y);
    }

    bool inside(Point p) const {
        return !m_clipping || (p.x >= m_clipMin.x && p.x <= m_clipMax.x && p.y >= m_clipMin.y &&
                               p.y <= m_clipMax.y);
    }

    // The far corner of the page in the current orientation: its length along x and width
    // along y, exchanged by a quarter turn. Without a page size it is the default sheet's, which
    // places P1 and P2 but clips nothing.
    Point hardClip() const {
        const bool quarter = m_rotation == 90 || m_rotation == 270;
        return quarter ? Point{m_pageSize.y, m_pageSize.x} : m_pageSize;
    }

    void defaultP1P2() {
        m_p1 = {0.0, 0.0};
        m_p2 = hardClip();
    }

    // The window stretches are cut to: the input window within the page, either of them when
    // the other is not set.
    void updateClipping() {
        m_clipping = m_window || m_page;
        m_clipMin = {-INFINITY, -INFINITY};
        m_clipMax = {INFINITY, INFINITY};
        if (m_page) {
            m_clipMin = {0.0, 0.0};
            m_clipMax = hardClip();
        }
        if (m_window) {
            m_clipMin = {std::max(m_clipMin.x, m_windowMin.x),
                         std::max(m_clipMin.y, m_windowMin.y)};
            m_clipMax = {std::min(m_clipMax.x, m_windowMax.x),
                         std::min(m_clipMax.y, m_windowMax.y)};
        }
    }

    // Cuts the stretch a->b to the clipping window (parametric clipping); false when nothing
    // of it lies inside. NaN coordinates clip away.
    bool clip(Point& a, Point& b) const {
        if (!m_clipping)
            return true;
        double t0 = 0.0;
        double t1 = 1.0;
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {a.x - m_clipMin.x, m_clipMax.x - a.x, a.y - m_clipMin.y,
                             m_clipMax.y - a.y};
        for (int i = 0; i < 4; ++i) {
            if (p[i] == 0.0) {
                if (!(q[i] >= 0.0))
                    return false;
                continue;
            }
            const double t = q[i] / p[i];
            if (p[i] < 0.0) {
                if (t > t1)
                    return false;
                t0 = std::max(t0, t);
            } else {
                if (t < t0)
                    return false;
                t1 = std::min(t1, t);
            }
        }
        if (!(t0 <= t1))
            return false;
        const Point start = a;
        if (t0 > 0.0)
            a = {start.x + t0 * dx, start.y + t0 * dy};
        if (t1 < 1.0)
            b = {start.x + t1 * dx, start.y + t1 * dy};
        return true;
    }

    // A pen-up move ends the path, even to the point where the pen is: the pen was lifted
    // (a lift without a move, "PU;", keeps it).
    void moveTo(Point p) {
        if (m_polygonMode) {
            if (!(p == m_pos))
                m_polygon.push_back({{p}});
            m_pos = p;
            return;
        }
        m_path = nullptr;
        m_pos = p;
    }

    // A pen-down stretch from the current position.
    void lineTo(Point p) {
        if (m_polygonMode) {
            if (m_polygon.empty())
                m_polygon.push_back({{m_pos}});
            m_polygon.back().points.push_back(p);
            m_pos = p;
            return;
        }
        Point a = m_pos;
        Point b = p;
        m_pos = p;
        if (!clip(a, b)) {
            m_path = nullptr;
            return;
        }
        if (m_path && !(a == m_pathEnd))
            m_path = nullptr;
        if (!m_path) {
            startPath(a);
            if (!m_path)
                return;
        }
        appendStretch(b);
        m_pathEnd = b;
        if (!(b == p))
            m_path = nullptr; // left the window
    }

    void penTo(Point p) {
        if (m_penDown)
            lineTo(p);
        else
            moveTo(p);
    }

    // The pen goes down where it is: a dot unless a path already ends here.
    void lowerPen() {
        if (m_penDown)
            return;
        m_penDown = true;
        if (m_polygonMode)
            return;
        if (m_path && m_pathEnd == m_pos)
            return;
        if (inside(m_pos)) {
            startPath(m_pos);
            m_pathEnd = m_pos;
        }
    }

    void raisePen() { m_penDown = false; }

    // A leftover dot placeholder is a real dot: nothing to do, it holds one stretch already.
    void finishPendingPath() { m_path = nullptr; }

    // Draws a closed or open figure whatever the pen state, and puts the pen back.
    void drawFigure(const std::vector<Point>& points) {
        if (points.empty())
            return;
        const Point saved = m_pos;
        const bool wasDown = m_penDown;
        if (m_polygonMode) {
            m_polygon.push_back({points});
            m_pos = saved;
            return;
        }
        m_path = nullptr;
        m_penDown = false;
        moveTo(points.front());
        m_penDown = true;
        if (points.size() == 1) {
            if (inside(points.front())) {
                startPath(points.front());
                m_pathEnd = points.front();
            }
        }
        for (std::size_t i = 1; i < points.size(); ++i)
            lineTo(points[i]);
        m_path = nullptr;
        m_pos = saved;
        m_penDown = wasDown;
    }

    // ---- Arcs -------------------------------------------------------------------------------

    // The chord angle in radians for a circle of `radius` user units.
    double chordAngle(double radius, double tolerance, bool given) const {
        double angleDegrees = defaultChordDegrees;
        if (m_chordByDeviation && given) {
            const double deviation = std::abs(tolerance);
            if (radius > 0.0 && deviation > 0.0 && deviation < radius)
                angleDegrees = 2.0 * std::acos(1.0 - deviation / radius) / degrees;
            else if (deviation >= radius)
                angleDegrees = 180.0;
        } else if (given) {
            angleDegrees = std::abs(tolerance);
        }
        if (!(angleDegrees >= 0.5))
            angleDegrees = 0.5;
        return std::min(angleDegrees, 180.0) * degrees;
    }

    // The pen in user units. Arcs are laid out in user units and then scaled, so that a circle
    // under unequal x and y scales is the ellipse a plotter draws. Without an inverse (a scale
    // of zero) plotter units stand in.
    bool userSpace() const {
        return m_scaling && m_scaleX != 0.0 && m_scaleY != 0.0 && std::isfinite(1.0 / m_scaleX) &&
               std::isfinite(1.0 / m_scaleY);
    }
    Point userPosition() const {
        return userSpace()
                   ? Point{(m_pos.x - m_originX) / m_scaleX, (m_pos.y - m_originY) / m_scaleY}
                   : m_pos;
    }
    Point userToPlotter(Point user) const { return userSpace() ? toPlotter(user.x, user.y) : user; }
    Point userCoordinate(double x, double y, bool relative) const {
        if (userSpace()) {
            const Point pos = userPosition();
            return relative ? Point{pos.x + x, pos.y + y} : Point{x, y};
        }
        return coordinate(x, y, relative);
    }
    // A radius given in user units, in the space arcs are laid out in.
    double userRadius(double radius) const {
        return userSpace() ? radius : deltaToPlotter(radius, 0).x;
    }

    // Points of an arc around `centre` from `startAngle` (radians) over `sweep` radians, the
    // start included, in plotter units. A sweep beyond a full turn draws one turn.
    std::vector<Point> arcPoints(Point centre, double radius, double startAngle, double sweep,
                                 double chord) const {
        std::vector<Point> points;
        if (!std::isfinite(radius) || !std::isfinite(startAngle) || !std::isfinite(sweep) ||
            !std::isfinite(centre.x) || !std::isfinite(centre.y))
            return points;
        sweep = std::clamp(sweep, -2.0 * std::numbers::pi, 2.0 * std::numbers::pi);
        const int segments =
            std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / chord - 1e-9)));
        points.reserve(static_cast<std::size_t>(segments) + 1);
        for (int i = 0; i <= segments; ++i) {
            const double angle = startAngle + sweep * i / segments;
            points.push_back(userToPlotter(
                {centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)}));
        }
        if (std::abs(sweep) == 2.0 * std::numbers::pi)
            points.back() = points.front(); // a full turn closes exactly
        return points;
    }

    // "AA"/"AR": an arc from the current position around a centre; pen state as it is.
    void arc(bool relative) {
        std::array<double, 4> v{};
        const std::size_t n = numbers(v);
        if (n < 3)
            return endCommand();
        const Point pos = userPosition();
        const Point centre = userCoordinate(v[0], v[1], relative);
        const double radius = std::hypot(pos.x - centre.x, pos.y - centre.y);
        const double start = std::atan2(pos.y - centre.y, pos.x - centre.x);
        const std::vector<Point> points =
            arcPoints(centre, radius, start, v[2] * degrees, chordAngle(radius, v[3], n > 3));
        for (std::size_t i = 1; i < points.size(); ++i)
            penTo(points[i]);
        endCommand();
    }

    // "AT"/"RT": an arc through an intermediate point to an end point.
    void threePointArc(bool relative) {
        std::array<double, 5> v{};
        const std::size_t n = numbers(v);
        if (n < 4)
            return endCommand();
        const Point a = userPosition();
        const Point b = userCoordinate(v[0], v[1], relative);
        const Point c = userCoordinate(v[2], v[3], relative);
        const double d = 2.0 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
        const double scale = std::max(
            {std::abs(b.x - a.x), std::abs(b.y - a.y), std::abs(c.x - a.x), std::abs(c.y - a.y)});
        if (!(std::abs(d) > 1e-12 * scale * scale) || a == c) {
            penTo(userToPlotter(c)); // collinear: a straight stretch to the end
            return endCommand();
        }
        const double a2 = a.x * a.x + a.y * a.y;
        const double b2 = b.x * b.x + b.y * b.y;
        const double c2 = c.x * c.x + c.y * c.y;
        const Point centre = {(a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d,
                              (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d};
        const double radius = std::hypot(a.x - centre.x, a.y - centre.y);
        const double start = std::atan2(a.y - centre.y, a.x - centre.x);
        const auto turn = [&](Point p) {
            double angle = std::atan2(p.y - centre.y, p.x - centre.x) - start;
            while (angle < 0.0)
                angle += 2.0 * std::numbers::pi;
            return angle;
        };
        const double toB = turn(b);
        double sweep = turn(c);
        if (toB > sweep)
            sweep -= 2.0 * std::numbers::pi; // the intermediate point lies the other way round
        const std::vector<Point> points =
            arcPoints(centre, radius, start, sweep, chordAngle(radius, v[4], n > 4));
        for (std::size_t i = 1; i + 1 < points.size(); ++i)
            penTo(points[i]);
        penTo(userToPlotter(c));
        endCommand();
    }

    // "CI": a circle around the current position, drawn whatever the pen state.
    void circle() {
        std::array<double, 2> v{};
        const std::size_t n = numbers(v);
        if (n < 1)
            return endCommand();
        const double radius = userRadius(v[0]);
        const double r = std::abs(radius);
        std::vector<Point> points =
            arcPoints(userPosition(), r, radius < 0 ? std::numbers::pi : 0.0,
                      2.0 * std::numbers::pi, chordAngle(r, v[1], n > 1));
        drawFigure(points);
        endCommand();
    }

    // "EW"/"WG": the outline of a wedge (its fill is what a plotter would hatch inside it).
    void wedge() {
        std::array<double, 4> v{};
        const std::size_t n = numbers(v);
        if (n < 3)
            return endCommand();
        const double radius = userRadius(v[0]);
        const double r = std::abs(radius);
        const double start = v[1] * degrees + (radius < 0 ? std::numbers::pi : 0.0);
        std::vector<Point> points =
            arcPoints(userPosition(), r, start, v[2] * degrees, chordAngle(r, v[3], n > 3));
        if (points.empty())
            return endCommand();
        if (std::abs(v[2]) < 360.0) {
            points.insert(points.begin(), m_pos);
            points.push_back(m_pos);
        }
        drawFigure(points);
        endCommand();
    }

    // "EA"/"ER"/"RA"/"RR": the outline of a rectangle from the current position to a corner.
    void rectangle(bool relative) {
        std::array<double, 2> v{};
        if (numbers(v) < 2)
            return endCommand();
        const Point a = m_pos;
        const Point c = coordinate(v[0], v[1], relative);
        drawFigure({a, {c.x, a.y}, c, {a.x, c.y}, a});
        endCommand();
    }

    // ---- Moves ------------------------------------------------------------------------------

    // Coordinate pairs of "PU", "PD", "PA" and "PR"; a last x without its y is dropped.
    void pairs(bool relative) {
        double x = 0.0;
        double y = 0.0;
        while (number(x)) {
            if (!number(y))
                break;
            penTo(coordinate(x, y, relative));
        }
        endCommand();
    }

    void penUpCommand() {
        raisePen();
        pairs(m_relative);
    }

    void penDownCommand() {
        // The pen goes down even when coordinates follow: the first stretch starts where it is.
        lowerPen();
        pairs(m_relative);
    }

    // ---- Pens and settings ------------------------------------------------------------------

    void selectPen() {
        skipSeparators();
        const int first = at(m_p);
        if (!isDigit(first)) {
            // No number (or a signed one) selects nothing; the parameters are skipped.
            skipParameters();
            return;
        }
        long pen = 0;
        int digits = 0;
        while (isDigit(at(m_p))) {
            if (digits < 3)
                pen = pen * 10 + (at(m_p) - '0');
            ++digits;
            ++m_p;
        }
        // A fraction or more digits than a pen number has belong to nothing.
        skipParameters();
        if (pen == 0) {
            // Pen 0 puts the pen away. After a drawing it ends the plot (the plot part of a
            // document file ends so, before its binary appendix); before one it is the
            // plotter's idle pen, and the drawing goes on with pen 1.
            if (m_drawn || m_explicitPen || m_defaultPen == DefaultPen::None)
                m_stopped = true;
            return;
        }
        m_path = nullptr;
        m_explicitPen = true;
        m_layer = layerFor(static_cast<uint16_t>(pen));
    }

    void setScaling() {
        m_scaling = false;
        if (!m_haveScale)
            return;
        const double* s = m_scale.data();
        const double p1x = m_p1.x, p1y = m_p1.y, p2x = m_p2.x, p2y = m_p2.y;
        if (m_scaleType == 2) {
            m_scaleX = s[1];
            m_scaleY = s[3];
            m_originX = p1x - s[0] * s[1];
            m_originY = p1y - s[2] * s[3];
        } else {
            if (s[1] == s[0] || s[3] == s[2])
                return;
            double kx = (p2x - p1x) / (s[1] - s[0]);
            double ky = (p2y - p1y) / (s[3] - s[2]);
            double ox = p1x;
            double oy = p1y;
            if (m_scaleType == 1) {
                const double k = std::min(std::abs(kx), std::abs(ky));
                ox += (std::abs(kx) - k) * std::abs(s[1] - s[0]) * m_scaleLeft / 100.0;
                oy += (std::abs(ky) - k) * std::abs(s[3] - s[2]) * m_scaleBottom / 100.0;
                kx = std::copysign(k, kx);
                ky = std::copysign(k, ky);
            }
            m_scaleX = kx;
            m_scaleY = ky;
            m_originX = ox - s[0] * kx;
            m_originY = oy - s[2] * ky;
        }
        m_scaling = std::isfinite(m_scaleX) && std::isfinite(m_scaleY) &&
                    std::isfinite(m_originX) && std::isfinite(m_originY);
    }

    void scale() {
        std::array<double, 7> v{};
        const std::size_t n = numbers(v);
        endCommand();
        m_haveScale = false;
        if (n >= 4) {
            std::copy(v.begin(), v.begin() + 4, m_scale.begin());
            m_scaleType = n >= 5 ? static_cast<int>(v[4]) : 0;
            m_scaleLeft = n >= 6 ? v[5] : 50.0;
            m_scaleBottom = n >= 7 ? v[6] : 50.0;
            m_haveScale = m_scaleType >= 0 && m_scaleType <= 2;
        }
        setScaling();
    }

    void inputP1P2(bool relative) {
        std::array<double, 4> v{};
        const std::size_t n = numbers(v);
        endCommand();
        if (n == 0) {
            defaultP1P2();
        } else if (n >= 2) {
            const Point width = {m_p2.x - m_p1.x, m_p2.y - m_p1.y};
            const Point page = hardClip();
            const auto place = [&](double a, double b) {
                return relative ? Point{a * page.x / 100.0, b * page.y / 100.0} : Point{a, b};
            };
            m_p1 = place(v[0], v[1]);
            m_p2 = n >= 4 ? place(v[2], v[3]) : Point{m_p1.x + width.x, m_p1.y + width.y};
        }
        setScaling();
    }

    void inputWindow() {
        std::array<double, 4> v{};
        const std::size_t n = numbers(v);
        endCommand();
        m_path = nullptr;
        m_window = n >= 4;
        if (m_window) {
            // The window's corners are in user units while scaling is on (plot text of the
            // second generation; the first gave plotter units, the same when scaling is off).
            const Point a = toPlotter(v[0], v[1]);
            const Point b = toPlotter(v[2], v[3]);
            m_windowMin = {std::min(a.x, b.x), std::min(a.y, b.y)};
            m_windowMax = {std::max(a.x, b.x), std::max(a.y, b.y)};
        }
        updateClipping();
    }

    // "PS": the page's length along x and width along y; nothing beyond it is drawn, and P1 and
    // P2 move to its corners.
    void pageSize() {
        std::array<double, 2> v{};
        const std::size_t n = numbers(v);
        endCommand();
        m_path = nullptr;
        m_page = n > 0 && v[0] > 0.0 && std::isfinite(v[0]);
        if (m_page) {
            // A page without a width is as wide as the default sheet. The longer side lies
            // along x: plotters turn a page given upright, and the drawings made for one (a
            // landscape sheet named "PS16800,23760") lie across it.
            const double width = n > 1 && v[1] > 0.0 && std::isfinite(v[1]) ? v[1] : defaultP2Y;
            m_pageSize = {std::max(v[0], width), std::min(v[0], width)};
        } else {
            m_pageSize = {defaultP2X, defaultP2Y};
        }
        defaultP1P2();
        setScaling();
        updateClipping();
    }

    void rotate() {
        std::array<double, 1> v{};
        const std::size_t n = numbers(v);
        endCommand();
        const int angle = n ? static_cast<int>(std::fmod(std::abs(v[0]), 360.0)) : 0;
        m_path = nullptr;
        m_rotation = (angle == 90 || angle == 180 || angle == 270) ? angle : 0;
        // The coordinate system turns with the page: P1 and P2 go to its corners again.
        defaultP1P2();
        setScaling();
        updateClipping();
    }

    void chordTolerance() {
        std::array<double, 1> v{};
        const std::size_t n = numbers(v);
        endCommand();
        m_chordByDeviation = n > 0 && v[0] == 1.0;
    }

    void polygonMode() {
        std::array<double, 1> v{};
        const std::size_t n = numbers(v);
        endCommand();
        const int mode = n ? static_cast<int>(v[0]) : 0;
        if (mode == 0) {
            m_path = nullptr;
            m_polygon.clear();
            m_polygon.push_back({{m_pos}});
            m_polygonMode = true;
            m_polygonDrawn = false;
        } else if (m_polygonMode) {
            // Closing a subpolygon starts the next one where the pen is.
            m_polygon.push_back({{m_pos}});
            if (mode == 2)
                m_polygonMode = false;
        }
    }

    // "EP"/"FP": the outline of every subpolygon of the buffer, each closed.
    void drawPolygon() {
        skipParameters();
        if (m_polygonMode)
            return;
        if (m_polygonDrawn)
            return; // filled and edged: one outline is cut once
        m_polygonDrawn = true;
        const std::vector<Subpolygon> polygon = m_polygon;
        for (const Subpolygon& part : polygon) {
            if (part.points.size() < 2)
                continue;
            std::vector<Point> points = part.points;
            if (!(points.back() == points.front()))
                points.push_back(points.front());
            drawFigure(points);
        }
    }

    // Everything "DF" resets, and "IN" with it.
    void defaults() {
        m_relative = false;
        m_haveScale = false;
        m_scaling = false;
        m_window = false;
        updateClipping();
        m_chordByDeviation = false;
        m_terminator = endOfText;
        m_charWidth = 0.187 * unitsPerCentimetre;
        m_charHeight = 0.269 * unitsPerCentimetre;
        m_direction = {1.0, 0.0};
        m_labelOrigin = 1;
        m_polygonMode = false;
        m_path = nullptr;
    }

    void initialise() {
        defaults();
        m_rotation = 0;
        defaultP1P2();
        updateClipping();
        m_penDown = false;
        m_pos = {0.0, 0.0};
        m_polygon.clear();
    }

    // ---- Labels -----------------------------------------------------------------------------

    void characterSize(bool relative) {
        std::array<double, 2> v{};
        const std::size_t n = numbers(v);
        endCommand();
        if (n < 2) {
            m_charWidth = 0.187 * unitsPerCentimetre;
            m_charHeight = 0.269 * unitsPerCentimetre;
            return;
        }
        if (relative) {
            m_charWidth = v[0] / 100.0 * (m_p2.x - m_p1.x);
            m_charHeight = v[1] / 100.0 * (m_p2.y - m_p1.y);
        } else {
            m_charWidth = v[0] * unitsPerCentimetre;
            m_charHeight = v[1] * unitsPerCentimetre;
        }
    }

    void direction(bool relative) {
        std::array<double, 2> v{};
        const std::size_t n = numbers(v);
        endCommand();
        double run = n >= 2 ? v[0] : 1.0;
        double rise = n >= 2 ? v[1] : 0.0;
        if (relative) {
            run *= m_p2.x - m_p1.x;
            rise *= m_p2.y - m_p1.y;
        }
        const double length = std::hypot(run, rise);
        m_direction = length > 0.0 && std::isfinite(length) ? Point{run / length, rise / length}
                                                            : Point{1.0, 0.0};
    }

    void labelOrigin() {
        std::array<double, 1> v{};
        const std::size_t n = numbers(v);
        endCommand();
        const int origin = n ? static_cast<int>(v[0]) : 1;
        m_labelOrigin = (origin >= 1 && origin <= 9) || (origin >= 11 && origin <= 19) ? origin : 1;
    }

    void defineTerminator() {
        const int c = at(m_p);
        if (c < 0)
            return;
        ++m_p;
        m_terminator = c == ';' ? endOfText : c;
        skipParameters();
    }

    // A point of the label's frame: `along` in the writing direction, `up` across it.
    Point labelPoint(Point origin, double along, double up) const {
        const Point d = m_direction;
        return {origin.x + along * d.x - up * d.y, origin.y + along * d.y + up * d.x};
    }

    // Draws one glyph in its cell, whose lower left corner is `cell`.
    void drawGlyph(unsigned char c, Point cell) {
        const double w = m_charWidth;
        const double h = m_charHeight;
        std::vector<Point> stroke;
        for (const char* s = glyphStrokes(c); s && *s;) {
            if (*s == ' ') {
                drawFigure(stroke);
                stroke.clear();
                ++s;
                continue;
            }
            if (!s[1])
                break;
            const double fx = (s[0] - '0') / strokeFontWidth;
            const double fy = (s[1] - '0' - strokeFontBaseline) / strokeFontCapHeight;
            stroke.push_back(labelPoint(cell, fx * w, fy * h));
            s += 2;
        }
        drawFigure(stroke);
    }

    // "LB": the text up to the terminator, in the stroke font. A carriage return goes back to
    // the start of the line, a line feed one line down, a backspace one cell back (the next
    // character overstrikes, as in a slashed zero "0", backspace, "/"). Each line is placed by
    // the label origin from the cells it covers. The pen ends after the last character, its
    // state unchanged.
    void label() {
        const std::size_t from = m_p;
        while (m_p < m_bytes.size() && at(m_p) != m_terminator)
            ++m_p;
        const std::size_t to = m_p;
        if (m_p < m_bytes.size())
            ++m_p; // the terminator
        const double w = m_charWidth;
        const double h = m_charHeight;
        const double advance = 1.5 * w;
        if (!std::isfinite(w) || !std::isfinite(h))
            return; // a size beyond every number draws nothing anywhere
        const int origin = m_labelOrigin > 10 ? m_labelOrigin - 10 : m_labelOrigin;
        const double fx = (origin - 1) / 3 * 0.5;   // 0 left, 0.5 centre, 1 right
        const double fy = ((origin - 1) % 3) * 0.5; // 0 bottom, 0.5 middle, 1 top
        // Origins 11 to 19 keep half a cell away from the point on the sides they touch.
        const double gap = m_labelOrigin > 10 ? 0.5 : 0.0;
        const double up = -fy * h + (fy == 0.0 ? gap : fy == 1.0 ? -gap : 0.0) * h;
        Point lineStart = m_pos;
        std::size_t i = from;
        long column = 0;
        while (i <= to) {
            // One line: the cells its characters reach, then the characters.
            std::size_t end = i;
            long cells = 0;
            long reach = 0;
            for (; end < to && at(end) != '\r' && at(end) != '\n'; ++end) {
                const int c = at(end);
                if (c == '\b')
                    --reach;
                else if (c >= 32)
                    cells = std::max(cells, ++reach);
            }
            const double width = cells > 0 ? advance * static_cast<double>(cells) - 0.5 * w : 0.0;
            const double along = -fx * width + (fx == 0.0 ? gap : fx == 1.0 ? -gap : 0.0) * w;
            const Point placed = labelPoint(lineStart, along, up);
            for (std::size_t k = i; k < end; ++k) {
                const int c = at(k);
                if (c == '\b') {
                    --column;
                } else if (c >= 32) {
                    drawGlyph(static_cast<unsigned char>(c),
                              labelPoint(placed, advance * static_cast<double>(column), 0.0));
                    ++column;
                }
            }
            m_path = nullptr;
            m_pos = labelPoint(lineStart, advance * static_cast<double>(column), 0.0);
            if (end >= to)
                break;
            if (at(end) == '\r') {
                column = 0;
                m_pos = lineStart;
            } else {
                lineStart = labelPoint(lineStart, 0.0, -2.0 * h);
                m_pos = labelPoint(lineStart, advance * static_cast<double>(column), 0.0);
            }
            i = end + 1;
        }
        m_path = nullptr;
    }

    // ---- Polyline encoding ------------------------------------------------------------------

    // One encoded number at the position; false when a flag, the terminator or the end of the
    // data comes before its last digit (the partial number is dropped, nothing beyond it read).
    bool encodedNumber(bool sevenBit, double& value) {
        uint64_t magnitude = 0;
        int shift = 0;
        const int base = sevenBit ? 32 : 64;
        const int bits = sevenBit ? 5 : 6;
        while (m_p < m_bytes.size()) {
            const int c = at(m_p);
            if (c < 63) {
                if (c == ';' || c == ':' || c == '<' || c == '>' || c == '=' || c == '7' ||
                    c == escape)
                    return false;
                ++m_p; // control bytes and blanks inside the stream mean nothing
                continue;
            }
            ++m_p;
            int digit = -1;
            bool last = false;
            if (c < 63 + base) {
                digit = c - 63;
            } else if (!sevenBit && c >= 191 && c < 191 + 64) {
                digit = c - 191;
                last = true;
            } else if (sevenBit && c >= 95 && c < 127) {
                digit = c - 95;
                last = true;
            }
            if (digit < 0)
                continue; // outside the alphabet
            // Digits beyond 62 bits cannot change a coordinate that means anything; they are
            // read and dropped so that a long stream cannot overflow.
            if (shift <= 62 - bits)
                magnitude |= static_cast<uint64_t>(digit) << shift;
            shift += bits;
            if (last) {
                const double v = static_cast<double>(magnitude >> 1);
                value = (magnitude & 1) ? -v : v;
                return true;
            }
        }
        return false;
    }

    void polylineEncoded() {
        bool sevenBit = false;
        bool upNext = false;
        bool absoluteNext = false;
        double fraction = 1.0;
        while (m_p < m_bytes.size()) {
            const int c = at(m_p);
            if (c == ';') {
                ++m_p;
                break;
            }
            if (c == escape)
                break;
            double value = 0.0;
            switch (c) {
            case ':':
                ++m_p;
                if (encodedNumber(sevenBit, value)) {
                    if (value >= 1.0 && value <= 999.0) {
                        m_path = nullptr;
                        m_explicitPen = true;
                        m_layer = layerFor(static_cast<uint16_t>(value));
                    } else if (value == 0.0 && (m_drawn || m_explicitPen)) {
                        // Pen 0 inside the stream draws nothing until another pen is chosen.
                        m_path = nullptr;
                        m_layer = nullptr;
                        m_explicitPen = true;
                    }
                }
                continue;
            case '<':
                ++m_p;
                upNext = true;
                continue;
            case '>':
                ++m_p;
                if (encodedNumber(sevenBit, value))
                    fraction = std::ldexp(1.0, -static_cast<int>(std::clamp(value, 0.0, 52.0)));
                continue;
            case '=':
                ++m_p;
                absoluteNext = true;
                continue;
            case '7':
                ++m_p;
                sevenBit = true;
                continue;
            default:
                break;
            }
            if (c < 63) {
                ++m_p;
                continue;
            }
            double x = 0.0;
            double y = 0.0;
            if (!encodedNumber(sevenBit, x) || !encodedNumber(sevenBit, y))
                continue; // a cut pair: the loop goes on at the byte that cut it
            x *= fraction;
            y *= fraction;
            const Point to = coordinate(x, y, !absoluteNext);
            absoluteNext = false;
            // The pen is down after the stream's moves; a flagged move is made with it raised,
            // and the stretch after it starts where the move ended.
            if (upNext) {
                moveTo(to);
                upNext = false;
            } else {
                lineTo(to);
            }
            m_penDown = true;
        }
    }

    // ---- Dispatch ---------------------------------------------------------------------------

    // Runs the command whose letters lie before the position; false when it is none we know,
    // so that its letters are scanned again one by one.
    bool execute(int command) {
        switch (command) {
        case code('S', 'P'):
            selectPen();
            return true;
        case code('P', 'U'):
            penUpCommand();
            return true;
        case code('P', 'D'):
            penDownCommand();
            return true;
        case code('P', 'A'):
            m_relative = false;
            pairs(false);
            return true;
        case code('P', 'R'):
            m_relative = true;
            pairs(true);
            return true;
        case code('L', 'T'):
            // A new line type starts a new path where the pen is.
            m_path = nullptr;
            skipParameters();
            return true;
        case code('I', 'N'):
            skipParameters();
            initialise();
            return true;
        case code('D', 'F'):
            skipParameters();
            defaults();
            return true;
        case code('I', 'P'):
            inputP1P2(false);
            return true;
        case code('I', 'R'):
            inputP1P2(true);
            return true;
        case code('S', 'C'):
            scale();
            return true;
        case code('I', 'W'):
            inputWindow();
            return true;
        case code('R', 'O'):
            rotate();
            return true;
        case code('C', 'T'):
            chordTolerance();
            return true;
        case code('C', 'I'):
            circle();
            return true;
        case code('A', 'A'):
            arc(false);
            return true;
        case code('A', 'R'):
            arc(true);
            return true;
        case code('A', 'T'):
            threePointArc(false);
            return true;
        case code('R', 'T'):
            threePointArc(true);
            return true;
        case code('E', 'A'):
        case code('R', 'A'):
            rectangle(false);
            return true;
        case code('E', 'R'):
        case code('R', 'R'):
            rectangle(true);
            return true;
        case code('E', 'W'):
        case code('W', 'G'):
            wedge();
            return true;
        case code('P', 'M'):
            polygonMode();
            return true;
        case code('E', 'P'):
        case code('F', 'P'):
            drawPolygon();
            return true;
        case code('P', 'E'):
            polylineEncoded();
            return true;
        case code('L', 'B'):
            label();
            return true;
        case code('D', 'T'):
            defineTerminator();
            return true;
        case code('S', 'I'):
            characterSize(false);
            return true;
        case code('S', 'R'):
            characterSize(true);
            return true;
        case code('D', 'I'):
            direction(false);
            return true;
        case code('D', 'R'):
            direction(true);
            return true;
        case code('L', 'O'):
            labelOrigin();
            return true;
        case code('C', 'O'):
            comment();
            return true;
        case code('B', 'L'):
        case code('W', 'D'):
            // Text for a buffer or a display, never drawn: up to the label terminator, or to the
            // line's end, since programs write it as a one-line note without a terminator
            // (which would otherwise swallow the whole drawing after it).
            while (m_p < m_bytes.size()) {
                const int c = at(m_p++);
                if (c == m_terminator || c == '\n')
                    break;
            }
            return true;
        case code('P', 'S'):
            pageSize();
            return true;
        case code('P', 'G'):
            // A new sheet: the drawing is what the first one holds (a page advance before any
            // line only feeds paper).
            skipParameters();
            if (m_drawn)
                m_stopped = true;
            return true;
        default:
            return false;
        }
    }

    // "CO": a quoted comment, whose text may hold anything.
    void comment() {
        skipSeparators();
        if (at(m_p) == '"') {
            ++m_p;
            while (m_p < m_bytes.size() && at(m_p) != '"')
                ++m_p;
            if (m_p < m_bytes.size())
                ++m_p;
        }
        endCommand();
    }

    std::span<const char> m_bytes;
    Wrappers m_wrappers;
    DefaultPen m_defaultPen;
    std::size_t m_p = 0;
    bool m_stopped = false;
    bool m_printerLanguage = false; // between the printer language's "ESC%A" and "ESC%B"

    LayerRing m_layers;          // the ring being built, freed if reading is abandoned
    PenLayer* m_layer = nullptr; // the layer of the selected pen
    bool m_explicitPen = false;  // a pen was selected by the text
    bool m_drawn = false;        // a path was started
    Path* m_path = nullptr;      // the path being extended: it ends at m_pathEnd
    Point m_pathEnd;
    bool m_pathIsDot = false; // the path holds only its start point so far

    Point m_pos; // the pen, in plotter units
    bool m_penDown = false;
    bool m_relative = false;

    Point m_p1;
    Point m_p2;
    bool m_haveScale = false;
    std::array<double, 4> m_scale{};
    int m_scaleType = 0;
    double m_scaleLeft = 50.0;
    double m_scaleBottom = 50.0;
    bool m_scaling = false;
    double m_scaleX = 1.0;
    double m_scaleY = 1.0;
    double m_originX = 0.0;
    double m_originY = 0.0;

    bool m_window = false; // an input window is set
    Point m_windowMin;
    Point m_windowMax;
    bool m_page = false; // a page size is set: its edges clip too
    Point m_pageSize{defaultP2X, defaultP2Y};
    bool m_clipping = false; // stretches are cut to [m_clipMin, m_clipMax]
    Point m_clipMin;
    Point m_clipMax;
    int m_rotation = 0;
    bool m_chordByDeviation = false;

    bool m_polygonMode = false;
    std::vector<Subpolygon> m_polygon;
    bool m_polygonDrawn = false; // the buffer's outline was drawn by "EP" or "FP"

    int m_terminator = endOfText;
    double m_charWidth = 0.0; // plotter units
    double m_charHeight = 0.0;
    Point m_direction{1.0, 0.0};
    int m_labelOrigin = 1;

    std::string m_text; // the text of the number being converted
};

} // namespace

LayerRing interpretPlotText(std::span<const char> bytes, DefaultPen defaultPen) {
    return Interpreter(bytes, defaultPen).run();
}

bool startsAsPlotText(std::span<const char> bytes) {
    const Wrappers wrappers(bytes);
    std::size_t p = 0;
    // Padding, blanks, terminators, escapes and job headers come before the first command; a
    // file that is nothing else is no plot text.
    while (p < bytes.size()) {
        const int c = wrappers.at(p);
        if (c == 0 || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';') {
            ++p;
        } else if (c == escape) {
            int mode = 0;
            p = wrappers.skipEscape(p, mode);
        } else if (c == '@') {
            const std::size_t after = wrappers.skipJobLine(p);
            if (after == p)
                return false;
            p = after;
        } else {
            break;
        }
    }
    const int a = wrappers.at(p);
    const int b = wrappers.at(p + 1);
    if (!isUpper(a) || !isUpper(b))
        return false;
    const int command = code(static_cast<char>(a), static_cast<char>(b));
    if (std::find(plotCommands.begin(), plotCommands.end(), command) == plotCommands.end())
        return false;
    const int third = wrappers.at(p + 2);
    return third < 0 || isDigit(third) || isUpper(third) || third == ';' || third == ' ' ||
           third == ',' || third == '-' || third == '+' || third == '.' || third == '\r' ||
           third == '\n' || third == '\t' || third == escape || third == '"';
}

} // namespace brenvox
