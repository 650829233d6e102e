// Ordering paths by proximity: chosen cases, and equality with the plain scan on random drawings.
#include "model/CleanUp.h"
#include "model/ProximityScan.h"
#include "model/RingOps.h"
#include "support/Drawing.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <vector>

namespace brenvox {
namespace {

using test::buildDrawing;
using test::Corners;
using test::describe;

TEST(OrderPathsByProximity, TakesTheNearestEndFirstAndNeverReverses) {
    const Corners a{{0, 0}, {1, 0}};
    const Corners far{{100, 100}, {101, 100}};
    const Corners near{{3, 0}, {2, 0}};     // its last end is 1 from a's last end
    const Corners touching{{1, 5}, {1, 0}}; // its last end is a's last end
    LayerRing ring = buildDrawing({{1, {a, far, near, touching}}, {2, {far, a}}});
    Path* head = ring.head()->paths;
    orderPathsByProximity(ring.head());
    EXPECT_TRUE(checkLinks(ring.head()));
    EXPECT_EQ(ring.head()->paths, head);
    const auto layers = describe(ring.head());
    EXPECT_EQ(layers[0].paths, (std::vector<Corners>{a, touching, near, far}));
    EXPECT_EQ(layers[1].paths, (std::vector<Corners>{far, a}));
}

TEST(OrderPathsByProximity, EqualDistancesKeepRingOrder) {
    const Corners start{{0, 0}, {0, 0}};
    const Corners east{{5, 0}, {6, 0}};
    const Corners north{{0, 5}, {0, 9}};
    const Corners west{{-9, 0}, {-5, 0}};
    LayerRing ring = buildDrawing({{1, {start, north, east, west}}});
    orderPathsByProximity(ring.head());
    // All three are 25 from the start, and east and west are both 50 from north: ring order
    // decides both times.
    EXPECT_EQ(describe(ring.head())[0].paths, (std::vector<Corners>{start, north, east, west}));
}

// A random layer made to produce ties: corners on a small integer grid, repeated paths, paths of
// one position, and (when asked) coordinates that are infinite, NaN or overflow when squared.
// Each path's spare word holds its position so that equal-looking paths stay distinguishable.
LayerRing randomLayer(std::mt19937& random, std::size_t pathCount, int grid, bool oddValues) {
    std::uniform_int_distribution<int> coordinate(0, grid);
    std::uniform_int_distribution<int> percent(0, 99);
    const double odd[] = {std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN(),
                          1e200,
                          -1e200,
                          1e155};
    std::uniform_int_distribution<std::size_t> oddIndex(0, std::size(odd) - 1);
    auto value = [&] {
        if (oddValues && percent(random) < 8)
            return odd[oddIndex(random)];
        return static_cast<double>(coordinate(random));
    };
    test::LayerSpec layer{1, {}};
    for (std::size_t i = 0; i < pathCount; ++i) {
        const int kind = percent(random);
        if (kind < 15 && !layer.paths.empty()) {
            layer.paths.push_back(layer.paths[std::uniform_int_distribution<std::size_t>(
                0, layer.paths.size() - 1)(random)]);
        } else if (kind < 30) {
            layer.paths.push_back({{value(), value()}});
        } else {
            Corners corners{{value(), value()}};
            const int stretches = 1 + percent(random) % 3;
            for (int s = 0; s < stretches; ++s)
                corners.emplace_back(value(), value());
            layer.paths.push_back(corners);
        }
    }
    LayerRing ring = buildDrawing({layer});
    int32_t position = 0;
    for (Path& path : ringOf(ring.head()->paths))
        path.word = position++;
    return ring;
}

std::vector<int32_t> positions(const LayerRing& ring) {
    std::vector<int32_t> result;
    for (const Path& path : ringOf(ring.head()->paths))
        result.push_back(path.word);
    return result;
}

TEST(OrderPathsByProximity, EqualsThePlainScanOnRandomLayersWithTies) {
    const int grids[] = {1, 3, 8, 40, 100000};
    for (unsigned seed = 0; seed < 150; ++seed) {
        std::mt19937 random(seed);
        const std::size_t pathCount = 1 + random() % 400;
        const int grid = grids[seed % std::size(grids)];
        const bool oddValues = seed % 3 == 2;
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << pathCount << " paths, grid "
                                        << grid << (oddValues ? ", odd values" : ""));
        std::mt19937 copy = random;
        LayerRing indexed = randomLayer(random, pathCount, grid, oddValues);
        LayerRing scanned = randomLayer(copy, pathCount, grid, oddValues);
        orderPathsByProximity(indexed.head());
        proximity::orderPathsByScan(scanned.head());
        ASSERT_TRUE(checkLinks(indexed.head()));
        ASSERT_EQ(positions(indexed), positions(scanned));
    }
}

// Layers large enough to be ordered side by side, among small ones ordered on the calling
// thread: every layer comes out as the plain scan orders it alone.
TEST(OrderPathsByProximity, LargeLayersSideBySideEqualThePlainScan) {
    struct LayerCase {
        std::size_t paths;
        int grid;
        bool oddValues;
    };
    const LayerCase cases[] = {
        {5000, 100000, false}, {12, 8, true}, {4500, 40, true}, {4096, 3, false}, {300, 100, false},
    };
    LayerRing indexed;
    LayerRing scanned;
    uint16_t pen = 1;
    for (const LayerCase& c : cases) {
        std::mt19937 random(pen);
        std::mt19937 copy = random;
        LayerRing one = randomLayer(random, c.paths, c.grid, c.oddValues);
        LayerRing other = randomLayer(copy, c.paths, c.grid, c.oddValues);
        one.head()->pen = other.head()->pen = pen++;
        ringSplice(indexed.headRef(), one.release());
        ringSplice(scanned.headRef(), other.release());
    }
    orderPathsByProximity(indexed.head());
    proximity::orderPathsByScan(scanned.head());
    ASSERT_TRUE(checkLinks(indexed.head()));
    const PenLayer* layer = indexed.head();
    const PenLayer* reference = scanned.head();
    for (const LayerCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "pen " << layer->pen << ", " << c.paths << " paths");
        std::vector<int32_t> got;
        std::vector<int32_t> expected;
        for (const Path& path : ringOf(layer->paths))
            got.push_back(path.word);
        for (const Path& path : ringOf(reference->paths))
            expected.push_back(path.word);
        ASSERT_EQ(got.size(), c.paths);
        EXPECT_EQ(got, expected);
        layer = layer->next;
        reference = reference->next;
    }
}

TEST(OrderPathsByProximity, LayersWithoutFiniteEndsKeepRingOrder) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    LayerRing ring = buildDrawing({{1, {{{nan, 0}}, {{5, 5}}, {{inf, 0}, {0, nan}}, {{-inf, 1}}}}});
    int32_t position = 0;
    for (Path& path : ringOf(ring.head()->paths))
        path.word = position++;
    orderPathsByProximity(ring.head());
    // Nothing is nearer than infinitely far from a NaN end: the earliest path comes next each
    // time, and from (5, 5) everything left is infinitely far as well.
    EXPECT_EQ(positions(ring), (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_TRUE(checkLinks(ring.head()));
}

} // namespace
} // namespace brenvox
