// Making working rasters: sizes that cannot be made, pictures that do not match their pixels.
#include "output/Raster.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace brenvox {
namespace {

// One call of makeRaster with the status it must give. Sizes are 64-bit so that a case can ask for
// more than a 32-bit header field can state.
struct SizeCase {
    std::string name;
    int64_t width, height;
    RasterStatus expected;
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class MakeRasterSize : public testing::TestWithParam<SizeCase> {};

TEST_P(MakeRasterSize, AllocatesOnlyWhatAPictureRecordCanState) {
    const SizeCase& c = GetParam();
    Raster raster;
    raster.originX = 7; // a failure leaves the raster as it was
    // The arguments after the size are the x and y resolution, which differ here so that a swap
    // would show, and the fill value 9.
    EXPECT_EQ(makeRaster(c.width, c.height, 1000, 2000, 9, raster), c.expected);
    if (c.expected == RasterStatus::Done) {
        EXPECT_TRUE(rasterUsable(raster));
        // Rows are padded to a multiple of 4 bytes, so a width of 5 cannot keep a row length of 5;
        // the next length that passes is 8.
        EXPECT_EQ(raster.header.rowLength % 4, 0);
        EXPECT_GE(raster.header.rowLength, raster.header.width);
        EXPECT_EQ(int64_t(raster.pixels.size()), int64_t(raster.header.pixelDataSize));
        EXPECT_EQ(raster.header.xPelsPerMeter, 1000);
        EXPECT_EQ(raster.header.yPelsPerMeter, 2000);
        EXPECT_EQ(raster.pixels.front(), 9);
        // Success also resets the origin: the 7 set above must be gone.
        EXPECT_EQ(raster.originX, 0);
    } else {
        EXPECT_TRUE(raster.pixels.empty());
        EXPECT_EQ(raster.originX, 7);
    }
}

constexpr int64_t big = std::numeric_limits<int64_t>::max();

// 1 << 20 fits on each side, but the product is 2^40 bytes. 0x7ffffffe fits in 32 bits until it is
// padded to a multiple of 4, which gives 0x80000000, one more than an int32_t holds. With HugeBoth
// even a 64-bit product overflows, so the sizes have to be checked before they are multiplied.
INSTANTIATE_TEST_SUITE_P(
    Cases, MakeRasterSize,
    testing::Values(SizeCase{"OnePixel", 1, 1, RasterStatus::Done},
                    SizeCase{"PaddedRow", 5, 3, RasterStatus::Done},
                    SizeCase{"ZeroWidth", 0, 3, RasterStatus::Empty},
                    SizeCase{"NegativeHeight", 3, -1, RasterStatus::Empty},
                    SizeCase{"ProductOverflows", 1 << 20, 1 << 20, RasterStatus::TooLarge},
                    SizeCase{"PaddingOverflows", 0x7ffffffe, 1, RasterStatus::TooLarge},
                    SizeCase{"HugeWidth", big, 1, RasterStatus::TooLarge},
                    SizeCase{"HugeBoth", big, big, RasterStatus::TooLarge}),
    [](const auto& info) { return info.param.name; });

// Both allocation failures share one text. Empty and Unusable are failures too, yet give a null
// pointer, so a caller must test the result before showing it.
TEST(RasterFailureMessage, OnlyAllocationFailuresSpeak) {
    EXPECT_STREQ(rasterFailureMessage(RasterStatus::TooLarge), "内存分配失败");
    EXPECT_STREQ(rasterFailureMessage(RasterStatus::OutOfMemory), "内存分配失败");
    EXPECT_EQ(rasterFailureMessage(RasterStatus::Done), nullptr);
    EXPECT_EQ(rasterFailureMessage(RasterStatus::Empty), nullptr);
    EXPECT_EQ(rasterFailureMessage(RasterStatus::Unusable), nullptr);
}

// Nothing is checked here, so a test can describe a picture whose fields contradict each other or
// its buffer.
Picture pictureOf(int32_t width, int32_t height, int32_t rowLength, int32_t bits = 8) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.rowLength = rowLength;
    picture.bitsPerPixel = bits;
    picture.xPelsPerMeter = 3780;
    picture.yPelsPerMeter = 3780;
    return picture;
}

TEST(RasterFromPicture, RepadsRowsAndKeepsResolution) {
    // Rows of 8 bytes for a width of 3: the copy takes 3 bytes of each into rows of 4.
    const Picture picture = pictureOf(3, 2, 8);
    // The 99s fill the 5 bytes after each row's 3 pixels; one of them in the result would mean
    // that the source was read with the wrong row length.
    const uint8_t pixels[16] = {1, 2, 3, 99, 99, 99, 99, 99, 4, 5, 6, 99, 99, 99, 99, 99};
    Raster raster;
    ASSERT_EQ(rasterFromPicture(picture, pixels, raster), RasterStatus::Done);
    EXPECT_EQ(raster.header.rowLength, 4);
    EXPECT_EQ(raster.header.xPelsPerMeter, 3780);
    // Stored rows keep the order of the buffer: row 1 starts at source byte 8, which holds 4.
    EXPECT_EQ(raster.at(2, 0), 3);
    EXPECT_EQ(raster.at(0, 1), 4);
    EXPECT_EQ(raster.at(2, 1), 6);
}

TEST(RasterFromPicture, RefusesPicturesThatDoNotMatchTheirPixels) {
    const uint8_t pixels[8] = {};
    struct Case {
        const char* name;
        Picture picture;
        std::size_t bytes;
        RasterStatus expected;
    };
    // BufferShort needs 3 rows of 4 bytes, 12 in all, and has 8; Fits needs exactly 8. A size of
    // zero or less reports Empty, not Unusable.
    const Case cases[] = {
        {"NotEightBits", pictureOf(2, 2, 4, 1), 8, RasterStatus::Unusable},
        {"RowShorterThanWidth", pictureOf(5, 1, 4), 8, RasterStatus::Unusable},
        {"BufferShort", pictureOf(4, 3, 4), 8, RasterStatus::Unusable},
        {"NoPixels", pictureOf(0, 0, 0), 8, RasterStatus::Empty},
        {"NegativeHeight", pictureOf(4, -3, 4), 8, RasterStatus::Empty},
        {"Fits", pictureOf(4, 2, 4), 8, RasterStatus::Done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Raster raster;
        EXPECT_EQ(rasterFromPicture(c.picture, std::span(pixels, c.bytes), raster), c.expected);
    }
}

TEST(RasterUsable, ChecksHeaderAgainstPixels) {
    Raster raster;
    ASSERT_EQ(makeRaster(5, 5, 1, 1, 0, raster), RasterStatus::Done);
    EXPECT_TRUE(rasterUsable(raster));
    // One byte less than the header states is enough to make the raster unusable.
    raster.pixels.pop_back();
    EXPECT_FALSE(rasterUsable(raster));
    raster.pixels.push_back(0);
    // Five rows of 4 bytes need only 20, fewer than the buffer holds, so looking for a short
    // buffer would not catch this.
    raster.header.rowLength = 4; // below the width
    EXPECT_FALSE(rasterUsable(raster));
}

} // namespace
} // namespace brenvox
