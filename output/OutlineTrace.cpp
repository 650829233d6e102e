// Outline tracing: both ends of a path grow from a seed boundary pixel until they are stuck.
#include "OutlineTrace.h"

#include "model/CleanUp.h"
#include "model/Ring.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <new>
#include <vector>

namespace brenvox {

namespace {

// Working buffer values.
constexpr uint8_t ink = 0;
constexpr uint8_t traced = 1;
constexpr uint8_t background = 255;

struct Pixel {
    int64_t x = 0;
    int64_t y = 0;
    bool operator==(const Pixel&) const = default;
};

// Unit steps by direction code 1 to 8, x to the right and y downwards; code 0 is no step.
constexpr std::array<Pixel, 9> steps = {
    {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}}};

int sign(int64_t v) {
    return (v > 0) - (v < 0);
}

// The code of the sign pattern of a step from `from` to `to`; 0 when they are equal.
int directionCode(Pixel from, Pixel to) {
    const int dx = sign(to.x - from.x);
    const int dy = sign(to.y - from.y);
    for (int code = 1; code <= 8; ++code) {
        if (steps[code].x == dx && steps[code].y == dy)
            return code;
    }
    return 0;
}

int wrapCode(int code) {
    return ((code - 1) % 8 + 8) % 8 + 1;
}

bool neighbours(Pixel a, Pixel b) {
    return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1;
}

// One stretch from `start` to `end` in buffer coordinates.
struct Stretch {
    Pixel start;
    Pixel end;
    int code() const { return directionCode(start, end); }
    bool degenerate() const { return start == end; }
};

// The framed working buffer: rows from the top, one pixel of background all round.
class TraceBuffer {
public:
    RasterStatus make(const Picture& picture, std::span<const uint8_t> pixels) {
        m_width = int64_t(picture.width) + 2;
        m_height = int64_t(picture.height) + 2;
        if (m_width > maxRasterBytes / m_height)
            return RasterStatus::TooLarge;
        try {
            m_cells.assign(static_cast<std::size_t>(m_width * m_height), background);
        } catch (const std::bad_alloc&) {
            return RasterStatus::OutOfMemory;
        }
        for (int64_t y = 0; y < picture.height; ++y) {
            const uint8_t* row =
                pixels.data() + (int64_t(picture.height) - 1 - y) * picture.rowLength;
            uint8_t* cells = m_cells.data() + (y + 1) * m_width + 1;
            for (int64_t x = 0; x < picture.width; ++x)
                cells[x] = row[x] == 0 ? ink : background;
        }
        return RasterStatus::Done;
    }

    int64_t width() const { return m_width; }
    int64_t height() const { return m_height; }
    uint8_t& at(Pixel p) { return m_cells[static_cast<std::size_t>(p.y * m_width + p.x)]; }

    // Ink not yet traced with background among its four direct neighbours. Ink lies inside the
    // frame, so its neighbours are always within the buffer.
    bool untracedBoundary(Pixel p) {
        if (p.x < 0 || p.y < 0 || p.x >= m_width || p.y >= m_height || at(p) != ink)
            return false;
        return at({p.x + 1, p.y}) == background || at({p.x, p.y - 1}) == background ||
               at({p.x - 1, p.y}) == background || at({p.x, p.y + 1}) == background;
    }

    bool isBackground(Pixel p) { return at(p) == background; }

private:
    int64_t m_width = 0;
    int64_t m_height = 0;
    std::vector<uint8_t> m_cells;
};

// One path being traced; the head is the start of the first stretch, the tail the end of the
// last one.
class Tracer {
public:
    explicit Tracer(TraceBuffer& buffer)
        : m_buffer(buffer) {}

    // Traces from the seed; returns the stretches and whether the ends met.
    std::deque<Stretch> trace(Pixel seed, bool& closed) {
        m_stretches.clear();
        m_buffer.at(seed) = traced;
        m_stretches.push_back({seed, seed});

        // The head first, turning one way or the other by what lies above and to the right.
        const int headSense = m_buffer.isBackground({seed.x, seed.y - 1}) ||
                                      m_buffer.isBackground({seed.x + 1, seed.y})
                                  ? 0
                                  : 1;
        while (growHead(headSense)) {
        }

        // Then the tail from the seed's stretch (the last one), the first step in code order.
        const Pixel from = m_stretches.back().start;
        for (int code = 1; code <= 8; ++code) {
            const Pixel next{from.x + steps[code].x, from.y + steps[code].y};
            if (m_buffer.untracedBoundary(next)) {
                const int tailSense = m_buffer.isBackground({from.x, from.y - 1}) ||
                                              m_buffer.isBackground({from.x - 1, from.y})
                                          ? 1
                                          : 0;
                addAtTail(next);
                while (growTail(tailSense)) {
                }
                break;
            }
        }

        closed = close();
        return std::move(m_stretches);
    }

private:
    // The first candidate around `around` for the end direction and turn sense, if any.
    bool search(Pixel around, int endCode, int sense, Pixel& found) {
        for (int n = 1; n <= 8; ++n) {
            const int code = wrapCode(sense == 0 ? endCode + n - 4 : endCode - n + 4);
            const Pixel next{around.x + steps[code].x, around.y + steps[code].y};
            if (m_buffer.untracedBoundary(next)) {
                found = next;
                return true;
            }
        }
        return false;
    }

    bool growHead(int sense) {
        const Stretch first = m_stretches.front();
        // The direction of the head end points outwards: from the stretch's end to its start.
        const int endCode = directionCode(first.end, first.start);
        Pixel next;
        if (search(first.start, endCode, sense, next)) {
            addAtHead(next);
            return true;
        }
        // A head stretch of one step may have led into a dead end: try again from its other end
        // and continue the head from there, leaving the dead-end pixel off the path.
        if (!first.degenerate() && neighbours(first.start, first.end) &&
            search(first.end, endCode, sense, next)) {
            m_stretches.pop_front();
            if (m_stretches.empty())
                m_stretches.push_back({first.end, first.end});
            addAtHead(next);
            return true;
        }
        return false;
    }

    bool growTail(int sense) {
        const Stretch last = m_stretches.back();
        const int endCode = directionCode(last.start, last.end);
        Pixel next;
        if (search(last.end, endCode, sense, next)) {
            addAtTail(next);
            return true;
        }
        if (!last.degenerate() && neighbours(last.start, last.end) &&
            search(last.start, endCode, sense, next)) {
            const Pixel back = last.start;
            m_stretches.pop_back();
            if (m_stretches.empty())
                m_stretches.push_back({back, back});
            addAtTail(next);
            return true;
        }
        return false;
    }

    void addAtHead(Pixel pixel) {
        m_buffer.at(pixel) = traced;
        Stretch& first = m_stretches.front();
        const Stretch added{pixel, first.start};
        if (!first.degenerate() && added.code() == first.code())
            first.start = pixel;
        else
            m_stretches.push_front(added);
    }

    void addAtTail(Pixel pixel) {
        m_buffer.at(pixel) = traced;
        Stretch& last = m_stretches.back();
        const Stretch added{last.end, pixel};
        if (!last.degenerate() && added.code() == last.code())
            last.end = pixel;
        else
            m_stretches.push_back(added);
    }

    // Closes the path when its two ends are equal or neighbours.
    bool close() {
        const Pixel head = m_stretches.front().start;
        Stretch& last = m_stretches.back();
        if (!neighbours(head, last.end))
            return false;
        if (last.degenerate())
            last.end = head; // the seed's own stretch becomes the closing one
        else if (!(last.end == head))
            m_stretches.push_back({last.end, head});
        return true;
    }

    TraceBuffer& m_buffer;
    std::deque<Stretch> m_stretches;
};

// Drops zero-length stretches and merges neighbouring stretches of one direction (for a closed
// path also the last with the first), once pruning has counted the stretches as traced.
void tidy(std::deque<Stretch>& stretches, bool closed) {
    std::deque<Stretch> out;
    for (const Stretch& stretch : stretches) {
        if (stretch.degenerate())
            continue;
        if (!out.empty() && out.back().code() == stretch.code())
            out.back().end = stretch.end;
        else
            out.push_back(stretch);
    }
    if (closed && out.size() > 2 && out.back().code() == out.front().code()) {
        out.front().start = out.back().start;
        out.pop_back();
    }
    if (out.empty())
        out.push_back(stretches.front());
    stretches = std::move(out);
}

// A path of the stretches; buffer positions are one more than picture pixels in both
// directions, and the origin is added to those. The path owns each stretch from the moment it is
// made, so running out of memory halfway frees what was made.
PathRing makeTracedPath(const std::deque<Stretch>& stretches, bool closed, int64_t originX,
                        int64_t originY) {
    PathRing owner(new Path);
    Path* path = owner.head();
    path->closed = closed ? 1 : 0;
    auto place = [&](PointRecord& point, Pixel pixel) {
        point.x = double(pixel.x - 1 + originX);
        point.y = double(pixel.y - 1 + originY);
    };
    for (const Stretch& stretch : stretches) {
        auto* point = new PathPoint;
        place(point->start, stretch.start);
        place(point->end, stretch.end);
        ringAppend(path->points, point);
    }
    fitPathBounds(*path);
    path->boxMin.extra[0] = path->boxMin.extra[1] = 0;
    path->boxMax.extra[0] = path->boxMax.extra[1] = 0;
    return owner;
}

} // namespace

namespace {

RasterStatus trace(const Picture& picture, std::span<const uint8_t> pixels, int64_t originX,
                   int64_t originY, PenLayer& layer) {
    if (picture.width <= 0 || picture.height <= 0)
        return RasterStatus::Empty;
    if (picture.bitsPerPixel != 8 || picture.rowLength < picture.width ||
        int64_t(pixels.size()) / picture.rowLength < picture.height)
        return RasterStatus::Unusable;
    TraceBuffer buffer;
    const RasterStatus status = buffer.make(picture, pixels);
    if (status != RasterStatus::Done)
        return status;

    PathRing traced;
    Tracer tracer(buffer);
    for (int64_t y = 1; y + 1 < buffer.height(); ++y) {
        for (int64_t x = 1; x + 1 < buffer.width(); ++x) {
            if (!buffer.untracedBoundary({x, y}))
                continue;
            bool closed = false;
            std::deque<Stretch> stretches = tracer.trace({x, y}, closed);
            if (stretches.size() == 1 || (closed && stretches.size() == 2))
                continue;
            tidy(stretches, closed);
            ringAppend(traced.headRef(),
                       makeTracedPath(stretches, closed, originX, originY).release());
        }
    }
    ringSplice(layer.paths, traced.release());
    return RasterStatus::Done;
}

} // namespace

RasterStatus traceOutlines(const Picture& picture, std::span<const uint8_t> pixels,
                           PenLayer& layer) {
    return trace(picture, pixels, 0, 0, layer);
}

RasterStatus traceOutlines(const Raster& raster, PenLayer& layer) {
    return trace(raster.header, raster.pixels, raster.originX, raster.originY, layer);
}

} // namespace brenvox
