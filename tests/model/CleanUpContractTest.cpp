// Every clean-up operation over empty, degenerate, random and out-of-range drawings keeps the
// rings sound, the boxes enclosing and the stretches continuous; some are idempotent.
#include "model/CleanUp.h"
#include "model/RingOps.h"
#include "model/Smoothing.h"
#include "support/Drawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <string>

namespace brenvox {
namespace {

using test::Corner;
using test::Corners;
using test::LayerSpec;

// Runs a table of clean-up operations over a table of drawings and holds each result to the same
// structural conditions. Drawings are kept as specifications, and a new ring is built from them
// for every pair of drawing and operation, so no operation sees the output of another. Where an
// operation is marked as idempotent, a second ring is put through it twice and compared with the
// ring that went through it once. Normalisation turns y over on each run, so a separate test
// compares the place and size after one and two runs instead of the corners.
enum class Idempotence { Holds, NotExpected };

// The callable takes the whole ring and not its head, because pruneEmptyLayers is handed a
// reference to the head while the other functions take its current value.
struct Operation {
    std::string name;
    std::function<void(LayerRing&)> run;
    Idempotence idempotence;
};

// Lets functions that work on one path run over a whole drawing. The empty drawing and the layer
// without paths come through here too, and the action is then not called.
void forEachPath(LayerRing& ring, const std::function<void(Path&)>& action) {
    for (PenLayer& layer : ringOf(ring.head())) {
        for (Path& path : ringOf(layer.paths))
            action(path);
    }
}

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. The callables capture nothing and carry no state from one drawing to the next.
const std::vector<Operation>& operations() {
    static const std::vector<Operation> all = {
        {"normaliseDrawing", [](LayerRing& r) { normaliseDrawing(r.head(), 0, 0); },
         Idempotence::NotExpected}, // turns y over each time; see the dedicated test below
        {"normaliseDrawing with offsets",
         [](LayerRing& r) { normaliseDrawing(r.head(), 12.5, -3); }, Idempotence::NotExpected},
        {"dropIsolatedPositions", [](LayerRing& r) { dropIsolatedPositions(r.head()); },
         Idempotence::Holds},
        {"pruneEmptyLayers", [](LayerRing& r) { pruneEmptyLayers(r.headRef()); },
         Idempotence::Holds},
        {"orderPathsByProximity", [](LayerRing& r) { orderPathsByProximity(r.head()); },
         Idempotence::NotExpected},
        {"joinPaths", [](LayerRing& r) { joinPaths(r.head(), 0.01); }, Idempotence::Holds},
        {"reversePath", [](LayerRing& r) { forEachPath(r, reversePath); },
         Idempotence::NotExpected},
        {"fitPathBounds", [](LayerRing& r) { forEachPath(r, fitPathBounds); }, Idempotence::Holds},
        {"drawingBounds", [](LayerRing& r) { drawingBounds(r.head()); }, Idempotence::Holds},
        {"smoothPath",
         [](LayerRing& r) {
             forEachPath(r, [](Path& p) {
                 // The refit has to follow the smoothing, as it takes the box from the points that
                 // smoothing leaves.
                 smoothPath(p, 80, 20, 41, 15);
                 fitPathBounds(p);
             });
         },
         Idempotence::NotExpected},
        {"smoothDrawing", [](LayerRing& r) { smoothDrawing(r.head()); }, Idempotence::NotExpected},
        {"reduceOversize",
         [](LayerRing& r) {
             // These are locals because reduceOversize changes them through references. Each run
             // thus starts again from 1016 and 1, and only the coordinates carry over into a
             // repeated run.
             double resolution = 1016;
             int32_t scaleDivisor = 1;
             reduceOversize(r.head(), resolution, scaleDivisor);
         },
         Idempotence::NotExpected}, // holds for finite drawings; an infinite one shrinks again
        {"the opening sequence",
         [](LayerRing& r) {
             // Each step works on what the previous one left. The head is fetched anew for every
             // call, since pruning may replace it, and ordering comes before joining because
             // joining looks at neighbouring paths.
             normaliseDrawing(r.head(), 0, 0);
             dropIsolatedPositions(r.head());
             pruneEmptyLayers(r.headRef());
             orderPathsByProximity(r.head());
             joinPaths(r.head(), 0.01);
             smoothDrawing(r.head());
             double resolution = 1016;
             int32_t scaleDivisor = 1;
             reduceOversize(r.head(), resolution, scaleDivisor);
         },
         Idempotence::NotExpected},
    };
    return all;
}

// Equal, with NaN equal to NaN: out-of-range drawings must compare with themselves.
bool same(double a, double b) {
    // There is no tolerance: infinities of the same sign are equal, and so are 0.0 and -0.0.
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Compares pens and corners in ring order, not boxes or dot marks. The sizes are checked at each
// level before indexing, so the right side is not read beyond its end.
bool sameDrawing(const PenLayer* a, const PenLayer* b) {
    const auto left = test::describe(a);
    const auto right = test::describe(b);
    if (left.size() != right.size())
        return false;
    for (std::size_t l = 0; l < left.size(); ++l) {
        if (left[l].pen != right[l].pen || left[l].paths.size() != right[l].paths.size())
            return false;
        for (std::size_t p = 0; p < left[l].paths.size(); ++p) {
            const Corners& x = left[l].paths[p];
            const Corners& y = right[l].paths[p];
            if (x.size() != y.size())
                return false;
            for (std::size_t c = 0; c < x.size(); ++c) {
                if (!same(x[c].first, y[c].first) || !same(x[c].second, y[c].second))
                    return false;
            }
        }
    }
    return true;
}

// Each stretch starts where the one before it ends.
bool continuous(const PenLayer* head) {
    for (const PenLayer& layer : ringOf(head)) {
        for (const Path& path : ringOf(layer.paths)) {
            for (const PathPoint& point : ringOf(path.points)) {
                // The first point is left out because its prev in the ring is the last point, and
                // an open path does not end where it starts.
                if (&point != path.points && (!same(point.start.x, point.prev->end.x) ||
                                              !same(point.start.y, point.prev->end.y)))
                    return false;
            }
        }
    }
    return true;
}

// Corners of a gently turning arc, the kind of run smoothing replaces.
Corners arc(double x, double y, int stretches, double length, double turnDegrees) {
    // Returns one corner more than there are stretches. The heading turns after each step, so the
    // first stretch runs along x: two stretches of 10 turning by 90 degrees give about {0, 0},
    // {10, 0}, {10, 10}.
    Corners corners{{x, y}};
    double heading = 0;
    for (int i = 0; i < stretches; ++i) {
        x += length * std::cos(heading);
        y += length * std::sin(heading);
        corners.emplace_back(x, y);
        heading += turnDegrees * std::numbers::pi / 180;
    }
    return corners;
}

// A drawing that exercises every operation: ascending pens, dots, grid pieces whose ends meet,
// nearly closed loops, arcs of short stretches, and now and then a drawing big enough to shrink.
std::vector<LayerSpec> randomDrawing(unsigned seed) {
    // All choices draw from this one engine, so adding or removing a draw changes everything after
    // it for that seed. The standard fixes the engine's numbers but not the distribution's, so a
    // seed may give another drawing with another library.
    std::mt19937 random(seed);
    auto integer = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // At 3000 grid corners reach 60000, well past the 20000 by 10000 at which reduceOversize
    // starts to act; at 10 they reach 200.
    const double scale = seed % 4 == 3 ? 3000 : 10;
    std::vector<LayerSpec> layers;
    uint16_t pen = 0;
    const int layerCount = integer(1, 4);
    for (int l = 0; l < layerCount; ++l) {
        LayerSpec layer;
        // The step is at least 1, so pens rise strictly; with four layers the highest possible pen
        // is 20.
        pen = static_cast<uint16_t>(pen + integer(1, 5));
        layer.pen = pen;
        // Zero is allowed, which leaves layers for pruneEmptyLayers to remove.
        const int pathCount = integer(0, 25);
        for (int p = 0; p < pathCount; ++p) {
            const double x = integer(0, 20) * scale;
            const double y = integer(0, 20) * scale;
            // Values 4 and 5 both reach the default, so arcs come up more often than any other
            // kind.
            switch (integer(0, 5)) {
            case 0:
                layer.paths.push_back({{x, y}});
                break;
            case 1: {
                Corners piece{{x, y}};
                // The order in which the two coordinates below are drawn is up to the compiler, as
                // for all function arguments.
                for (int s = integer(1, 3); s > 0; --s)
                    piece.emplace_back(integer(0, 20) * scale, integer(0, 20) * scale);
                layer.paths.push_back(piece);
                break;
            }
            case 2:
                // The last corner misses the first by 0.004 and 0.003, both under the joining
                // tolerance of 0.01, so joinPaths has a loop to close.
                layer.paths.push_back(
                    {{x, y}, {x + scale, y}, {x + scale, y + scale}, {x + 0.004, y - 0.003}});
                break;
            case 3:
                if (!layer.paths.empty()) {
                    // A piece that meets the previous path at one of its ends, within the
                    // tolerance or just outside it, so that joining finds work of every kind.
                    const Corners& previous = layer.paths.back();
                    // Either end of the previous path, together with the possible reversal of the
                    // piece, gives all four pairings of starts and ends.
                    const Corner end = integer(0, 1) ? previous.back() : previous.front();
                    const double nudge = integer(0, 1) ? 0.009 : 0.011;
                    Corners piece{{end.first + nudge, end.second}, {x, y}};
                    if (integer(0, 1))
                        std::reverse(piece.begin(), piece.end());
                    // The push may reallocate the vector and invalidate previous, so the piece is
                    // complete before it.
                    layer.paths.push_back(piece);
                    break;
                }
                [[fallthrough]];
            default:
                layer.paths.push_back(arc(x, y, integer(3, 80), integer(21, 60), integer(-14, 14)));
                break;
            }
        }
        layers.push_back(layer);
    }
    return layers;
}

// Drawings whose coordinates leave every integer range or are not numbers at all.
std::vector<LayerSpec> outOfRangeDrawing(double value) {
    // The value also sets the kind of trouble. At 1e300 a step of 30 is lost in rounding and the
    // corners of the first arc coincide, while at 3e9 they stay apart. With infinity the second
    // arc gets NaN for y at once, from infinity times the sine of 0.
    return {{1,
             {arc(value, value, 12, 30, 8),
              arc(0, 0, 12, value, 8),
              {{value, 0}, {0, value}, {-value, value}},
              {{value, value}},
              {{1, 1}, {2, 2}}}},
            {2, {{{-value, -value}, {value, value}}, arc(5, 5, 30, 25, 3)}}};
}

struct Drawing {
    std::string name;
    std::vector<LayerSpec> layers;
};

std::vector<Drawing> drawings() {
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<Drawing> all = {
        {"empty", {}},
        {"layer without paths", {{3, {}}}},
        {"single zero-length stretch", {{1, {{{5, 5}}}}}},
        {"huge coordinates", outOfRangeDrawing(1e300)},
        {"beyond 32 bits", outOfRangeDrawing(3e9)},
        {"infinite coordinates", outOfRangeDrawing(inf)},
        {"NaN coordinates", outOfRangeDrawing(std::numeric_limits<double>::quiet_NaN())},
    };
    // Seeds 3, 7, 11, 15, 19 and 23 give the drawings at the large scale.
    for (unsigned seed = 0; seed < 24; ++seed)
        all.push_back({"random " + std::to_string(seed), randomDrawing(seed)});
    return all;
}

TEST(CleanUpContract, EveryOperationKeepsRingsBoxesAndStretchesSound) {
    for (const Drawing& drawing : drawings()) {
        for (const Operation& operation : operations()) {
            SCOPED_TRACE(operation.name + " on " + drawing.name);
            LayerRing ring = test::buildDrawing(drawing.layers);
            operation.run(ring);
            // This check must come first and end the test on failure, because the checks after it
            // walk the same links.
            ASSERT_TRUE(checkLinks(ring.head()));
            EXPECT_TRUE(test::boxesEnclosePoints(ring.head()));
            EXPECT_TRUE(continuous(ring.head()));
            if (operation.idempotence == Idempotence::Holds) {
                // A separate ring is run twice so that the first one still holds the result of a
                // single run.
                LayerRing twice = test::buildDrawing(drawing.layers);
                operation.run(twice);
                operation.run(twice);
                EXPECT_TRUE(sameDrawing(ring.head(), twice.head()));
            }
        }
    }
}

TEST(CleanUpContract, NormalisingANormalisedDrawingKeepsItsPlaceAndSize) {
    for (const Drawing& drawing : drawings()) {
        // The prefix has to match the names given in drawings(). The other drawings are left out
        // because NaN would fail the exact comparisons below.
        if (drawing.name.starts_with("random")) {
            SCOPED_TRACE(drawing.name);
            LayerRing ring = test::buildDrawing(drawing.layers);
            const DrawingSize first = normaliseDrawing(ring.head(), 0, 0);
            const DrawingSize second = normaliseDrawing(ring.head(), 0, 0);
            EXPECT_EQ(first.width, second.width);
            EXPECT_EQ(first.height, second.height);
            // With zero offsets the lowest corner lies at the origin, so the upper bounds must
            // equal the size that was returned.
            const Bounds bounds = drawingBounds(ring.head());
            EXPECT_EQ(bounds.minX, 0);
            EXPECT_EQ(bounds.minY, 0);
            EXPECT_EQ(bounds.maxX, first.width);
            EXPECT_EQ(bounds.maxY, first.height);
        }
    }
}

} // namespace
} // namespace brenvox
