// The time estimate of a job.
#include "JobTimeEstimate.h"

#include "model/Ring.h"
#include "texts/ProgramTexts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>

namespace brenvox {

namespace {

constexpr int axes = 3;
constexpr double unlimited = std::numeric_limits<double>::infinity();
// The slowest feed a controller runs (1 mm/min).
constexpr double slowestMmPerS = 1.0 / 60.0;
// Steps planned one by one before the rest of a job that does not repeat is extrapolated from
// them, so that the estimate of an enormous job stays quick.
constexpr int64_t plannedStepBudget = 20'000'000;
// Samples of the progress profile within the first copy.
constexpr int64_t samplesPerCopy = 64;

struct Point {
    double x = 0.0;
    double y = 0.0;
    bool operator==(const Point&) const = default;
};

double distance(Point a, Point b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

bool finite(const PointRecord& point) {
    return std::isfinite(point.x) && std::isfinite(point.y);
}

double positiveOr(double value, double fallback) {
    return std::isfinite(value) && value > 0.0 ? value : fallback;
}

// One step of a copy as the driver library plans it, in the job's millimetres.
struct Step {
    enum class Kind : uint8_t { Travel, Cut, Dot };
    Kind kind = Kind::Travel;
    Point at;
    double speedMmPerS = 0.0; // cuts
    double dotSeconds = 0.0;  // dots
};

// The steps of one copy: the layers' paths as the library takes them.
class StepBuilder {
public:
    StepBuilder(const MachineMotion& motion, double closureMm, bool shortestPath)
        : m_motion(motion)
        , m_closureMm(closureMm)
        , m_shortestPath(shortestPath) {}

    std::vector<Step> steps;

    void layer(const PenLayer& layer) {
        if (layer.outputKind != 1 && layer.outputKind != 2)
            return;
        const double speed = positiveOr(layer.speed[0], m_motion.defaultSpeedMmPerS);
        float dotTime = 0.0f;
        static_assert(sizeof dotTime == sizeof layer.dotTime);
        std::memcpy(&dotTime, &layer.dotTime, sizeof dotTime);
        const double dotSeconds = positiveOr(dotTime, m_motion.defaultDotTimeMs) / 1000.0;
        std::vector<const Path*> paths;
        for (const Path& path : ringOf(layer.paths))
            paths.push_back(&path);
        if (m_shortestPath)
            paths = nearestFirst(paths);
        for (const Path* path : paths) {
            if (path->dot == 1)
                dot(*path, dotSeconds);
            else if (layer.outputKind == 1)
                outline(*path, speed);
            else
                sweep(*path, speed, dotSeconds);
        }
    }

private:
    void add(Step::Kind kind, Point at, double speed = 0.0, double dotSeconds = 0.0) {
        // A travel to where the machine already is is no step.
        if (kind == Step::Kind::Travel && m_hasPosition && at == m_position)
            return;
        steps.push_back({kind, at, speed, dotSeconds});
        m_position = at;
        m_hasPosition = true;
    }

    static std::optional<Point> firstPoint(const Path& path) {
        for (const PathPoint& stretch : ringOf(path.points)) {
            if (finite(stretch.start))
                return Point{stretch.start.x, stretch.start.y};
            if (finite(stretch.end))
                return Point{stretch.end.x, stretch.end.y};
        }
        return std::nullopt;
    }

    static Point lastPointOr(const Path& path, Point start) {
        Point last = start;
        for (const PathPoint& stretch : ringOf(path.points))
            if (finite(stretch.end))
                last = {stretch.end.x, stretch.end.y};
        return last;
    }

    // "最短路径": from where the machine is, always the path whose first point is nearest next
    // (ties to the earlier path), paths without a finite point last. The first points are
    // bucketed in a grid of about one per cell; a search widens ring by ring around the cell of
    // the current point and ends once no unvisited cell can hold a nearer point.
    std::vector<const Path*> nearestFirst(const std::vector<const Path*>& paths) const {
        std::vector<const Path*> ordered;
        std::vector<std::size_t> located;
        std::vector<Point> starts(paths.size());
        std::vector<const Path*> unlocated;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            if (const auto start = firstPoint(*paths[i])) {
                starts[i] = *start;
                located.push_back(i);
            } else {
                unlocated.push_back(paths[i]);
            }
        }
        if (!located.empty()) {
            Point low = starts[located.front()], high = low;
            for (const std::size_t i : located) {
                low = {std::min(low.x, starts[i].x), std::min(low.y, starts[i].y)};
                high = {std::max(high.x, starts[i].x), std::max(high.y, starts[i].y)};
            }
            const int side = std::max(1, static_cast<int>(std::sqrt(double(located.size()))));
            const double cell = std::max({high.x - low.x, high.y - low.y, 1e-9}) / side;
            auto column = [&](double value, double origin) {
                if (!(value > origin))
                    return 0;
                return static_cast<int>(std::min<double>((value - origin) / cell, side - 1));
            };
            std::vector<std::vector<std::size_t>> grid(std::size_t(side) * side);
            for (const std::size_t i : located)
                grid[std::size_t(column(starts[i].y, low.y)) * side + column(starts[i].x, low.x)]
                    .push_back(i);
            Point at = m_position;
            for (std::size_t taken = 0; taken < located.size(); ++taken) {
                const int cx = column(at.x, low.x), cy = column(at.y, low.y);
                std::vector<std::size_t>* bestCell = nullptr;
                std::size_t bestSlot = 0, best = paths.size();
                double bestDistance = unlimited;
                auto search = [&](int x, int y) {
                    if (x < 0 || y < 0 || x >= side || y >= side)
                        return;
                    auto& bucket = grid[std::size_t(y) * side + x];
                    for (std::size_t slot = 0; slot < bucket.size(); ++slot) {
                        const std::size_t i = bucket[slot];
                        const double d = distance(at, starts[i]);
                        if (d < bestDistance || (d == bestDistance && i < best)) {
                            bestDistance = d;
                            best = i;
                            bestCell = &bucket;
                            bestSlot = slot;
                        }
                    }
                };
                for (int ring = 0; ring < side; ++ring) {
                    // The cells on the square `ring` cells around the current one.
                    for (int x = cx - ring; x <= cx + ring; ++x) {
                        search(x, cy - ring);
                        if (ring > 0)
                            search(x, cy + ring);
                    }
                    for (int y = cy - ring + 1; y <= cy + ring - 1; ++y) {
                        search(cx - ring, y);
                        search(cx + ring, y);
                    }
                    // Every cell beyond this ring lies at least `ring` cells away.
                    if (bestCell && bestDistance < ring * cell)
                        break;
                }
                (*bestCell)[bestSlot] = bestCell->back();
                bestCell->pop_back();
                ordered.push_back(paths[best]);
                at = lastPointOr(*paths[best], starts[best]);
            }
        }
        ordered.insert(ordered.end(), unlocated.begin(), unlocated.end());
        return ordered;
    }

    void dot(const Path& path, double dotSeconds) {
        if (const auto at = firstPoint(path)) {
            add(Step::Kind::Travel, *at);
            add(Step::Kind::Dot, *at, 0.0, dotSeconds);
        }
    }

    // The corners of an outline as pieces of connected polyline: a stretch that does not start
    // where the last one ended, or has a corner that is not finite, starts a new piece.
    static std::vector<std::vector<Point>> pieces(const Path& path) {
        std::vector<std::vector<Point>> result;
        bool connected = false;
        Point previous;
        for (const PathPoint& stretch : ringOf(path.points)) {
            if (!finite(stretch.start) || !finite(stretch.end)) {
                connected = false;
                continue;
            }
            const Point start{stretch.start.x, stretch.start.y};
            const Point end{stretch.end.x, stretch.end.y};
            if (!connected || !(start == previous))
                result.push_back({start});
            result.back().push_back(end);
            previous = end;
            connected = true;
        }
        return result;
    }

    void outline(const Path& path, double speed) {
        auto polylines = pieces(path);
        if (polylines.size() == 1 && m_closureMm != 0.0) {
            std::vector<Point>& corners = polylines.front();
            if (corners.size() > 2 && corners.front() == corners.back())
                closeOver(corners);
        }
        for (const auto& corners : polylines) {
            add(Step::Kind::Travel, corners.front());
            for (std::size_t i = 1; i < corners.size(); ++i)
                add(Step::Kind::Cut, corners[i], speed);
        }
    }

    // Closure compensation of a closed polyline: on past its start along its first stretches,
    // or short of its end, by at most its whole length.
    void closeOver(std::vector<Point>& corners) const {
        double length = 0.0;
        for (std::size_t i = 1; i < corners.size(); ++i)
            length += distance(corners[i - 1], corners[i]);
        if (!(length > 0.0))
            return;
        double remaining = std::min(std::abs(m_closureMm), length);
        if (m_closureMm > 0.0) {
            const std::vector<Point> loop = corners;
            for (std::size_t i = 1; i < loop.size() && remaining > 0.0; ++i) {
                const double d = distance(loop[i - 1], loop[i]);
                if (d >= remaining) {
                    const double t = remaining / d;
                    corners.push_back({loop[i - 1].x + (loop[i].x - loop[i - 1].x) * t,
                                       loop[i - 1].y + (loop[i].y - loop[i - 1].y) * t});
                    remaining = 0.0;
                } else {
                    corners.push_back(loop[i]);
                    remaining -= d;
                }
            }
            return;
        }
        while (corners.size() > 1 && remaining > 0.0) {
            const Point last = corners.back();
            const Point before = corners[corners.size() - 2];
            const double d = distance(before, last);
            if (d > remaining) {
                const double t = remaining / d;
                corners.back() = {last.x + (before.x - last.x) * t,
                                  last.y + (before.y - last.y) * t};
                remaining = 0.0;
            } else {
                corners.pop_back();
                remaining -= d;
            }
        }
    }

    // Every stretch a scan segment: a travel to its start and its power ramp in pieces of at
    // least 0.1 mm, at most one per grey level and at most 32; one of no length is a dot.
    void sweep(const Path& path, double speed, double dotSeconds) {
        for (const PathPoint& stretch : ringOf(path.points)) {
            if (!finite(stretch.start) || !finite(stretch.end))
                continue;
            const Point start{stretch.start.x, stretch.start.y};
            const Point end{stretch.end.x, stretch.end.y};
            add(Step::Kind::Travel, start);
            const double length = distance(start, end);
            if (length == 0.0) {
                add(Step::Kind::Dot, start, 0.0, dotSeconds);
                continue;
            }
            const int levels = std::abs(std::min<int>(stretch.endAttribute, 255) -
                                        std::min<int>(stretch.startAttribute, 255));
            const int count =
                std::clamp(std::min(levels, static_cast<int>(std::min(length / 0.1, 32.0))), 1, 32);
            for (int i = 1; i <= count; ++i) {
                const double t = static_cast<double>(i) / count;
                add(Step::Kind::Cut,
                    {start.x + (end.x - start.x) * t, start.y + (end.y - start.y) * t}, speed);
            }
        }
    }

    const MachineMotion& m_motion;
    double m_closureMm;
    bool m_shortestPath;
    Point m_position;
    bool m_hasPosition = false;
};

// The controller's planner as far as time goes: every move a block with a trapezoidal speed
// profile; a block's entry speed is limited by its corner (junction deviation), the nominal
// speeds on both sides and what can still be reached or stopped from within the blocks the
// planner holds; the oldest block runs once the buffer is full. Its state (the blocks held, the
// speed into the oldest, the last direction) is a value that can be compared, so that a copy
// repeating from the same state is known to take the same time again.
class Planner {
public:
    explicit Planner(const MachineMotion& motion)
        : m_blocks(std::clamp(motion.plannerBlocks, 1, 1024))
        , m_deviation(std::isfinite(motion.junctionDeviationMm) && motion.junctionDeviationMm >= 0
                          ? motion.junctionDeviationMm
                          : 0.01) {
        for (int i = 0; i < axes; ++i) {
            m_rate[i] = positiveOr(motion.travelSpeedMmPerS, 100.0);
            m_acceleration[i] = positiveOr(motion.accelerationMmPerS2[i], 1000.0);
        }
    }

    struct Block {
        double length = 0.0;
        double acceleration = 0.0;
        double nominalSq = 0.0;
        double maxEntrySq = 0.0;
        bool operator==(const Block&) const = default;
    };
    struct State {
        std::deque<Block> pending;
        double entrySq = 0.0;
        bool standing = true;
        double direction[axes] = {};
        double nominal = 0.0;
        bool operator==(const State&) const = default;
    };

    const State& state() const { return m_state; }
    double seconds() const { return m_seconds; }
    // Time of copies known to repeat, added without planning them.
    void addSeconds(double seconds) { m_seconds += seconds; }

    // speed 0: a travel at the axes' rates.
    void move(double dx, double dy, double dFeed, double speed) {
        const double length = std::sqrt(dx * dx + dy * dy + dFeed * dFeed);
        if (!(length > 0.0) || !std::isfinite(length))
            return;
        const double unit[axes] = {dx / length, dy / length, dFeed / length};
        Block block;
        block.length = length;
        block.acceleration = along(m_acceleration, unit);
        const double rapid = along(m_rate, unit);
        const double nominal =
            speed > 0.0 ? std::max(std::min(speed, rapid), slowestMmPerS) : rapid;
        block.nominalSq = nominal * nominal;
        State& s = m_state;
        if (!s.standing) {
            // cos of the corner's angle as the planner counts it: -1 straight on, 1 back.
            double cosine = 0.0;
            double change[axes];
            for (int i = 0; i < axes; ++i) {
                cosine -= s.direction[i] * unit[i];
                change[i] = unit[i] - s.direction[i];
            }
            double cornerSq = 0.0;
            if (cosine < -0.999999) {
                cornerSq = unlimited;
            } else if (cosine <= 0.999999) {
                const double norm = std::sqrt(change[0] * change[0] + change[1] * change[1] +
                                              change[2] * change[2]);
                for (double& c : change)
                    c /= norm;
                const double sinHalf = std::sqrt(0.5 * (1.0 - cosine));
                cornerSq = along(m_acceleration, change) * m_deviation * sinHalf / (1.0 - sinHalf);
            }
            const double slower = std::min(nominal, s.nominal);
            block.maxEntrySq = std::min(cornerSq, slower * slower);
        }
        std::copy(unit, unit + axes, s.direction);
        s.nominal = nominal;
        s.standing = false;
        s.pending.push_back(block);
        while (s.pending.size() >= static_cast<std::size_t>(m_blocks))
            runOldest();
    }

    // A dot: the planner empties, the machine stands for the dot time.
    void dwell(double seconds) {
        stop();
        m_seconds += seconds;
    }

    double finish() {
        stop();
        return m_seconds;
    }

private:
    static double along(const double (&limits)[axes], const double (&unit)[axes]) {
        double limit = unlimited;
        for (int i = 0; i < axes; ++i)
            if (unit[i] != 0.0)
                limit = std::min(limit, std::abs(limits[i] / unit[i]));
        return limit;
    }

    void stop() {
        while (!m_state.pending.empty())
            runOldest();
        m_state.entrySq = 0.0;
        m_state.standing = true;
    }

    void runOldest() {
        State& s = m_state;
        // Backwards from a stop at the end of the newest block to the entry of the second.
        double nextEntrySq = 0.0;
        for (std::size_t k = s.pending.size(); k-- > 1;)
            nextEntrySq =
                std::min(s.pending[k].maxEntrySq,
                         nextEntrySq + 2.0 * s.pending[k].acceleration * s.pending[k].length);
        const Block& b = s.pending.front();
        const double exitSq = std::min(nextEntrySq, s.entrySq + 2.0 * b.acceleration * b.length);
        m_seconds += profileSeconds(b, s.entrySq, exitSq);
        s.entrySq = exitSq;
        s.pending.pop_front();
    }

    static double profileSeconds(const Block& b, double entrySq, double exitSq) {
        const double a = b.acceleration;
        const double v0 = std::sqrt(std::min(entrySq, b.nominalSq));
        const double v1 = std::sqrt(std::min(exitSq, b.nominalSq));
        const double cruise = std::sqrt(b.nominalSq);
        const double up = (b.nominalSq - v0 * v0) / (2.0 * a);
        const double down = (b.nominalSq - v1 * v1) / (2.0 * a);
        if (up + down <= b.length)
            return (cruise - v0) / a + (cruise - v1) / a + (b.length - up - down) / cruise;
        const double peak =
            std::sqrt(std::max({(2.0 * a * b.length + v0 * v0 + v1 * v1) / 2.0, v0 * v0, v1 * v1}));
        return (peak - v0) / a + (peak - v1) / a;
    }

    int m_blocks;
    double m_deviation;
    double m_rate[axes];
    double m_acceleration[axes];
    State m_state;
    double m_seconds = 0.0;
};

// Runs the copies and passes of the job through the planner, in the library's order: passes,
// rows, columns; every copy the steps shifted by its place in the array; a feed after each
// pass. At each level (column, row, pass) a unit that starts from the planner state its
// predecessor started from takes the same time as it did, and so do all the units after it:
// they have the same moves (a copy is reached from the copy before it by the same travel).
class JobRun {
public:
    JobRun(const std::vector<Step>& steps, const MachineJob& job, const MachineMotion& motion)
        : m_steps(steps)
        , m_planner(motion) {
        const OutputJob& record = job.record;
        if (record.arrayFlag != 0) {
            m_rows = std::max(record.rows, 1);
            m_columns = std::max(record.columns, 1);
        }
        m_columnStep = atLeastZero(record.columnSpacingMm);
        m_rowStep = atLeastZero(record.rowSpacingMm);
        if (record.feedCount > 0) {
            m_passes = record.feedCount;
            m_feed = true;
            m_feedLength = std::min(atLeastZero(record.feedLengthMm), 50'000'000.0);
        }
        m_stride = std::max<int64_t>(1, static_cast<int64_t>(steps.size()) / samplesPerCopy);
    }

    int64_t totalUnits() const {
        const double units =
            (static_cast<double>(m_steps.size()) * m_rows * m_columns + (m_feed ? 1.0 : 0.0)) *
            m_passes;
        return units >= 9e18 ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(units);
    }

    void run(std::vector<std::pair<int64_t, double>>& profile, double& seconds) {
        m_profile = &profile;
        sample();
        repeat(m_passes, [&](int32_t) {
            repeat(m_rows, [&](int32_t row) {
                repeat(m_columns, [&](int32_t column) { copy(row, column); });
            });
            if (m_feed) {
                m_planner.move(0.0, 0.0, m_feedLength, 0.0);
                ++m_units;
            }
        });
        // Back to the anchor at the end, from a stand: the laser is turned off first (M5), which
        // empties the planner.
        m_planner.dwell(0.0);
        m_planner.move(-m_position.x, -m_position.y, 0.0, 0.0);
        if (m_extrapolated && m_units > 0) {
            // The budget ran out: the rest at the rate of what was planned.
            seconds = m_planner.finish() * static_cast<double>(totalUnits()) / m_units;
            m_units = totalUnits();
        } else {
            seconds = m_planner.finish();
        }
        sample();
    }

private:
    static double atLeastZero(double value) {
        return std::isfinite(value) && value > 0.0 ? value : 0.0;
    }

    // Runs `body` for 0 .. count - 1; from the third unit on, a unit that starts in the state
    // the previous one started in is the previous one again, and so is every unit after it.
    template <class Body>
    void repeat(int32_t count, Body body) {
        Planner::State previousState;
        double previousSeconds = 0.0;
        int64_t previousUnits = 0;
        Point previousPosition;
        for (int32_t i = 0; i < count && !m_extrapolated; ++i) {
            if (i >= 2 && m_planner.state() == previousState) {
                const int64_t left = count - i;
                const double unitSeconds = m_planner.seconds() - previousSeconds;
                const int64_t unitUnits = m_units - previousUnits;
                const Point unitShift{m_position.x - previousPosition.x,
                                      m_position.y - previousPosition.y};
                m_planner.addSeconds(static_cast<double>(left) * unitSeconds);
                m_units += left * unitUnits;
                m_position = {m_position.x + static_cast<double>(left) * unitShift.x,
                              m_position.y + static_cast<double>(left) * unitShift.y};
                sample();
                return;
            }
            previousState = m_planner.state();
            previousSeconds = m_planner.seconds();
            previousUnits = m_units;
            previousPosition = m_position;
            body(i);
        }
    }

    void copy(int32_t row, int32_t column) {
        const Point offset{column * m_columnStep, row * m_rowStep};
        const bool sampling = m_copies++ == 0;
        int64_t index = 0;
        for (const Step& step : m_steps) {
            const Point at{step.at.x + offset.x, step.at.y + offset.y};
            const double dx = at.x - m_position.x, dy = at.y - m_position.y;
            switch (step.kind) {
            case Step::Kind::Travel:
                m_planner.move(dx, dy, 0.0, 0.0);
                break;
            case Step::Kind::Cut:
                m_planner.move(dx, dy, 0.0, step.speedMmPerS);
                break;
            case Step::Kind::Dot:
                m_planner.move(dx, dy, 0.0, 0.0);
                m_planner.dwell(step.dotSeconds);
                break;
            }
            m_position = at;
            ++m_units;
            if (sampling && ++index % m_stride == 0)
                sample();
        }
        m_planned += static_cast<int64_t>(m_steps.size());
        if (m_planned > plannedStepBudget)
            m_extrapolated = true;
        sample();
    }

    void sample() {
        auto& profile = *m_profile;
        const double seconds = m_planner.seconds();
        if (!profile.empty() && profile.back().first == m_units) {
            profile.back().second = std::max(profile.back().second, seconds);
            return;
        }
        profile.emplace_back(m_units,
                             std::max(seconds, profile.empty() ? 0.0 : profile.back().second));
    }

    const std::vector<Step>& m_steps;
    Planner m_planner;
    int32_t m_rows = 1, m_columns = 1, m_passes = 1;
    double m_columnStep = 0.0, m_rowStep = 0.0;
    bool m_feed = false;
    double m_feedLength = 0.0;
    Point m_position; // where the machine is: the anchor first
    int64_t m_units = 0;
    int64_t m_copies = 0;
    int64_t m_planned = 0;
    int64_t m_stride = 1;
    bool m_extrapolated = false;
    std::vector<std::pair<int64_t, double>>* m_profile = nullptr;
};

} // namespace

MachineMotion machineMotionOf(const MotraskMotion& motion) {
    MachineMotion result;
    result.travelSpeedMmPerS = positiveOr(motion.travelSpeed, result.travelSpeedMmPerS);
    result.defaultSpeedMmPerS = positiveOr(motion.defaultSpeed, result.defaultSpeedMmPerS);
    result.defaultDotTimeMs = positiveOr(motion.defaultDotTime, result.defaultDotTimeMs);
    for (int i = 0; i < axes; ++i)
        result.accelerationMmPerS2[i] =
            positiveOr(motion.acceleration[i], result.accelerationMmPerS2[i]);
    if (std::isfinite(motion.junctionDeviation) && motion.junctionDeviation >= 0.0)
        result.junctionDeviationMm = motion.junctionDeviation;
    if (motion.plannerBlocks >= 1)
        result.plannerBlocks = std::min(motion.plannerBlocks, 1024);
    return result;
}

JobTimeEstimate estimateJobTime(const MachineJob& job, const MachineMotion& motion) {
    const double closure = std::isfinite(job.record.closureCompensationMm)
                               ? std::clamp(job.record.closureCompensationMm, -1.0, 1.0)
                               : 0.0;
    StepBuilder builder(motion, closure, job.shortestPath == 1);
    for (const PenLayer& layer : ringOf(job.layers))
        builder.layer(layer);
    JobTimeEstimate estimate;
    JobRun run(builder.steps, job, motion);
    run.run(estimate.m_profile, estimate.m_seconds);
    estimate.m_units = estimate.m_profile.empty() ? 0 : estimate.m_profile.back().first;
    return estimate;
}

double JobTimeEstimate::secondsLeft(int64_t done, int64_t total) const {
    if (m_profile.empty())
        return 0.0;
    double units = static_cast<double>(done);
    if (total > 0 && total != m_units)
        units = units / static_cast<double>(total) * static_cast<double>(m_units);
    const auto after = std::upper_bound(m_profile.begin(), m_profile.end(), units,
                                        [](double value, const std::pair<int64_t, double>& sample) {
                                            return value < sample.first;
                                        });
    double elapsed = 0.0;
    if (after == m_profile.end()) {
        elapsed = m_seconds;
    } else if (after == m_profile.begin()) {
        elapsed = 0.0;
    } else {
        const auto before = after - 1;
        const double span = static_cast<double>(after->first - before->first);
        const double t = span > 0.0 ? (units - before->first) / span : 1.0;
        elapsed = before->second + (after->second - before->second) * t;
    }
    return std::max(0.0, m_seconds - elapsed);
}

QString durationText(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.5)
        return programText(ProgramText::UnderASecond);
    const int64_t whole = std::llround(std::min(seconds, 1e9));
    if (whole < 60)
        return programText(ProgramText::Seconds).arg(whole);
    if (whole < 3600)
        return programText(ProgramText::MinutesSeconds)
            .arg(whole / 60)
            .arg(whole % 60, 2, 10, QLatin1Char('0'));
    const int64_t minutes = (whole + 30) / 60;
    return programText(ProgramText::HoursMinutes)
        .arg(minutes / 60)
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace brenvox
