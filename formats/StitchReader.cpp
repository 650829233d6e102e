// Readers of the DST and DSB stitch files, and the normalisation of what they read.
#include "StitchReader.h"

#include "model/CleanUp.h"
#include "model/RingOps.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace brenvox {

namespace {

constexpr std::size_t headerBytes = 512;
constexpr std::size_t recordBytes = 3;

// The bytes of a whole file: mapped when the system allows it, read otherwise. Empty when the
// file cannot be opened.
class FileBytes {
public:
    bool open(const std::string& path) {
        m_file.setFileName(QString::fromStdString(path));
        if (!m_file.open(QIODevice::ReadOnly))
            return false;
        const qint64 size = m_file.size();
        if (size > 0) {
            if (uchar* mapped = m_file.map(0, size)) {
                m_bytes = {mapped, static_cast<std::size_t>(size)};
                return true;
            }
        }
        // Devices without a size and files the system will not map are read instead.
        m_copy = m_file.readAll();
        m_bytes = {reinterpret_cast<const uint8_t*>(m_copy.constData()),
                   static_cast<std::size_t>(m_copy.size())};
        return true;
    }
    std::span<const uint8_t> bytes() const { return m_bytes; }

private:
    QFile m_file; // keeps the mapping alive
    QByteArray m_copy;
    std::span<const uint8_t> m_bytes;
};

bool samePoint(const PointRecord& a, const PointRecord& b) {
    return a.x == b.x && a.y == b.y;
}

// DST moves in file units for each bit of the three record bytes, bit 0x01 first. The two low
// bits of the third byte carry no move; its two high bits are the jump and colour-change flags.
struct Move {
    int dx;
    int dy;
};
constexpr Move dstBitMoves[3][8] = {
    {{1, 0}, {-1, 0}, {9, 0}, {-9, 0}, {0, -9}, {0, 9}, {0, -1}, {0, 1}},
    {{3, 0}, {-3, 0}, {27, 0}, {-27, 0}, {0, -27}, {0, 27}, {0, -3}, {0, 3}},
    {{0, 0}, {0, 0}, {81, 0}, {-81, 0}, {0, -81}, {0, 81}, {0, 0}, {0, 0}},
};
constexpr int dstUnitsPerFileUnit = 4; // 0.1 mm file units to 1/1016 inch

Move decodeDstMove(uint8_t b0, uint8_t b1, uint8_t b2) {
    Move move{0, 0};
    const uint8_t bytes[3] = {b0, b1, b2};
    for (int i = 0; i < 3; ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            if (bytes[i] & (1u << bit)) {
                move.dx += dstBitMoves[i][bit].dx;
                move.dy += dstBitMoves[i][bit].dy;
            }
        }
    }
    return move;
}

// Builds the layers of a DST design record by record.
//
// The path being built is held apart from the finished paths of its colour block, together with
// its last corner point: each further record's position ends the stretch that starts there.
// A jump ends the path without the move to the jump target; the first corner of the following
// path is the position of the record after the jump.
class DstBuilder {
public:
    void record(uint8_t b0, uint8_t b1, uint8_t b2) {
        const Move move = decodeDstMove(b0, b1, b2);
        m_x += move.dx * dstUnitsPerFileUnit;
        m_y += move.dy * dstUnitsPerFileUnit;
        const uint8_t flags = b2 & 0xC0;
        if (flags == 0x80) {
            finishPath(Ending::Jump);
            return;
        }
        appendCorner();
        if (flags == 0xC0) {
            finishPath(Ending::Other);
            finishBlock();
        }
    }

    LayerRing finish() {
        finishPath(Ending::Other);
        if (m_block)
            finishBlock();
        return std::move(m_layers);
    }

private:
    enum class Ending { Jump, Other };

    void appendCorner() {
        if (!m_current) {
            m_current.reset(new Path);
        } else {
            auto* point = new PathPoint;
            point->start.x = m_cornerX;
            point->start.y = m_cornerY;
            point->end.x = m_x;
            point->end.y = m_y;
            ringAppend(m_current.head()->points, point);
        }
        m_cornerX = m_x;
        m_cornerY = m_y;
    }

    // Moves the path being built to the finished paths of the block, or frees it when it has no
    // stretch. Before a jump a path of one stretch that starts where it ends is dropped too.
    void finishPath(Ending ending) {
        if (!m_current)
            return;
        PathRing path(m_current.release());
        PathPoint* points = path.head()->points;
        if (!points)
            return;
        const bool single = points->next == points;
        if (single && ending == Ending::Jump && samePoint(points->start, points->end))
            return;
        Path* finished = path.release();
        fitPathBounds(*finished);
        finished->closed = samePoint(lastEnd(*finished), firstStart(*finished)) ? 1 : 0;
        finished->dot = single && samePoint(points->start, points->end) ? 1 : 0;
        ringAppend(m_block.headRef(), finished);
    }

    // Pens are positions in the design's thread list, so every colour block takes the next
    // pen, also one without a stitched path (it then gives no layer, and the colours after it
    // keep their positions).
    void finishBlock() {
        PenLayer* last = ringLast(m_layers.head());
        if (!m_block) {
            // nothing to keep
        } else if (last && last->pen == m_pen) {
            // Only past the last pen: the block joins that pen's layer.
            ringSplice(last->paths, m_block.release());
        } else {
            auto* layer = new PenLayer;
            layer->pen = m_pen;
            layer->paths = m_block.release();
            ringAppend(m_layers.headRef(), layer);
        }
        if (m_pen < StitchReader::maxPen)
            ++m_pen;
    }

    double m_x = 0.0;
    double m_y = 0.0;
    double m_cornerX = 0.0;
    double m_cornerY = 0.0;
    PathRing m_current; // one path, or none between a block's start or a jump and the next record
    PathRing m_block;   // finished paths of the current colour block
    LayerRing m_layers;
    uint16_t m_pen = 1;
};

// The colour count of a DSB header: bytes 34 to 36 read as a decimal integer with the leading
// spaces and sign a string-to-integer conversion accepts.
int dsbColourCount(std::span<const uint8_t> bytes) {
    char text[4] = {char(bytes[34]), char(bytes[35]), char(bytes[36]), '\0'};
    return std::atoi(text);
}

// Reads the DSB records into the ring, which starts as one layer of pen 1. Returns false for an
// invalid record.
bool readDsbRecords(std::span<const uint8_t> bytes, LayerRing& ring) {
    // A colour count below 1 sends every colour change to pen 1, like a count of 1.
    const int colourCount = std::min<int>(dsbColourCount(bytes), StitchReader::maxPen);
    PenLayer* layer = ring.head();
    Path* path = nullptr; // the path that a stitch continues, when it starts at its end
    bool moving = false;  // the next stitch only moves the needle
    int nextPen = 2;
    double x = 0.0;
    double y = 0.0;
    for (std::size_t offset = headerBytes; bytes.size() - offset >= recordBytes;
         offset += recordBytes) {
        const uint8_t b0 = bytes[offset];
        const uint8_t high = b0 >> 4;
        const uint8_t command = b0 & 0x0F;
        if (high == 0xF)
            return true;
        if (high != 0x8 && high != 0xA && high != 0xC && high != 0xE)
            return false;
        if (command >= 2 && command <= 6)
            return false;
        const double newY = y + ((b0 & 0x40) ? -double(bytes[offset + 1]) : bytes[offset + 1]);
        const double newX = x + ((b0 & 0x20) ? -double(bytes[offset + 2]) : bytes[offset + 2]);
        if (command == 0) {
            if (moving) {
                moving = false;
            } else if (path && lastEnd(*path).x == x && lastEnd(*path).y == y) {
                extendPath(*path, newX, newY);
            } else {
                path = makePath(x, y, newX, newY);
                ringAppend(layer->paths, path);
            }
        } else if (command == 1 || command == 7) {
            moving = true;
        } else if (command >= 9) {
            if (nextPen > colourCount)
                nextPen = 1;
            const auto pen = static_cast<uint16_t>(nextPen);
            layer = findLayer(ring.head(), pen);
            if (!layer) {
                // Pens come in ascending order until the count wraps to pens that exist.
                layer = new PenLayer;
                layer->pen = pen;
                ringAppend(ring.headRef(), layer);
            }
            if (newX == x && newY == y) {
                moving = true;
                path = nullptr;
            } else {
                path = makePath(x, y, newX, newY);
                ringAppend(layer->paths, path);
            }
            ++nextPen;
        }
        x = newX;
        y = newY;
    }
    return true;
}

} // namespace

StitchReader::StitchReader(double offsetX, double offsetY)
    : m_offsetX(offsetX)
    , m_offsetY(offsetY) {}

bool StitchReader::readDst(const std::string& path, LayerRing& layers) const {
    layers.reset();
    FileBytes file;
    return file.open(path) && readDst(file.bytes(), layers);
}

bool StitchReader::readDst(std::span<const uint8_t> bytes, LayerRing& layers) const {
    layers.reset();
    const bool signature =
        (bytes.size() >= 1 && bytes[0] == 'L') || (bytes.size() >= 2 && bytes[1] == 'A');
    if (!signature)
        return false;
    DstBuilder builder;
    for (std::size_t offset = headerBytes;
         offset <= bytes.size() && bytes.size() - offset >= recordBytes; offset += recordBytes) {
        const uint8_t b0 = bytes[offset];
        const uint8_t b1 = bytes[offset + 1];
        const uint8_t b2 = bytes[offset + 2];
        if (b0 == 0x00 && b1 == 0x00 && b2 == 0xF3)
            break;
        builder.record(b0, b1, b2);
    }
    layers = builder.finish();
    return !layers.empty();
}

bool StitchReader::readDsb(const std::string& path, LayerRing& layers) const {
    layers.reset();
    FileBytes file;
    return file.open(path) && readDsb(file.bytes(), layers);
}

bool StitchReader::readDsb(std::span<const uint8_t> bytes, LayerRing& layers) const {
    layers.reset();
    if (bytes.size() <= headerBytes)
        return false;
    auto* first = new PenLayer;
    first->pen = 1;
    LayerRing ring(first);
    if (!readDsbRecords(bytes, ring))
        return false;
    // Colour blocks without a stitch leave layers without paths.
    pruneEmptyLayers(ring.headRef());
    layers = std::move(ring);
    return !layers.empty();
}

DrawingSize StitchReader::normaliseStitches(PenLayer* head) const {
    return normaliseDrawing(head, m_offsetX, m_offsetY);
}

} // namespace brenvox
