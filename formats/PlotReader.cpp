// The plot file scanner: pen selections, pen-up and absolute moves, line types and coordinates.
#include "PlotReader.h"

#include "model/Ring.h"
#include "model/RingOps.h"
#include "platform/WholeFile.h"

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <locale.h>
#include <optional>
#include <string>

namespace brenvox {

namespace {

// Numbers are read as the C library reads them in the "C" locale, whatever locale the program
// runs in (a decimal comma locale would otherwise stop every number at its ".").
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// One pass over the bytes. The scan position only grows, and every byte is fetched through
// `at`, which gives NUL beyond the data, so no check can read outside the buffer.
class Scanner {
public:
    explicit Scanner(std::span<const char> bytes)
        : m_bytes(bytes)
        , m_end(bytes.size() >= 3 ? bytes.size() - 3 : 0) {}

    LayerRing run() {
        while (m_p < m_end) {
            if (!step())
                break;
        }
        return std::move(m_layers);
    }

private:
    char at(std::size_t i) const { return i < m_bytes.size() ? m_bytes[i] : '\0'; }
    // A command or number is recognised only when it starts before the end mark; the bytes
    // that complete a command may lie beyond it.
    bool commandAt(char first, char second) const {
        return m_p < m_end && at(m_p) == first && at(m_p + 1) == second;
    }

    // One scanning step; false when "SP0" ends the scan.
    bool step() {
        bool advance = true;
        if (commandAt('S', 'P')) {
            if (at(m_p + 2) == '0')
                return false;
            const long pen = penNumberAt(m_p + 2);
            // A negative value is no pen: the pen numbers of a layer are unsigned and a plot
            // file selects pens 1 to 999. It changes nothing, like a zero.
            if (pen > 0 && pen <= 65535) {
                m_path = nullptr;
                m_layer = layerFor(static_cast<uint16_t>(pen));
                m_p += 3 + (pen > 9 ? 1 : 0) + (pen > 99 ? 1 : 0);
                advance = false;
            }
        }
        if (commandAt('P', 'U') || commandAt('P', 'A')) {
            m_p += 2;
            advance = false;
            const char next = at(m_p);
            if (isDigit(next) || next == '-') {
                m_count = 0;
                if (m_layer) {
                    m_path = new Path;
                    ringAppend(m_layer->paths, m_path);
                }
            }
        }
        if (commandAt('L', 'T'))
            m_path = nullptr;
        const char c = m_p < m_end ? m_bytes[m_p] : '\0';
        if (m_path && (isDigit(c) || (c == '-' && isDigit(at(m_p + 1))))) {
            std::size_t stop = m_p + 1;
            while (stop < m_end && (isDigit(m_bytes[stop]) || m_bytes[stop] == '.'))
                ++stop;
            store(numberBetween(m_p, stop));
            m_p = stop;
        } else if (advance) {
            ++m_p;
        }
        return true;
    }

    // The three bytes at `from` read as a decimal integer the way strtol reads them (leading
    // white space, a sign, digits), from a NUL-terminated copy that stops at the data's end.
    long penNumberAt(std::size_t from) const {
        char text[4] = {0, 0, 0, 0};
        for (std::size_t i = 0; i < 3 && from + i < m_bytes.size(); ++i)
            text[i] = m_bytes[from + i];
        return strtol_l(text, nullptr, 10, cLocale());
    }

    // The text [from, stop) converted the way strtod converts it ("1.2.3" gives 1.2, twenty
    // nines give 1e20, more than 308 digits give infinity).
    double numberBetween(std::size_t from, std::size_t stop) {
        // Most coordinates are short integers; up to 15 digits their value is exact as a double,
        // so adding them up gives what the conversion gives, only faster.
        const bool negative = m_bytes[from] == '-';
        const std::size_t digitsFrom = negative ? from + 1 : from;
        if (stop > digitsFrom && stop - digitsFrom <= 15) {
            int64_t integer = 0;
            std::size_t i = digitsFrom;
            while (i < stop && isDigit(m_bytes[i]))
                integer = integer * 10 + (m_bytes[i++] - '0');
            if (i == stop) {
                const double value = static_cast<double>(integer);
                return negative ? -value : value;
            }
        }
        m_text.assign(m_bytes.data() + from, stop - from);
        return strtod_l(m_text.c_str(), nullptr, cLocale());
    }

    PenLayer* layerFor(uint16_t pen) {
        if (PenLayer* layer = findLayer(m_layers.head(), pen))
            return layer;
        auto* layer = new PenLayer;
        layer->pen = pen;
        insertLayerSorted(m_layers.headRef(), layer);
        return layer;
    }

    // The coordinate counter decides what a number is: x and y of the first corner, then x and
    // y of the end of each stretch. A stretch whose y has not arrived yet ends at the height of
    // its start, so the box encloses every point even when the data stop after an x.
    void store(double value) {
        Path& path = *m_path;
        const uint64_t n = m_count++;
        if (n == 0) {
            auto* point = new PathPoint;
            point->start.x = point->end.x = value;
            path.points = point;
            path.boxMin.x = path.boxMax.x = value;
        } else if (n == 1) {
            path.points->start.y = path.points->end.y = value;
            path.boxMin.y = path.boxMax.y = value;
        } else if (n % 2 == 0) {
            PathPoint* last = path.points->prev;
            if (n >= 4) {
                auto* point = new PathPoint;
                point->start = last->end;
                point->end.y = last->end.y;
                ringAppend(path.points, point);
                last = point;
            }
            last->end.x = value;
            path.boxMin.x = std::min(path.boxMin.x, value);
            path.boxMax.x = std::max(path.boxMax.x, value);
        } else {
            path.points->prev->end.y = value;
            path.boxMin.y = std::min(path.boxMin.y, value);
            path.boxMax.y = std::max(path.boxMax.y, value);
        }
    }

    std::span<const char> m_bytes;
    std::size_t m_end;           // the end mark, three bytes before the end of the data
    std::size_t m_p = 0;         // the scan position
    LayerRing m_layers;          // the ring being built, freed if reading is abandoned
    PenLayer* m_layer = nullptr; // the layer of the last pen selection
    Path* m_path = nullptr;      // the path being extended, a path of m_layer
    uint64_t m_count = 0;        // numbers the current path has received
    std::string m_text;          // the text of the number being converted
};

// Paths that never received a number (a "PU-" with no digits after it) hold no stretch; no
// drawing operation accepts such a path, so they go wherever they are, not only at a layer's
// head.
void removePathsWithoutStretches(PenLayer* head) {
    for (PenLayer& layer : ringOf(head))
        ringEraseIf(layer.paths, [](const Path& path) { return path.points == nullptr; });
}

} // namespace

bool PlotReader::readPlotFile(const std::string& path, PenLayer*& out) const {
    out = nullptr;
    const std::optional<QByteArray> bytes = platform::readWholeFile(path);
    if (!bytes)
        return false;
    return readPlotData(std::span<const char>(bytes->constData(), std::size_t(bytes->size())), out);
}

bool PlotReader::readPlotData(std::span<const char> bytes, PenLayer*& out) const {
    out = nullptr;
    LayerRing layers = Scanner(bytes).run();
    removePathsWithoutStretches(layers.head());
    pruneEmptyLayers(layers.headRef());
    dropIsolatedPositions(layers.head());
    if (layers.empty())
        return false;
    out = layers.release();
    return true;
}

DrawingSize PlotReader::normaliseDrawing(PenLayer* head) const {
    return brenvox::normaliseDrawing(head, m_offsetX, m_offsetY);
}

} // namespace brenvox
