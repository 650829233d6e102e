// The line-by-line scan of a raster into sweep segments.
#include "ScanLines.h"

#include "model/Ring.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace brenvox {

namespace {

// Turns the pixel values met along one line into segments. Positions are given as line
// coordinates: `along` is the drawing coordinate of the pixel along the line, `across` the
// line's own coordinate.
class SegmentBuilder {
public:
    SegmentBuilder(PathPoint*& ring, bool horizontal, uint16_t state)
        : m_ring(ring)
        , m_horizontal(horizontal)
        , m_state(state) {}

    void startLine(double across) {
        m_across = across;
        m_open = false;
        m_found = 0;
    }

    void pixel(uint8_t value, double along) {
        if (!m_open) {
            if (value != 0)
                begin(value, along);
        } else if (value == 0) {
            finish();
        } else {
            const int step = int(value) - int(m_previousValue);
            if (!m_haveStep) {
                m_step = step;
                m_haveStep = true;
            } else if (step != m_step) {
                // The previous pixel closes this segment and opens the next one.
                const uint8_t value0 = m_previousValue;
                const double along0 = m_previousAlong;
                finish();
                begin(value0, along0);
                m_step = step;
                m_haveStep = true;
            }
        }
        m_previousValue = value;
        m_previousAlong = along;
    }

    // Ends a run that reaches the end of the line; returns the segments of the line.
    int64_t endLine() {
        if (m_open)
            finish();
        return m_found;
    }

private:
    void begin(uint8_t value, double along) {
        m_open = true;
        m_haveStep = false;
        m_startValue = value;
        m_startAlong = along;
    }

    void finish() {
        auto* segment = new PathPoint;
        segment->state = m_state;
        segment->startAttribute = m_startValue;
        segment->endAttribute = m_previousValue;
        place(segment->start, m_startAlong);
        place(segment->end, m_previousAlong);
        ringAppend(m_ring, segment);
        m_open = false;
        ++m_found;
    }

    void place(PointRecord& point, double along) const {
        point.x = m_horizontal ? along : m_across;
        point.y = m_horizontal ? m_across : along;
    }

    PathPoint*& m_ring;
    bool m_horizontal;
    uint16_t m_state;
    double m_across = 0.0;
    bool m_open = false;
    bool m_haveStep = false;
    int m_step = 0;
    uint8_t m_startValue = 0;
    double m_startAlong = 0.0;
    uint8_t m_previousValue = 0;
    double m_previousAlong = 0.0;
    int64_t m_found = 0;
};

// The length of the run of bytes equal to `value` that starts at `from` and goes forwards (or
// backwards, towards lower addresses, when `backwards`), at most `count` bytes. Compares eight
// bytes at a time, 32 while nothing differs: most of a picture's lines are long runs of one
// value.
std::size_t runLength(const uint8_t* from, std::size_t count, uint8_t value, bool backwards) {
    const uint64_t pattern = 0x0101010101010101u * value;
    // The eight bytes `length` bytes away from `from` in the run's direction, XOR the value.
    const auto differ = [&](std::size_t length) {
        uint64_t word = 0;
        std::memcpy(&word, backwards ? from - length - 7 : from + length, 8);
        return word ^ pattern;
    };
    std::size_t length = 0;
    while (count - length >= 32 &&
           (differ(length) | differ(length + 8) | differ(length + 16) | differ(length + 24)) == 0)
        length += 32;
    while (count - length >= 8) {
        if (const uint64_t bits = differ(length); bits != 0) {
            // Little-endian words: the lowest byte lies at the lowest address.
            return length +
                   std::size_t(backwards ? std::countl_zero(bits) / 8 : std::countr_zero(bits) / 8);
        }
        length += 8;
    }
    while (length < count && (backwards ? from[-std::ptrdiff_t(length)] : from[length]) == value)
        ++length;
    return length;
}

} // namespace

bool scanSourceUsable(const ScanSource& source) {
    const Picture& h = source.header;
    if (h.bitsPerPixel != 8 || h.width <= 0 || h.height <= 0 || h.rowLength < h.width)
        return false;
    return int64_t(source.pixels.size()) / h.rowLength >= h.height;
}

int64_t scanRaster(const Raster& raster, const ScanSettings& settings, PointRing& segments) {
    return scanPixels({raster.header, raster.pixels, raster.originX, raster.originY}, settings,
                      segments);
}

int64_t scanPixels(const ScanSource& source, const ScanSettings& settings, PointRing& segments) {
    if (!scanSourceUsable(source))
        return 0;
    const Picture& header = source.header;
    const int64_t width = header.width;
    const int64_t height = header.height;
    const int64_t rowLength = header.rowLength;
    const auto direction = static_cast<SweepDirection>(settings.direction);
    const bool vertical = direction == SweepDirection::OneWayVertical ||
                          direction == SweepDirection::BothWaysVertical;
    const bool bothWays = direction == SweepDirection::BothWaysHorizontal ||
                          direction == SweepDirection::BothWaysVertical;
    const int32_t p = settings.position;
    const bool fromRight = p == 3 || p == 6 || p == 9;
    const bool fromBottom = p == 7 || p == 8 || p == 9;
    const uint8_t flip = settings.inverted ? 255 : 0; // v becomes 255 - v, that is v ^ 255

    const double dotsPerInch = std::floor(double(header.yPelsPerMeter) * 0.0254 + 0.5);
    const double step =
        settings.precisionLinesPerInch > 0 ? dotsPerInch / settings.precisionLinesPerInch : 0.0;
    const bool oneLineOnly = !(step > 0.0) || !std::isfinite(step);

    const double originX = double(source.originX);
    const double originY = double(source.originY);
    const int64_t lineCount = vertical ? width : height;
    const int64_t alongCount = vertical ? height : width;
    // Lines run away from the start corner's edge; pixels along a line start on its side.
    const bool linesBackwards = vertical ? fromRight : fromBottom;
    bool alongBackwards = vertical ? fromBottom : fromRight;

    SegmentBuilder builder(segments.headRef(), !vertical,
                           settings.slope == SlopeFlag::On ? uint16_t(1) : uint16_t(0));
    int64_t total = 0;
    for (double offset = 0.0; offset < double(lineCount);) {
        const auto index = static_cast<int64_t>(offset);
        const int64_t line = linesBackwards ? lineCount - 1 - index : index;
        const double across = linesBackwards ? double(lineCount - 1) - offset : offset;
        const double alongOrigin = vertical ? originY : originX;
        builder.startLine((vertical ? originX : originY) + across);
        if (!vertical) {
            // Horizontal lines: `line` counts rows from the top; the row is one piece of memory.
            // Within a run of equal values the builder changes nothing after the run's second
            // pixel but where the run ends, so each run is given as its first, second and last
            // pixel.
            const uint8_t* row = source.pixels.data() + (height - 1 - line) * rowLength;
            const uint8_t* first = alongBackwards ? row + width - 1 : row;
            const int64_t sign = alongBackwards ? -1 : 1;
            for (int64_t i = 0; i < alongCount;) {
                const uint8_t raw = first[sign * i];
                const auto run = int64_t(
                    runLength(first + sign * i, std::size_t(alongCount - i), raw, alongBackwards));
                const uint8_t value = raw ^ flip;
                const auto place = [&](int64_t k) {
                    return alongOrigin + double(alongBackwards ? alongCount - 1 - k : k);
                };
                builder.pixel(value, place(i));
                if (run >= 2)
                    builder.pixel(value, place(i + 1));
                if (run >= 3)
                    builder.pixel(value, place(i + run - 1));
                i += run;
            }
        } else {
            // Vertical lines: `line` counts columns, `along` rows from the top.
            for (int64_t i = 0; i < alongCount; ++i) {
                const int64_t along = alongBackwards ? alongCount - 1 - i : i;
                const uint8_t value =
                    source.pixels[std::size_t((height - 1 - along) * rowLength + line)] ^ flip;
                builder.pixel(value, alongOrigin + double(along));
            }
        }
        const int64_t found = builder.endLine();
        total += found;
        if (bothWays && found > 0)
            alongBackwards = !alongBackwards;
        if (oneLineOnly)
            break;
        const double next = offset + step;
        if (next == offset)
            break; // a step too small to move on at this offset
        offset = next;
    }
    return total;
}

} // namespace brenvox
