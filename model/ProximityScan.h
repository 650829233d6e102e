// The end-to-end distance the proximity ordering measures, and its plain quadratic scan.
#pragma once

#include "PenLayer.h"
#include "Ring.h"

#include <cmath>
#include <limits>

namespace brenvox::proximity {

// Squared distance between two end points, in square drawing units.
//
// Every ordering of paths must evaluate exactly this expression, so that distances that are equal
// for one are equal for the other. Baseline x86-64 has no fused multiply-add, so no compiler can
// contract it differently at different call sites; a build for a target with FMA must compile
// with -ffp-contract=off. A NaN result, from
// a NaN coordinate or from infinity minus infinity, counts as +infinity: such an end is never
// nearer than any other, and the order stays total. Overflow of finite coordinates gives +infinity
// too, which is then a tie like any other.
inline double squaredDistance(double ax, double ay, double bx, double by) {
    const double dx = ax - bx;
    const double dy = ay - by;
    const double distance = dx * dx + dy * dy;
    return std::isnan(distance) ? std::numeric_limits<double>::infinity() : distance;
}

inline double squaredDistance(const PointRecord& a, const PointRecord& b) {
    return squaredDistance(a.x, a.y, b.x, b.y);
}

// The start of a path's first stretch and the end of its last. A path without stretches (only
// while one is being built) has NaN ends, which are infinitely far from everything.
struct PathEnds {
    PointRecord first;
    PointRecord last;
};

inline PathEnds endsOf(const Path& path) {
    if (!path.points) {
        constexpr double nan = std::numeric_limits<double>::quiet_NaN();
        return {{nan, nan, {0, 0}}, {nan, nan, {0, 0}}};
    }
    return {path.points->start, path.points->prev->end};
}

// The smallest of the four squared distances between the ends of a candidate and of the path
// chosen last.
inline double endDistance(const PathEnds& candidate, const PathEnds& chosen) {
    double best = squaredDistance(candidate.first, chosen.first);
    const double others[3] = {squaredDistance(candidate.first, chosen.last),
                              squaredDistance(candidate.last, chosen.first),
                              squaredDistance(candidate.last, chosen.last)};
    for (double distance : others) {
        if (distance < best)
            best = distance;
    }
    return best;
}

// The ordering of one layer as a plain scan, quadratic in the number of paths: from the path
// chosen last, scan the remaining paths in ring order and keep the first of the nearest (a later
// candidate replaces the kept one only when strictly nearer; an exact 0 stops the scan). The kept
// path moves to the end of the result. The result is thus the order of least (distance, position
// in the original ring) at every step, which the indexed ordering reproduces; this scan is its
// reference in tests and benchmarks.
inline void orderLayerByScan(PenLayer& layer) {
    if (!layer.paths || layer.paths->next == layer.paths)
        return;
    Path* remaining = layer.paths;
    Path* result = nullptr;
    Path* chosen = remaining;
    ringUnlink(remaining, chosen);
    ringAppend(result, chosen);
    while (remaining) {
        const PathEnds chosenEnds = endsOf(*chosen);
        Path* kept = nullptr;
        double keptDistance = std::numeric_limits<double>::infinity();
        for (Path& candidate : ringOf(remaining)) {
            const double distance = endDistance(endsOf(candidate), chosenEnds);
            if (!kept || distance < keptDistance) {
                kept = &candidate;
                keptDistance = distance;
                if (distance == 0.0)
                    break;
            }
        }
        ringUnlink(remaining, kept);
        ringAppend(result, kept);
        chosen = kept;
    }
    layer.paths = result;
}

inline void orderPathsByScan(PenLayer* head) {
    for (PenLayer& layer : ringOf(head))
        orderLayerByScan(layer);
}

} // namespace brenvox::proximity
