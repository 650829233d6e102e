// Smoothing of runs of short, gently turning stretches into curve points.
#include "Smoothing.h"

#include "CleanUp.h"
#include "Numeric.h"
#include "Ring.h"
#include "RingOps.h"
#include "StretchTurn.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace brenvox {

namespace {

// Curve points inserted for one corner triple at most. Only a minimum length far below one unit
// comes near it; it keeps such a call from exhausting memory.
constexpr int maxCurvePointsPerCorner = 100000;

// Squared length in square drawing units, truncated to 32 bits as the run tests compare it.
int32_t squaredLength(double dx, double dy) {
    return saturatingCast<int32_t>(dx * dx + dy * dy);
}

struct IntegerCorner {
    double x;
    double y;
};

IntegerCorner truncated(const PointRecord& point) {
    return {static_cast<double>(saturatingCast<int32_t>(point.x)),
            static_cast<double>(saturatingCast<int32_t>(point.y))};
}

double integerLength(const IntegerCorner& a, const IntegerCorner& b) {
    return std::sqrt(static_cast<double>(squaredLength(b.x - a.x, b.y - a.y)));
}

// Appends to `out` the points of the quadratic curves through the corners of a run: for each
// three consecutive corners, from the middle of the first side to the middle of the second with
// the shared corner as control point, at steps of t = minimum length squared over the two sides.
void appendCurvePoints(const std::vector<IntegerCorner>& corners, double minSquared,
                       std::vector<PathPoint*>& out,
                       std::vector<std::unique_ptr<PathPoint>>& created) {
    for (std::size_t i = 0; i + 2 < corners.size(); ++i) {
        const IntegerCorner& p0 = corners[i];
        const IntegerCorner& p1 = corners[i + 1];
        const IntegerCorner& p2 = corners[i + 2];
        double step = minSquared / (integerLength(p0, p1) + integerLength(p1, p2));
        // Three equal corners (or a zero minimum length) give no usable step: the curve is the
        // point at t = 0 alone.
        if (!(step > 0.0))
            step = 2.0;
        for (int k = 0; k < maxCurvePointsPerCorner; ++k) {
            const double t = k * step;
            if (!(t <= 1.0))
                break;
            created.push_back(std::make_unique<PathPoint>());
            PathPoint* point = created.back().get();
            point->start.x = saturatingRound<int32_t>((p0.x + p1.x) / 2 + t * (p1.x - p0.x) +
                                                      t * t * (p0.x / 2 - p1.x + p2.x / 2));
            point->start.y = saturatingRound<int32_t>((p0.y + p1.y) / 2 + t * (p1.y - p0.y) +
                                                      t * t * (p0.y / 2 - p1.y + p2.y / 2));
            out.push_back(point);
        }
    }
}

void relink(Path& path, const std::vector<PathPoint*>& stretches) {
    PathPoint* head = nullptr;
    for (PathPoint* stretch : stretches) {
        stretch->prev = stretch->next = stretch;
        ringAppend(head, stretch);
    }
    path.points = head;
}

// The working lists of one smoothing, kept from path to path so that smoothing a drawing of many
// small paths does not allocate them for each one.
struct Scratch {
    std::vector<PathPoint*> in;      // the stretches, first to last
    std::vector<uint8_t> belongs;    // whether each stretch can be part of a run
    std::vector<PathPoint*> out;     // what the path will hold
    std::vector<PathPoint*> removed; // what goes, freed once everything new exists
    std::vector<IntegerCorner> corners;
    std::vector<std::unique_ptr<PathPoint>> created; // new points until the path owns them
};

Scratch& scratch() {
    thread_local Scratch lists;
    return lists;
}

// Smooths the path whose stretches `lists.in` holds in order (see smoothPath).
bool smoothCollected(Path& path, Scratch& lists, double maxLength, double minLength,
                     const TurnLimit& maxAngle, const TurnLimit& threshold) {
    const std::vector<PathPoint*>& in = lists.in;
    const std::size_t count = in.size();
    if (count < 3)
        return false;

    // Whether a stretch belongs to a run depends only on it and its successor, which stay as
    // they are until the runs are collected, so it is decided once for each. A stretch no
    // longer than the minimum never belongs, whatever its turn; the turn is asked only when it
    // decides.
    const double maxSquared = maxLength * maxLength;
    const double minSquared = minLength * minLength;
    std::vector<uint8_t>& belongs = lists.belongs;
    belongs.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double squared =
            squaredLength(in[i]->end.x - in[i]->start.x, in[i]->end.y - in[i]->start.y);
        bool member = false;
        if (squared > minSquared) {
            if (i + 1 == count)
                member = squared < maxSquared;
            else
                member = threshold.admits(*in[i], *in[i + 1]) ||
                         (squared < maxSquared && maxAngle.admits(*in[i], *in[i + 1]));
        }
        belongs[i] = member;
    }

    // Nothing is changed and nothing freed until every new point exists, so that running out of
    // memory leaves the path as it was: `created` owns the new points until then (and frees
    // them when an allocation fails), and the stretches that go are only collected in `removed`.
    std::vector<PathPoint*>& out = lists.out;
    std::vector<PathPoint*>& removed = lists.removed;
    std::vector<std::unique_ptr<PathPoint>>& created = lists.created;
    out.clear();
    removed.clear();
    struct ClearCreated {
        std::vector<std::unique_ptr<PathPoint>>& created;
        ~ClearCreated() { created.clear(); }
    } clearCreated{created};
    bool replaced = false;
    bool reachedEnd = false;
    std::size_t start = 0;
    while (start < count) {
        std::size_t run = 0;
        while (start + run < count && belongs[start + run])
            ++run;
        if (run < 2) {
            out.push_back(in[start]);
            ++start;
            continue;
        }
        const std::size_t last = start + run - 1;
        std::vector<IntegerCorner>& corners = lists.corners;
        corners.clear();
        for (std::size_t i = start; i <= last; ++i)
            corners.push_back(truncated(in[i]->start));
        corners.push_back(truncated(in[last]->end));

        out.push_back(in[start]);
        appendCurvePoints(corners, minSquared, out, created);
        for (std::size_t i = start + 1; i < last; ++i)
            removed.push_back(in[i]);
        replaced = true;
        if (last + 1 == count) {
            // The path's last stretch stays for now: it carries the path's end point to the
            // final linking below.
            out.push_back(in[last]);
            reachedEnd = true;
            break;
        }
        removed.push_back(in[last]);
        start = last + 1;
    }

    for (std::unique_ptr<PathPoint>& point : created)
        static_cast<void>(point.release()); // the path owns them from here on
    // Every stretch ends where the next one starts; the path's last end is untouched.
    for (std::size_t i = 0; i + 1 < out.size(); ++i)
        out[i]->end = out[i + 1]->start;
    if (reachedEnd) {
        PathPoint* final = out.back();
        out.pop_back();
        out.back()->end = final->end;
        removed.push_back(final);
    }
    relink(path, out);
    for (PathPoint* stretch : removed)
        delete stretch;
    return replaced;
}

void collectStretches(const Path& path, std::vector<PathPoint*>& in) {
    in.clear();
    for (PathPoint& stretch : ringOf(path.points))
        in.push_back(&stretch);
}

// The maximum length of smoothingMaxLength for a path of `count` stretches.
int maxLengthFor(std::size_t count, const Path& path) {
    double length = count < 12 ? 80 : count < 28 ? 160 : count < 65 ? 270 : 350;
    // The sign is dropped before truncating, which is the same and keeps the magnitude in range.
    const int64_t area = saturatingCast<int64_t>(
        std::fabs((path.boxMax.x - path.boxMin.x) * (path.boxMax.y - path.boxMin.y)));
    if (area < 40000)
        length *= 0.3;
    else if (area < 332000)
        length *= 0.6;
    else if (area < 4320000)
        length *= 0.8;
    return saturatingCast<int>(length);
}

} // namespace

bool smoothPath(Path& path, double maxLength, double minLength, double maxAngleDegrees,
                double thresholdDegrees) {
    Scratch& lists = scratch();
    collectStretches(path, lists.in);
    return smoothCollected(path, lists, maxLength, minLength, TurnLimit(maxAngleDegrees),
                           TurnLimit(thresholdDegrees));
}

int smoothingMaxLength(const Path& path) {
    return maxLengthFor(ringSize(path.points), path);
}

Bounds smoothDrawing(PenLayer* head) {
    Scratch& lists = scratch();
    const TurnLimit maxAngle(41.0);
    const TurnLimit threshold(15.0);
    ExtentGatherer extent;
    for (PenLayer& layer : ringOf(head)) {
        for (Path& path : ringOf(layer.paths)) {
            // One walk gives both the stretch count for the maximum length and the stretches.
            collectStretches(path, lists.in);
            smoothCollected(path, lists, maxLengthFor(lists.in.size(), path), 20.0, maxAngle,
                            threshold);
            fitPathBounds(path);
            extent.add(path);
        }
    }
    assertRingsSound(head, "smoothDrawing");
    return extent.bounds();
}

} // namespace brenvox
