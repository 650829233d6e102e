// Outline tracing: both ends of a path grow from a seed boundary pixel until they are stuck.
#include "OutlineTrace.h"

#include "model/CleanUp.h"
#include "model/Ring.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <vector>

namespace brenvox {

namespace {

struct Pixel {
    int64_t x = 0;
    int64_t y = 0;
    bool operator==(const Pixel&) const = default;
};

// Unit steps by direction code 1 to 8, x to the right and y downwards; code 0 is no step.
constexpr std::array<Pixel, 9> steps = {
    {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}}};

// The direction codes by the signs of a step, (dy + 1) * 3 + dx + 1.
constexpr std::array<int, 9> codeOfSigns = {6, 7, 8, 5, 0, 1, 4, 3, 2};

int sign(int64_t v) {
    return (v > 0) - (v < 0);
}

// The code of the sign pattern of a step from `from` to `to`; 0 when they are equal.
int directionCode(Pixel from, Pixel to) {
    return codeOfSigns[std::size_t((sign(to.y - from.y) + 1) * 3 + sign(to.x - from.x) + 1)];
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

// The high bit of each byte of `v` that is zero, gathered into bits 0 to 7 (byte i to bit i).
uint32_t zeroBytes(uint64_t v) {
    constexpr uint64_t low7 = 0x7f7f7f7f7f7f7f7fULL;
    constexpr uint64_t high = 0x8080808080808080ULL;
    const uint64_t zero = ~(v | ((v & low7) + low7)) & high;
    return uint32_t((zero * 0x0002040810204081ULL) >> 56);
}

// The framed working area: rows from the top, one pixel of background all round. Ink (the
// picture's 0) is read from the picture itself; a bitmap of 64-pixel words records which ink is
// traced already. A pixel is background when it is not ink; traced ink is no longer taken as a
// seed or a step but still is no background.
//
// Seeds are taken row by row from the top, and a row is left only when none of its boundary
// pixels is untraced; tracing never marks anything but boundary pixels. So above the row being
// scanned every boundary pixel is traced: the bitmap is kept in blocks of rows, each freed once
// the scan has passed it, and the paths traced later take its place in memory.
class TraceBuffer {
public:
    RasterStatus make(const Picture& picture, std::span<const uint8_t> pixels) {
        m_width = int64_t(picture.width) + 2;
        m_height = int64_t(picture.height) + 2;
        if (m_width > maxRasterBytes / m_height)
            return RasterStatus::TooLarge;
        m_words = (m_width + 63) / 64;
        try {
            m_traced.resize(static_cast<std::size_t>((m_height + blockRows - 1) / blockRows));
            for (std::vector<uint64_t>& block : m_traced)
                block.assign(static_cast<std::size_t>(m_words * blockRows), 0);
            for (std::vector<uint64_t>& row : m_rows)
                row.assign(static_cast<std::size_t>(m_words), 0);
        } catch (const std::bad_alloc&) {
            return RasterStatus::OutOfMemory;
        }
        m_pixels = pixels.data();
        m_rowLength = picture.rowLength;
        return RasterStatus::Done;
    }

    int64_t width() const { return m_width; }
    int64_t height() const { return m_height; }

    void markTraced(Pixel p) { tracedWord(p) |= uint64_t(1) << (p.x % 64); }

    // Ink not yet traced with background among its four direct neighbours.
    bool untracedBoundary(Pixel p) const {
        if (p.y < m_scanned || !ink(p) || (tracedWord(p) >> (p.x % 64)) & 1)
            return false;
        return !ink({p.x + 1, p.y}) || !ink({p.x, p.y - 1}) || !ink({p.x - 1, p.y}) ||
               !ink({p.x, p.y + 1});
    }

    bool isBackground(Pixel p) const { return !ink(p); }

    // Makes row y (inside the frame) the row that nextSeed looks at; rows are taken from the top
    // down, one after the other.
    void scanRow(int64_t y) {
        if (y == 1) {
            pack(m_rows[1], 1);
            pack(m_rows[2], 2);
        } else {
            std::swap(m_rows[0], m_rows[1]);
            std::swap(m_rows[1], m_rows[2]);
            pack(m_rows[2], y + 1);
        }
        m_scanned = y;
        if (y % blockRows == 0)
            m_traced[std::size_t(y / blockRows - 1)] = std::vector<uint64_t>();
    }

    // The first untraced boundary pixel of the scanned row at or after x, or -1: whole words of
    // pixels at a time.
    int64_t nextSeed(int64_t x) const {
        const uint64_t* above = m_rows[0].data();
        const uint64_t* row = m_rows[1].data();
        const uint64_t* below = m_rows[2].data();
        const uint64_t* traced = &tracedWord({0, m_scanned});
        for (int64_t w = x / 64; w < m_words; ++w) {
            const uint64_t ink = row[w];
            if (ink == 0)
                continue;
            const uint64_t left = (ink << 1) | (w > 0 ? row[w - 1] >> 63 : 0);
            const uint64_t right = (ink >> 1) | (w + 1 < m_words ? row[w + 1] << 63 : 0);
            uint64_t seeds = ink & ~traced[w] & ~(left & right & above[w] & below[w]);
            if (w == x / 64)
                seeds &= ~uint64_t(0) << (x % 64);
            if (seeds != 0)
                return w * 64 + std::countr_zero(seeds);
        }
        return -1;
    }

private:
    // Buffer pixel (x, y) is picture pixel (x - 1, y - 1), whose row lies height - y rows into
    // the pixels (they run from the bottom row up).
    bool ink(Pixel p) const {
        if (p.x < 1 || p.y < 1 || p.x + 1 >= m_width || p.y + 1 >= m_height)
            return false;
        return m_pixels[(m_height - 2 - p.y) * m_rowLength + p.x - 1] == 0;
    }
    uint64_t& tracedWord(Pixel p) {
        return m_traced[std::size_t(p.y / blockRows)]
                       [std::size_t(p.y % blockRows * m_words + p.x / 64)];
    }
    const uint64_t& tracedWord(Pixel p) const {
        return m_traced[std::size_t(p.y / blockRows)]
                       [std::size_t(p.y % blockRows * m_words + p.x / 64)];
    }

    // The ink of buffer row y as bits, bit x % 64 of word x / 64 for buffer pixel x.
    void pack(std::vector<uint64_t>& bits, int64_t y) const {
        std::fill(bits.begin(), bits.end(), 0);
        if (y < 1 || y + 1 >= m_height)
            return;
        const uint8_t* row = m_pixels + (m_height - 2 - y) * m_rowLength;
        const int64_t width = m_width - 2;
        int64_t x = 0;
        for (; x + 8 <= width; x += 8) {
            uint64_t eight;
            std::memcpy(&eight, row + x, sizeof eight);
            const uint64_t zero = zeroBytes(eight);
            if (zero == 0)
                continue;
            const int64_t at = x + 1;
            bits[std::size_t(at / 64)] |= zero << (at % 64);
            if (at % 64 > 56)
                bits[std::size_t(at / 64 + 1)] |= zero >> (64 - at % 64);
        }
        for (; x < width; ++x) {
            if (row[x] == 0)
                bits[std::size_t((x + 1) / 64)] |= uint64_t(1) << ((x + 1) % 64);
        }
    }

    int64_t m_width = 0;
    int64_t m_height = 0;
    int64_t m_words = 0;
    const uint8_t* m_pixels = nullptr;
    int64_t m_rowLength = 0;
    static constexpr int64_t blockRows = 64;

    // The traced bits by blocks of rows; those above the scanned row are freed.
    std::vector<std::vector<uint64_t>> m_traced;
    // The ink of the rows above, at and below the scanned row.
    std::array<std::vector<uint64_t>, 3> m_rows;
    int64_t m_scanned = 0;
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
        m_buffer.markTraced(seed);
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
        m_buffer.markTraced(pixel);
        Stretch& first = m_stretches.front();
        const Stretch added{pixel, first.start};
        if (!first.degenerate() && added.code() == first.code())
            first.start = pixel;
        else
            m_stretches.push_front(added);
    }

    void addAtTail(Pixel pixel) {
        m_buffer.markTraced(pixel);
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
        buffer.scanRow(y);
        for (int64_t x = buffer.nextSeed(1); x >= 0; x = buffer.nextSeed(x + 1)) {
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

RasterStatus traceOutlines(const Picture& picture, std::span<const uint8_t> pixels, int64_t originX,
                           int64_t originY, PenLayer& layer) {
    return trace(picture, pixels, originX, originY, layer);
}

RasterStatus traceOutlines(const Raster& raster, PenLayer& layer) {
    return trace(raster.header, raster.pixels, raster.originX, raster.originY, layer);
}

} // namespace brenvox
