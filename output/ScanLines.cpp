// The line-by-line scan of a raster into sweep segments.
#include "ScanLines.h"

#include "model/Ring.h"

#include <cmath>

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

} // namespace

int64_t scanRaster(const Raster& raster, const ScanSettings& settings, PointRing& segments) {
    if (!rasterUsable(raster))
        return 0;
    const int64_t width = raster.header.width;
    const int64_t height = raster.header.height;
    const auto direction = static_cast<SweepDirection>(settings.direction);
    const bool vertical = direction == SweepDirection::OneWayVertical ||
                          direction == SweepDirection::BothWaysVertical;
    const bool bothWays = direction == SweepDirection::BothWaysHorizontal ||
                          direction == SweepDirection::BothWaysVertical;
    const int32_t p = settings.position;
    const bool fromRight = p == 3 || p == 6 || p == 9;
    const bool fromBottom = p == 7 || p == 8 || p == 9;

    const double dotsPerInch = std::floor(double(raster.header.yPelsPerMeter) * 0.0254 + 0.5);
    const double step =
        settings.precisionLinesPerInch > 0 ? dotsPerInch / settings.precisionLinesPerInch : 0.0;
    const bool oneLineOnly = !(step > 0.0) || !std::isfinite(step);

    const double originX = double(raster.originX);
    const double originY = double(raster.originY);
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
        builder.startLine((vertical ? originX : originY) + across);
        for (int64_t i = 0; i < alongCount; ++i) {
            const int64_t along = alongBackwards ? alongCount - 1 - i : i;
            // Horizontal lines: `line` counts rows from the top, `along` columns. Vertical lines:
            // `line` counts columns, `along` rows from the top.
            const int64_t column = vertical ? line : along;
            const int64_t topDownRow = vertical ? along : line;
            const uint8_t value = raster.at(column, height - 1 - topDownRow);
            builder.pixel(value, (vertical ? originY : originX) + double(along));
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
