// Offsetting a closed polygon by a distance with Clipper, on integer coordinates.
#include "Plodrex.h"

#include "Saturate.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Clipper works on integers: coordinates are multiplied by a power of two that keeps them
// within 2^50, and by no more than 2^20, which resolves a millionth of a unit.
double integerScale(double largest) {
    double scale = std::ldexp(1.0, 20);
    while (scale > 1.0 && largest * scale > std::ldexp(1.0, 50))
        scale *= 0.5;
    while (largest * scale > std::ldexp(1.0, 50))
        scale *= 0.5;
    return scale;
}

ClipperLib::cInt toInteger(double value, double scale) {
    return plodrex::saturate<ClipperLib::cInt>(std::round(value * scale));
}

} // namespace

extern "C" int32_t plodrexOffsetPolygon(int32_t* count, PlodrexPolygonPoint** points,
                                        double distance) {
    if (!count || !points || !*points || *count < 3 || !std::isfinite(distance))
        return 0;
    const PlodrexPolygonPoint* input = *points;
    std::vector<PlodrexPolygonPoint> corners;
    corners.reserve(static_cast<std::size_t>(*count));
    double largest = std::fabs(distance);
    for (int32_t i = 0; i < *count; ++i) {
        const double x = input[i].x, y = input[i].y;
        if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e15 || std::fabs(y) > 1e15)
            return 0;
        largest = std::max({largest, std::fabs(x), std::fabs(y)});
        corners.push_back(input[i]);
    }
    if (largest > 1e15)
        return 0;
    const double scale = integerScale(largest + std::fabs(distance));

    ClipperLib::Path path;
    for (const PlodrexPolygonPoint& corner : corners) {
        const ClipperLib::IntPoint p(toInteger(corner.x, scale), toInteger(corner.y, scale));
        if (path.empty() || !(path.back() == p))
            path.push_back(p);
    }
    while (path.size() > 1 && path.front() == path.back())
        path.pop_back();
    if (path.size() < 3)
        return 0;
    const bool positive = ClipperLib::Orientation(path);

    ClipperLib::Paths solution;
    try {
        // Mitred corners keep a cut part's corners sharp and a convex polygon's corner count;
        // the limit of 4 squares off spikes at corners sharper than about 29 degrees.
        ClipperLib::ClipperOffset offset(4.0);
        offset.AddPath(path, ClipperLib::jtMiter, ClipperLib::etClosedPolygon);
        offset.Execute(solution, distance * scale);
    } catch (...) {
        return 0;
    }

    const ClipperLib::Path* best = nullptr;
    double bestArea = 0.0;
    for (const ClipperLib::Path& candidate : solution) {
        const double area = std::fabs(ClipperLib::Area(candidate));
        if (candidate.size() >= 3 && area > bestArea) {
            best = &candidate;
            bestArea = area;
        }
    }
    if (!best) {
        *count = 0; // the polygon vanished
        return 1;
    }
    ClipperLib::Path result = *best;
    if (ClipperLib::Orientation(result) != positive)
        ClipperLib::ReversePath(result);
    // Start at the corner nearest the former first corner, so the path keeps its start.
    std::size_t first = 0;
    double nearest = INFINITY;
    for (std::size_t i = 0; i < result.size(); ++i) {
        const double dx = static_cast<double>(result[i].X) / scale - corners.front().x;
        const double dy = static_cast<double>(result[i].Y) / scale - corners.front().y;
        const double d = dx * dx + dy * dy;
        if (d < nearest) {
            nearest = d;
            first = i;
        }
    }
    std::rotate(result.begin(), result.begin() + static_cast<std::ptrdiff_t>(first), result.end());

    const std::size_t size = result.size();
    auto* output =
        static_cast<PlodrexPolygonPoint*>(std::calloc(size, sizeof(PlodrexPolygonPoint)));
    if (!output)
        return 0;
    for (std::size_t i = 0; i < size; ++i) {
        output[i].x = static_cast<double>(result[i].X) / scale;
        output[i].y = static_cast<double>(result[i].Y) / scale;
    }
    std::free(*points);
    *points = output;
    *count = static_cast<int32_t>(size);
    return 1;
}
