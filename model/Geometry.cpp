// Turning about a pivot, the scan-line fill of closed paths, raster comparison.
#include "Geometry.h"

#include "CleanUp.h"
#include "Numeric.h"
#include "Ring.h"
#include "RingOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <vector>

namespace brenvox {

int64_t RasterFormat::rowLength() const {
    if (width <= 0 || height <= 0 || bitsPerPixel < 1 || bitsPerPixel > 32)
        return 0;
    return (int64_t(bitsPerPixel) * width + 31) / 32 * 4;
}

bool samePoint(double x1, double y1, double x2, double y2) {
    return x1 == x2 && y1 == y2;
}

double interpolate(double t, double ta, double xa, double tb, double xb) {
    if (tb == ta)
        return xb;
    return xa + (t - ta) * (xb - xa) / (tb - ta);
}

namespace {

// ---- turning about a pivot ----

// A direction on the integer grid reduced by the greatest common divisor of its components, so
// that two directions lie on one line exactly when their reductions are equal or opposite.
struct Direction {
    int64_t dx = 0;
    int64_t dy = 0;
};

Direction reduced(int64_t dx, int64_t dy) {
    const int64_t divisor = std::gcd(dx, dy);
    return divisor == 0 ? Direction{} : Direction{dx / divisor, dy / divisor};
}

int32_t clampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

void mirrorAboutVertical(int32_t pivotX, PenLayer* layers, std::span<IntPoint> points) {
    for (IntPoint& point : points)
        point.x = clampToInt32(2 * int64_t(pivotX) - point.x);
    mirrorDrawingX(layers, pivotX);
    assertRingsSound(layers, "mirrorAboutVertical");
}

void turn(IntPoint pivot, double cosine, double sine, PenLayer* layers,
          std::span<IntPoint> points) {
    const double px = pivot.x;
    const double py = pivot.y;
    auto turned = [&](double& x, double& y) {
        const double rx = x - px;
        const double ry = y - py;
        x = px + rx * cosine - ry * sine;
        y = py + rx * sine + ry * cosine;
    };
    for (IntPoint& point : points) {
        double x = point.x;
        double y = point.y;
        turned(x, y);
        point.x = saturatingCast<int32_t>(x);
        point.y = saturatingCast<int32_t>(y);
    }
    for (PenLayer& layer : ringOf(layers)) {
        for (Path& path : ringOf(layer.paths)) {
            for (PathPoint& stretch : ringOf(path.points)) {
                turned(stretch.start.x, stretch.start.y);
                turned(stretch.end.x, stretch.end.y);
            }
            fitPathBounds(path);
        }
    }
}

} // namespace

void turnAboutPivot(IntPoint pivot, PenLayer* layers, IntPoint first, IntPoint second,
                    std::span<IntPoint> points) {
    const int64_t dx1 = int64_t(first.x) - pivot.x;
    const int64_t dy1 = int64_t(first.y) - pivot.y;
    const int64_t dx2 = int64_t(second.x) - pivot.x;
    const int64_t dy2 = int64_t(second.y) - pivot.y;
    // A point on the pivot has no direction to turn from or to.
    if ((dx1 == 0 && dy1 == 0) || (dx2 == 0 && dy2 == 0))
        return;

    const Direction a = reduced(dx1, dy1);
    const Direction b = reduced(dx2, dy2);
    if (a.dx == b.dx && a.dy == b.dy)
        return; // same direction
    const bool opposite = a.dx == -b.dx && a.dy == -b.dy;
    if (opposite) {
        mirrorAboutVertical(pivot.x, layers, points);
        if (dy1 == 0)
            return; // both on the pivot's horizontal: the mirror is the whole answer
    }

    // The angle between the directions from their dot and cross products: the same angle as the
    // difference of the two polar angles, but exact for quarter and half turns.
    // One square root of the product keeps the length product exact where it is an integer.
    const double lengths = std::sqrt((double(dx1) * double(dx1) + double(dy1) * double(dy1)) *
                                     (double(dx2) * double(dx2) + double(dy2) * double(dy2)));
    const double cosine = (double(dx1) * double(dx2) + double(dy1) * double(dy2)) / lengths;
    const double sine = (double(dx1) * double(dy2) - double(dy1) * double(dx2)) / lengths;
    turn(pivot, cosine, sine, layers, points);
    assertRingsSound(layers, "turnAboutPivot");
}

namespace {

// ---- the scan-line fill ----

// A non-horizontal stretch reduced to the rows whose centres it crosses: rows firstRow to
// lastRow (stored row numbers, already clipped to the raster), crossing column x0 on firstRow
// and moving by `slope` columns per row.
struct FillEdge {
    int32_t firstRow = 0;
    int32_t lastRow = 0;
    double x0 = 0.0;
    double slope = 0.0;
};

bool finite(const PointRecord& point) {
    return std::isfinite(point.x) && std::isfinite(point.y);
}

// True when the path is closed exactly, has more than one stretch and only finite corners; a
// path with an unusable corner is left out whole so that the pairing of crossings stays sound.
bool fillable(const Path& path) {
    if (!path.points || path.points->next == path.points)
        return false;
    const PointRecord& start = path.points->start;
    const PointRecord& end = path.points->prev->end;
    if (!samePoint(start.x, start.y, end.x, end.y))
        return false;
    for (const PathPoint& stretch : ringOf(path.points)) {
        if (!finite(stretch.start) || !finite(stretch.end))
            return false;
    }
    return true;
}

// Clears the bits [begin, end) of a row, the most significant bit of a byte first.
void clearBits(uint8_t* row, int64_t begin, int64_t end) {
    while (begin < end && (begin & 7) != 0) {
        row[begin >> 3] &= static_cast<uint8_t>(~(0x80u >> (begin & 7)));
        ++begin;
    }
    const int64_t wholeEnd = end & ~int64_t(7);
    if (begin < wholeEnd) {
        std::memset(row + (begin >> 3), 0, static_cast<std::size_t>((wholeEnd - begin) >> 3));
        begin = wholeEnd;
    }
    while (begin < end) {
        row[begin >> 3] &= static_cast<uint8_t>(~(0x80u >> (begin & 7)));
        ++begin;
    }
}

// The column nearest to a crossing, clamped to one column beyond either side of the raster.
int64_t nearestColumn(double x, int32_t width) {
    return saturatingCast<int64_t>(std::floor(std::clamp(x, -1.0, double(width)) + 0.5));
}

} // namespace

void fillClosedPaths(double originX, double originY, const PenLayer& layer,
                     const RasterFormat& raster, std::span<uint8_t> pixels) {
    const int64_t rowLength = raster.rowLength();
    if (rowLength == 0)
        return;
    const int64_t rows = std::min<int64_t>(raster.height, int64_t(pixels.size()) / rowLength);
    if (rows <= 0)
        return;
    // The row coordinate u of a drawing y: row centres lie at whole u, u grows upwards.
    const double topU = double(raster.height) - 1.0 + originY;

    std::vector<FillEdge> edges;
    for (const Path& path : ringOf(layer.paths)) {
        if (!fillable(path))
            continue;
        for (const PathPoint& stretch : ringOf(path.points)) {
            const double ya = stretch.start.y;
            const double yb = stretch.end.y;
            if (ya == yb)
                continue; // horizontal stretches cross no row centre
            const double ua = topU - ya;
            const double ub = topU - yb;
            const double xa = stretch.start.x - originX;
            const double xb = stretch.end.x - originX;
            // Row centres in (lower u, upper u]: y in [smaller y, larger y).
            const double lowU = std::clamp(std::min(ua, ub), -2.0, double(rows) + 1.0);
            const double highU = std::clamp(std::max(ua, ub), -2.0, double(rows) + 1.0);
            const int64_t firstRow =
                std::max<int64_t>(saturatingCast<int64_t>(std::floor(lowU)) + 1, 0);
            const int64_t lastRow =
                std::min<int64_t>(saturatingCast<int64_t>(std::floor(highU)), rows - 1);
            if (firstRow > lastRow)
                continue;
            FillEdge edge;
            edge.firstRow = static_cast<int32_t>(firstRow);
            edge.lastRow = static_cast<int32_t>(lastRow);
            edge.x0 = interpolate(double(firstRow), ua, xa, ub, xb);
            edge.slope = (xb - xa) / (ub - ua);
            edges.push_back(edge);
        }
    }
    if (edges.empty())
        return;
    std::sort(edges.begin(), edges.end(),
              [](const FillEdge& a, const FillEdge& b) { return a.firstRow < b.firstRow; });

    // An active-edge sweep over the rows keeps the memory to the edges themselves rather than
    // a list of crossings for every row.
    std::vector<FillEdge> active;
    std::vector<double> crossings;
    std::size_t next = 0;
    int64_t row = edges.front().firstRow;
    while (row < rows && (next < edges.size() || !active.empty())) {
        if (active.empty() && next < edges.size() && edges[next].firstRow > row)
            row = edges[next].firstRow;
        while (next < edges.size() && edges[next].firstRow == row)
            active.push_back(edges[next++]);

        crossings.clear();
        for (const FillEdge& edge : active)
            crossings.push_back(edge.x0 + double(row - edge.firstRow) * edge.slope);
        std::sort(crossings.begin(), crossings.end());
        uint8_t* line = pixels.data() + row * rowLength;
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            const int64_t from = std::max<int64_t>(nearestColumn(crossings[i], raster.width), 0);
            const int64_t to =
                std::min<int64_t>(nearestColumn(crossings[i + 1], raster.width), raster.width - 1);
            if (from <= to)
                clearBits(line, from * raster.bitsPerPixel, (to + 1) * raster.bitsPerPixel);
        }

        std::erase_if(active, [row](const FillEdge& edge) { return edge.lastRow <= row; });
        ++row;
    }
}

void markEqualPixels(const RasterFormat& large, std::span<uint8_t> largePixels,
                     const RasterFormat& small, std::span<const uint8_t> smallPixels,
                     IntPoint position) {
    if (large.bitsPerPixel != small.bitsPerPixel || large.bitsPerPixel % 8 != 0)
        return;
    const int64_t largeRowLength = large.rowLength();
    const int64_t smallRowLength = small.rowLength();
    if (largeRowLength == 0 || smallRowLength == 0)
        return;
    const int64_t bytesPerPixel = large.bitsPerPixel / 8;
    const int64_t largeRows =
        std::min<int64_t>(large.height, int64_t(largePixels.size()) / largeRowLength);
    const int64_t smallRows =
        std::min<int64_t>(small.height, int64_t(smallPixels.size()) / smallRowLength);
    const int64_t firstColumn = std::max<int64_t>(0, -int64_t(position.x));
    const int64_t endColumn = std::min<int64_t>(small.width, int64_t(large.width) - position.x);
    if (firstColumn >= endColumn)
        return;
    for (int64_t smallRow = 0; smallRow < smallRows; ++smallRow) {
        // Top-down row y of the small raster is its stored row height - 1 - y, and likewise in
        // the large raster after the shift by the position.
        const int64_t largeRow = int64_t(large.height) - position.y - small.height + smallRow;
        if (largeRow < 0 || largeRow >= largeRows)
            continue;
        const uint8_t* from = smallPixels.data() + smallRow * smallRowLength;
        uint8_t* to = largePixels.data() + largeRow * largeRowLength;
        for (int64_t byte = firstColumn * bytesPerPixel; byte < endColumn * bytesPerPixel; ++byte) {
            uint8_t& target = to[(position.x * bytesPerPixel) + byte];
            target = target == from[byte] ? 255 : 0;
        }
    }
}

} // namespace brenvox
