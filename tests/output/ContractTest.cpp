// Every raster operation over thin and tiny rasters of random values with extreme parameters:
// no access outside the pixels (the sanitizers watch), shapes kept, rings sound.
#include "output/BlockCut.h"
#include "output/OutlineTrace.h"
#include "output/RasterPreparation.h"
#include "output/ScanLines.h"
#include "output/Sweep.h"

#include "RasterText.h"
#include "support/Drawing.h"

#include "model/RingOps.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace brenvox {
namespace {

// Both ends of the range matter: the smallest value has no positive counterpart, so merely
// negating it would overflow.
constexpr int64_t huge = std::numeric_limits<int64_t>::max();
constexpr int64_t hugeNegative = std::numeric_limits<int64_t>::min();

TEST(OutputContract, TinyAndThinRastersSurviveEveryOperation) {
    // The fixed seed gives the same rasters on every run, so a failure traced by shape and round
    // can be repeated.
    std::mt19937 random(17);
    std::uniform_int_distribution<int> value(0, 255);
    std::bernoulli_distribution extreme(0.5);
    const std::pair<int, int> shapes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {3, 3}, {7, 6}};
    for (const auto& [width, height] : shapes) {
        for (int round = 0; round < 8; ++round) {
            SCOPED_TRACE(testing::Message() << width << "x" << height << " round " << round);
            // About half the pixels are pure black or white and the others take any value, so that
            // both solid areas and grey steps occur.
            std::vector<std::vector<int>> rows(height, std::vector<int>(width));
            for (auto& row : rows)
                for (int& v : row)
                    v = extreme(random) ? (value(random) < 128 ? 0 : 255) : value(random);
            const int32_t pels = round % 2 ? 40000 : 1;
            Raster raster = test::rasterFromValues(rows, pels);
            // The operations below change the raster in place, each working on the result of the
            // one before. Tracing, cutting and sweeping start again from this untouched copy.
            const Raster original = raster;

            applyHalftone(raster, round, round / 2, round % 3);
            applyHalftone(raster, huge, hugeNegative, 0);
            invertRaster(raster);
            rampEdges(raster, 1 + round * 31);
            // The amount runs from -4 to 3 over the rounds and so passes through zero; the mode
            // alternates between 4 and 5.
            growShrinkRaster(raster, round - 4, uint8_t(4 + round % 2));
            growShrinkRaster(raster, round % 2 ? huge : hugeNegative, reliefMode);
            ASSERT_TRUE(rasterUsable(raster));
            ASSERT_EQ(raster.pixels.size(), original.pixels.size());

            // One ring is handed to the scans of all five directions, and its links are checked
            // once after the last.
            PointRing segments;
            for (uint8_t direction = 0; direction < 5; ++direction)
                scanRaster(raster,
                           ScanSettings{int32_t(round * 300 - 100), direction, SlopeFlag::On,
                                        DataCoordinatePosition(round)},
                           segments);
            EXPECT_TRUE(ringLinksSound(segments.head()));

            LayerRing layer(new PenLayer);
            EXPECT_EQ(traceOutlines(original.header, original.pixels, *layer.head()),
                      RasterStatus::Done);
            EXPECT_TRUE(checkLinks(layer.head()));

            Raster block;
            const RasterStatus cut = cutBlock(original.header, original.pixels,
                                              {{{-1e300, 1e300}, {5, 2}, {1, 1}}}, block);
            // Only the 7 x 6 shape has pixels three inside every edge, here columns 3 to 4 of row
            // 3. The other shapes are too small in at least one direction, so Empty is a proper
            // answer.
            EXPECT_TRUE(cut == RasterStatus::Done || cut == RasterStatus::Empty);
            if (cut == RasterStatus::Done) {
                // The block was cut from these same pixels, so blanking must accept the copy.
                Raster working = original;
                EXPECT_TRUE(blankBlock(working.header, working.pixels, block));
            }

            EngraveParamRecord record;
            record.workMode = uint8_t(4 + round % 2);
            record.scanPrecision = int16_t(round * 100);
            record.sweepIncline = float(round);
            record.sweepDirection = uint8_t(round % 4);
            Raster swept = original;
            PathRing sweep;
            const RasterStatus status =
                sweepPictureRaster(swept, record, round % 2 ? 1e30 : -1e30, round, sweep);
            EXPECT_TRUE(status == RasterStatus::Done || status == RasterStatus::Empty);
            // An empty result leaves no paths to check.
            if (sweep) {
                LayerRing holder(new PenLayer);
                // The checks take a layer, so the paths are released from their ring and handed to
                // a temporary one. Without the release, two owners would hold the same paths.
                holder.head()->paths = sweep.release();
                EXPECT_TRUE(checkLinks(holder.head()));
                EXPECT_TRUE(test::boxesEnclosePoints(holder.head()));
            }
        }
    }
}

} // namespace
} // namespace brenvox
