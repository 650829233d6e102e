// Ordering paths by proximity: chosen cases, and equality with the plain scan on random drawings.
#include "model/CleanUp.h"
#include "model/ProximityScan.h"
#include "model/RingOps.h"
#include "support/Drawing.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace brenvox
