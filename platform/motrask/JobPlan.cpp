// Taking a job's data.
#include "JobPlan.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace motrask {

namespace {

// Bound of one ring walk, so that a ring that never returns to its head still ends.
constexpr std::size_t maxRingNodes = std::size_t(1) << 26;

// Visits the nodes from the head on until the visitor returns false, the chain ends in null, or it
// comes back to the head; a null head visits nothing. A node that points to itself is visited
// once, since the head test follows the step. The visitor's result means "go on", so a visitor
// that must see everything returns true.
template <class T, class Visit>
void walkRing(T* head, Visit visit) {
    T* node = head;
    for (std::size_t count = 0; node && count < maxRingNodes; ++count) {
        if (!visit(*node))
            return;
        node = node->next;
        if (node == head)
            return;
    }
}

// A point in the job's own coordinates. The axis signs are applied only when `add` stores a step,
// so geometry and comparisons before that work on unflipped values.
struct DataPoint {
    double x = 0.0;
    double y = 0.0;
};

bool finite(const MotraskPointRecord& point) {
    return std::isfinite(point.x) && std::isfinite(point.y);
}

double distance(const DataPoint& a, const DataPoint& b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

// The layer's settings with the configuration's defaults filled in.
struct LayerSettings {
    double speedMmPerS = 0.0;
    double maxPower = 0.0;
    double minPower = 0.0;
    double dotTimeMs = 0.0;
};

// Replaces each unusable value on its own, so a layer may mix its own speed with the default dot
// time. Of the speeds only the first is used; zero, negative or non-finite counts as not set.
LayerSettings settingsOf(const MotraskPenLayer& layer, const Configuration& configuration) {
    LayerSettings settings;
    const double speed = layer.speed[0];
    settings.speedMmPerS =
        std::isfinite(speed) && speed > 0.0 ? speed : configuration.defaultSpeedMmPerS;
    // Both depths at zero mean "not set". If just one is zero the layer's own pair is used, so 0
    // and 4000 give a range from 0 to 4000.
    if (layer.maxDepth == 0 && layer.minDepth == 0) {
        settings.maxPower = configuration.defaultMaxPower;
        settings.minPower = configuration.defaultMinPower;
    } else {
        settings.maxPower = std::clamp<int>(layer.maxDepth, 0, 10000);
        settings.minPower = std::clamp<int>(layer.minDepth, 0, 10000);
        // Keeps the range in order when the minimum is the larger one: a maximum of 2000 with a
        // minimum of 5000 becomes 5000 for both.
        settings.maxPower = std::max(settings.maxPower, settings.minPower);
    }
    // The field's bytes hold a float, so they are copied rather than converted; a plain assignment
    // from an integer field would turn the bit pattern into a huge number. The assertion stops the
    // build if the sizes ever differ.
    float dotTime = 0.0f;
    static_assert(sizeof dotTime == sizeof layer.dotTime);
    std::memcpy(&dotTime, &layer.dotTime, sizeof dotTime);
    settings.dotTimeMs = std::isfinite(dotTime) && dotTime > 0.0f ? static_cast<double>(dotTime)
                                                                  : configuration.defaultDotTimeMs;
    return settings;
}

// Turns layers into plan steps, one `layer` call after the other, in the order in which they are
// to run. The last position and the overflow flag carry over between calls, so a layer starts from
// where the one before it ended. Every step goes through `add`, the one place that applies the
// limit and the axis signs. It keeps references to the configuration and the plan, which must
// outlive it.
class Planner {
public:
    Planner(const DriverControl& control, const OutputJob& job, const Configuration& configuration,
            MachinePlan& plan)
        : m_configuration(configuration)
        , m_plan(plan) {
        // Positions 1 to 9 are read as a 3 by 3 grid, row by row, and anything else counts as 3.
        // Position 3 gives column 2 and row 0, so both axes are flipped; 7 gives column 0 and row
        // 2, so neither is. The middle column and row are not flipped.
        int position = control.dataCoordinatePosition;
        if (position < 1 || position > 9)
            position = 3;
        const int column = (position - 1) % 3;
        const int row = (position - 1) / 3;
        m_xSign = column == 2 ? -1.0 : 1.0;
        m_ySign = row == 0 ? -1.0 : 1.0;
        // A non-finite compensation would spoil every corner computed from it, so it counts as
        // none; otherwise it is held within 1 mm either way.
        m_closureMm = std::isfinite(job.closureCompensationMm)
                          ? std::clamp(job.closureCompensationMm, -1.0, 1.0)
                          : 0.0;
        m_shortestPath = control.shortestPath == 1;
        // At least 1, because a zero or negative maximum would turn into zero or a huge number as
        // an unsigned size.
        m_stepLimit = static_cast<std::size_t>(std::max<int64_t>(configuration.maxUnits, 1));
    }

    double xSign() const { return m_xSign; }
    double ySign() const { return m_ySign; }
    bool overflowed() const { return m_overflow; }

    // Collects the layer's paths before planning them, because reordering needs them all at hand.
    // Layers of other kinds add nothing, and a path marked as a dot is fired as one whatever the
    // layer's kind.
    void layer(const MotraskPenLayer& layer) {
        if (layer.outputKind != MOTRASK_KIND_OUTLINE && layer.outputKind != MOTRASK_KIND_SWEEP)
            return;
        const LayerSettings settings = settingsOf(layer, m_configuration);
        std::vector<const MotraskPath*> paths;
        walkRing<const MotraskPath>(layer.paths, [&](const MotraskPath& path) {
            paths.push_back(&path);
            return paths.size() < m_stepLimit;
        });
        if (m_shortestPath)
            orderNearestFirst(paths);
        for (const MotraskPath* path : paths) {
            if (m_overflow)
                return;
            if (path->dot == 1)
                dot(*path, settings);
            else if (layer.outputKind == MOTRASK_KIND_OUTLINE)
                outline(*path, settings);
            else
                sweep(*path, settings);
        }
    }

private:
    // Stores one step, or sets the overflow flag and stores nothing once the limit is reached.
    // Callers need not check after each call, since further calls have no effect then; they look
    // at the flag to stop early.
    void add(PlanStep::Kind kind, const DataPoint& at, double power = 0.0, double speed = 0.0,
             double dotTimeMs = 0.0) {
        if (m_plan.steps.size() >= m_stepLimit) {
            m_overflow = true;
            return;
        }
        PlanStep step;
        step.kind = kind;
        // The step gets the flipped coordinates, while `m_position` below keeps the unflipped ones
        // that `at` is compared with. Mixing the two would break the test for needless travels.
        step.x = m_xSign * at.x;
        step.y = m_ySign * at.y;
        step.power = power;
        step.speedMmPerS = speed;
        step.dotTimeMs = dotTimeMs;
        // A travel to the place already reached is dropped, so that adjoining stretches follow
        // each other without a stop. The first travel is kept even to 0,0, as no position is known
        // before it.
        if (kind == PlanStep::Kind::Travel && m_hasPosition && at.x == m_position.x &&
            at.y == m_position.y)
            return;
        m_plan.steps.push_back(step);
        m_position = at;
        m_hasPosition = true;
    }

    void travelTo(const DataPoint& at) { add(PlanStep::Kind::Travel, at); }

    // The start of the first stretch that has a finite corner, or that stretch's end if its start
    // is not finite; empty if there is none. Returning `!first` ends the walk at the first hit.
    static std::optional<DataPoint> firstPoint(const MotraskPath& path) {
        std::optional<DataPoint> first;
        walkRing<const MotraskPathPoint>(path.points, [&](const MotraskPathPoint& stretch) {
            if (finite(stretch.start))
                first = DataPoint{stretch.start.x, stretch.start.y};
            else if (finite(stretch.end))
                first = DataPoint{stretch.end.x, stretch.end.y};
            return !first;
        });
        return first;
    }

    // Reorders the paths so that each one starts nearest to where the one before ended (from the
    // current position for the first); ties go to the earlier path in drawing order, and paths
    // without a finite point come last in drawing order. The starts are kept in a grid of about
    // one path per cell, so that each choice looks at the cells around the current point only.
    void orderNearestFirst(std::vector<const MotraskPath*>& paths) const {
        const std::size_t count = paths.size();
        std::vector<DataPoint> starts(count);
        std::vector<std::size_t> located, unlocated;
        for (std::size_t i = 0; i < count; ++i) {
            if (const auto start = firstPoint(*paths[i])) {
                starts[i] = *start;
                located.push_back(i);
            } else {
                unlocated.push_back(i);
            }
        }
        std::vector<const MotraskPath*> ordered;
        ordered.reserve(count);
        if (!located.empty()) {
            double minX = starts[located[0]].x, maxX = minX;
            double minY = starts[located[0]].y, maxY = minY;
            for (const std::size_t i : located) {
                minX = std::min(minX, starts[i].x);
                maxX = std::max(maxX, starts[i].x);
                minY = std::min(minY, starts[i].y);
                maxY = std::max(maxY, starts[i].y);
            }
            // The square root of the count gives about one start per cell: 10 starts make a grid
            // of 3 by 3.
            const int side = std::max(1, static_cast<int>(std::sqrt(double(located.size()))));
            // The larger of the two extents is used, so cells are square and a ring number can be
            // turned into a distance. The tiny lower bound avoids dividing by zero when all starts
            // coincide.
            const double extent = std::max({maxX - minX, maxY - minY, 1e-9});
            const double cellSize = extent / side;
            auto cellOf = [&](double value, double origin) {
                // The current point may lie outside the grid, as paths can end beyond all starts;
                // such points go to the nearest border cell. The upper bound is applied before the
                // cast, so a far point cannot exceed the range of int.
                if (!(value > origin))
                    return 0;
                return static_cast<int>(std::min<double>((value - origin) / cellSize, side - 1));
            };
            // Cells hold the indices of the starts not yet taken; `slot` finds an index in its
            // cell so that taking it is a swap with the cell's last entry.
            std::vector<std::vector<std::size_t>> cells(std::size_t(side) * side);
            std::vector<std::size_t> cellIndex(count), slot(count);
            for (const std::size_t i : located) {
                cellIndex[i] = std::size_t(cellOf(starts[i].y, minY)) * side +
                               std::size_t(cellOf(starts[i].x, minX));
                slot[i] = cells[cellIndex[i]].size();
                cells[cellIndex[i]].push_back(i);
            }
            DataPoint at = m_position;
            for (std::size_t taken = 0; taken < located.size(); ++taken) {
                const int cx = cellOf(at.x, minX), cy = cellOf(at.y, minY);
                std::size_t best = count;
                double bestDistance = std::numeric_limits<double>::infinity();
                // Searches square rings of cells around the current one, growing outwards. Ring 0
                // alone cannot settle the choice, since a start just across the cell's border may
                // be nearer; the distance test at the end cannot hold while `ring` is 0. `side`
                // rings reach every cell from any cell, so a start is found while some are left.
                for (int ring = 0; ring < side; ++ring) {
                    for (int y = cy - ring; y <= cy + ring; ++y) {
                        if (y < 0 || y >= side)
                            continue;
                        const bool edgeRow = y == cy - ring || y == cy + ring;
                        // The top and bottom rows of a ring are walked cell by cell, the rows
                        // between them only at their two ends. For ring 2 the step there is 4,
                        // from cx - 2 to cx + 2, so cells of inner rings are not searched twice.
                        for (int x = cx - ring; x <= cx + ring; x += edgeRow ? 1 : 2 * ring) {
                            if (x >= 0 && x < side) {
                                for (const std::size_t i : cells[std::size_t(y) * side + x]) {
                                    const double d = distance(at, starts[i]);
                                    // The index decides ties, because removals shuffle the entries
                                    // within a cell and their order there says nothing about
                                    // drawing order.
                                    if (d < bestDistance || (d == bestDistance && i < best)) {
                                        bestDistance = d;
                                        best = i;
                                    }
                                }
                            }
                            if (ring == 0)
                                break;
                        }
                    }
                    // Cells further out lie at least `ring` cells away.
                    if (best != count && bestDistance < ring * cellSize)
                        break;
                }
                // Fills the gap with the cell's last entry and records its new slot before
                // shrinking. Taking 4 from [4, 7, 9] leaves [9, 7] with 9 in slot 0. If the taken
                // entry is itself the last, it is written onto itself and then removed.
                std::vector<std::size_t>& cell = cells[cellIndex[best]];
                const std::size_t moved = cell.back();
                cell[slot[best]] = moved;
                slot[moved] = slot[best];
                cell.pop_back();
                ordered.push_back(paths[best]);
                at = lastPointOrStart(*paths[best], starts[best]);
            }
        }
        for (const std::size_t i : unlocated)
            ordered.push_back(paths[i]);
        paths = std::move(ordered);
    }

    // The last finite end in the path, or the given start if there is none. It walks the whole
    // ring, hence the constant true.
    static DataPoint lastPointOrStart(const MotraskPath& path, const DataPoint& start) {
        DataPoint last = start;
        walkRing<const MotraskPathPoint>(path.points, [&](const MotraskPathPoint& stretch) {
            if (finite(stretch.end))
                last = DataPoint{stretch.end.x, stretch.end.y};
            return true;
        });
        return last;
    }

    // Only the path's first finite point is fired, at the maximum power; a path without one adds
    // nothing.
    void dot(const MotraskPath& path, const LayerSettings& settings) {
        if (const auto at = firstPoint(path)) {
            travelTo(*at);
            add(PlanStep::Kind::Dot, *at, settings.maxPower, 0.0, settings.dotTimeMs);
        }
    }

    // The corners of the path as pieces of connected polyline: a stretch that does not start
    // where the previous one ended, or a corner that is not a finite number, begins a new piece.
    static std::vector<std::vector<DataPoint>> pieces(const MotraskPath& path) {
        std::vector<std::vector<DataPoint>> result;
        bool connected = false;
        DataPoint previous;
        walkRing<const MotraskPathPoint>(path.points, [&](const MotraskPathPoint& stretch) {
            const bool startFinite = finite(stretch.start);
            const bool endFinite = finite(stretch.end);
            const DataPoint start{stretch.start.x, stretch.start.y};
            const DataPoint end{stretch.end.x, stretch.end.y};
            // The stretch is left out as a whole, and the next usable one starts a new piece, so
            // no line is cut across the gap.
            if (!startFinite || !endFinite) {
                connected = false;
                return true;
            }
            // The corners are compared exactly, without a tolerance. Stretches A-B, B-C and D-E
            // give the pieces A, B, C and D, E. `previous` is not looked at before the first
            // stretch, as `connected` is still false then.
            if (!connected || start.x != previous.x || start.y != previous.y)
                result.push_back({start});
            result.back().push_back(end);
            previous = end;
            connected = true;
            return true;
        });
        return result;
    }

    // Each piece becomes one travel to its first corner and one cut per further corner. Closure
    // compensation applies only when the path is a single piece that ends exactly where it began;
    // open or broken paths are cut as drawn.
    void outline(const MotraskPath& path, const LayerSettings& settings) {
        auto polylines = pieces(path);
        if (polylines.size() == 1 && m_closureMm != 0.0) {
            std::vector<DataPoint>& corners = polylines.front();
            const bool closed = corners.size() > 2 && corners.front().x == corners.back().x &&
                                corners.front().y == corners.back().y;
            if (closed)
                compensateClosure(corners);
        }
        for (const auto& corners : polylines) {
            travelTo(corners.front());
            if (corners.size() == 1)
                continue;
            for (std::size_t i = 1; i < corners.size(); ++i)
                add(PlanStep::Kind::Cut, corners[i], settings.maxPower, settings.speedMmPerS);
        }
    }

    // Extends a closed polyline past its start along its first stretches, or shortens its end,
    // by the closure compensation; never by more than the whole length.
    void compensateClosure(std::vector<DataPoint>& corners) const {
        double length = 0.0;
        for (std::size_t i = 1; i < corners.size(); ++i)
            length += distance(corners[i - 1], corners[i]);
        // A loop whose corners all coincide has no direction to extend or shorten along.
        if (!(length > 0.0))
            return;
        double remaining = std::min(std::abs(m_closureMm), length);
        if (m_closureMm > 0.0) {
            // The walk follows a copy, because the overlap is appended to `corners` itself. With
            // 10 mm sides and 0.5 mm, t is 0.05 and a single corner is added 0.5 mm along the
            // first side.
            const std::vector<DataPoint> loop = corners;
            for (std::size_t i = 1; i < loop.size() && remaining > 0.0; ++i) {
                const double d = distance(loop[i - 1], loop[i]);
                // A first stretch shorter than the rest is repeated whole and its length used up.
                // `remaining` is above zero here, so `d` is too and the division is sound.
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
        } else {
            while (corners.size() > 1 && remaining > 0.0) {
                const DataPoint last = corners.back();
                const DataPoint before = corners[corners.size() - 2];
                const double d = distance(before, last);
                // Cuts back from the end. A stretch no longer than the rest is removed with its
                // corner, which also covers repeated corners with `d` of 0. If the whole loop is
                // used up one corner is left, and `outline` then travels there without cutting.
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
    }

    // Each stretch is a run whose two attributes are the grey levels at its ends, capped at 255.
    // Runs with a corner that is not finite are skipped, and the walk stops once the plan has
    // overflowed.
    void sweep(const MotraskPath& path, const LayerSettings& settings) {
        walkRing<const MotraskPathPoint>(path.points, [&](const MotraskPathPoint& stretch) {
            if (!finite(stretch.start) || !finite(stretch.end))
                return true;
            const DataPoint start{stretch.start.x, stretch.start.y};
            const DataPoint end{stretch.end.x, stretch.end.y};
            const int from = std::min<int>(stretch.startAttribute, 255);
            const int to = std::min<int>(stretch.endAttribute, 255);
            travelTo(start);
            const double length = distance(start, end);
            if (length == 0.0) {
                // A run of one pixel: fired as a dot so that it is not lost.
                add(PlanStep::Kind::Dot, start,
                    powerForLevel(settings.minPower, settings.maxPower, std::max(from, to)), 0.0,
                    settings.dotTimeMs);
                return !m_overflow;
            }
            // The controller holds one power per move, so a ramp becomes steps of at least
            // 0.1 mm, at most one per grey level and at most 32.
            const int levels = std::abs(to - from);
            // Equal levels still need one cut, hence the lower bound of 1. A 1 mm run from 0 to
            // 255 could have 255 steps by level but only 10 by length, so it gets 10. The length
            // is capped at 32 before the cast, so a very long run cannot exceed the range of int.
            const int pieces =
                std::clamp(std::min(levels, static_cast<int>(std::min(length / 0.1, 32.0))), 1, 32);
            for (int i = 1; i <= pieces; ++i) {
                const double t = static_cast<double>(i) / pieces;
                // Each piece ends at `t` but takes its level from its middle, so the steps lie
                // evenly about the ramp. Of 10 pieces from 0 to 255 the first gets 12.75, rounded
                // to 13, and the last 242.
                const double middle = (i - 0.5) / pieces;
                const int level = static_cast<int>(std::lround(from + (to - from) * middle));
                add(PlanStep::Kind::Cut,
                    {start.x + (end.x - start.x) * t, start.y + (end.y - start.y) * t},
                    powerForLevel(settings.minPower, settings.maxPower, level),
                    settings.speedMmPerS);
            }
            return !m_overflow;
        });
    }

    const Configuration& m_configuration;
    MachinePlan& m_plan;
    double m_xSign = 1.0;
    double m_ySign = -1.0;
    double m_closureMm = 0.0;
    bool m_shortestPath = false;
    // The most steps the plan may hold before array copies and passes are counted; it also bounds
    // the paths collected from a layer.
    std::size_t m_stepLimit = 0;
    bool m_overflow = false;
    // Where the last stored step ended, in unflipped job coordinates. It stays at 0,0 until a step
    // is stored, which is where the first nearest-path search begins.
    DataPoint m_position;
    bool m_hasPosition = false;
};

// Negative, infinite and NaN lengths become 0, so that spacing and feed cannot turn round or spoil
// later sums.
double finiteAtLeastZero(double value) {
    return std::isfinite(value) && value > 0.0 ? value : 0.0;
}

} // namespace

// Linear between the two powers: level 0 gives the minimum and 255 the maximum. From 1000 to 6000,
// level 51 is a fifth of the way and gives 2000. Levels outside the range are held to its ends.
double powerForLevel(double minPower, double maxPower, int level) {
    return minPower + (maxPower - minPower) * std::clamp(level, 0, 255) / 255.0;
}

// Plans the steps of one copy first and then describes the repetition, so rows, columns and passes
// do not multiply the stored steps. The plan is cleared at the start and again on TooLarge, so a
// caller never sees a partial one. A job without layers is still Planned, with no steps.
PlanStatus planJob(const OutputJob& job, const DriverControl& control,
                   const Configuration& configuration, MachinePlan& plan) {
    plan = MachinePlan();
    Planner planner(control, job, configuration, plan);
    walkRing<const MotraskPenLayer>(job.layers, [&](const MotraskPenLayer& layer) {
        planner.layer(layer);
        return !planner.overflowed();
    });
    if (planner.overflowed()) {
        plan = MachinePlan();
        return PlanStatus::TooLarge;
    }

    PlanRepetition& repetition = plan.repetition;
    // Without the flag the row and column counts of the job are ignored and the plan's defaults
    // stand; with it, zero or negative counts become 1.
    if (job.arrayFlag != 0) {
        repetition.rows = std::max(job.rows, 1);
        repetition.columns = std::max(job.columns, 1);
    }
    // The spacing gets the same signs as the step coordinates, so the copies extend in the
    // direction the drawing itself is laid out.
    repetition.columnStepXMm = planner.xSign() * finiteAtLeastZero(job.columnSpacingMm);
    repetition.rowStepYMm = planner.ySign() * finiteAtLeastZero(job.rowSpacingMm);
    // A positive count sets both the number of passes and a feed after each; zero or less leaves
    // the plan's default passes.
    if (job.feedCount > 0) {
        repetition.passes = job.feedCount;
        repetition.feedAfterPass = true;
        repetition.feedLengthMm = std::min(finiteAtLeastZero(job.feedLengthMm), 50'000'000.0);
    }
    plan.anchor =
        job.anchorMode == MOTRASK_ANCHOR_CURRENT ? AnchorChoice::Current : AnchorChoice::Stored;
    // The planner has limited the steps of one copy only, so the total with all copies and passes
    // needs its own check.
    if (plan.totalUnits() > configuration.maxUnits) {
        plan = MachinePlan();
        return PlanStatus::TooLarge;
    }
    return PlanStatus::Planned;
}

// Counts each step of each copy in each pass, and one unit more per pass for the feed. 100 steps
// in 2 rows and 3 columns, with 4 passes and a feed, make (600 + 1) x 4 = 2404.
int64_t MachinePlan::totalUnits() const {
    // In doubles first: rows x columns x passes x steps may exceed 64 bits.
    const double copies = static_cast<double>(repetition.rows) * repetition.columns;
    const double units =
        (static_cast<double>(steps.size()) * copies + (repetition.feedAfterPass ? 1.0 : 0.0)) *
        repetition.passes;
    // The bound lies a little below the largest 64-bit value, about 9.22e18, so the cast below
    // stays in range. Larger totals become that largest value and still compare as too many.
    if (units >= 9.0e18)
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(units);
}

} // namespace motrask
