// Painting pictures into an image: orientation, stretching, palettes, raster operations.
#include "formats/Picture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace brenvox {
namespace {

// Paints tiny pictures into a small RGB32 image and compares the result with the expected pixels.
// Most tests build an indexed picture with eightBit or quadrants, make a canvas filled with one
// background colour, call draw, and turn the image into rows of letters. Picture rows are stored
// from the bottom while letters lists them from the top, so an upright drawing shows the last
// stored row first. The number expected from draw matches the source rows that lie inside the
// picture, and is 0 when nothing is painted.
constexpr QRgb background = qRgb(0x33, 0x66, 0x99);
constexpr QRgb red = qRgb(255, 0, 0);
constexpr QRgb green = qRgb(0, 255, 0);
constexpr QRgb blue = qRgb(0, 0, 255);
constexpr QRgb white = qRgb(255, 255, 255);

// A picture with its buffers; 8-bit pictures index a palette of red, green, blue, white.
struct TestPicture {
    Picture picture;
    std::vector<uint8_t> pixels;
    // Four bytes per entry in the order blue, green, red, zero; entry i starts at byte 4 * i.
    Palette palette{};
};

// The input rows are packed, width bytes each, and must supply width * height values. They are
// spread out to rowLength, so in a 2 x 2 picture the pixel at row 1, x 0 comes from input index 2.
TestPicture eightBit(int width, int height, std::vector<uint8_t> rowsFromBottom) {
    TestPicture p;
    p.picture.width = width;
    p.picture.height = height;
    p.picture.bitsPerPixel = 8;
    p.picture.rowLength = int32_t(pictureRowLength(width, 8));
    p.picture.colours = 4;
    // Zero filling gives the padding behind each row a fixed value.
    p.pixels.assign(std::size_t(p.picture.rowLength * height), 0);
    for (int row = 0; row < height; ++row) {
        for (int x = 0; x < width; ++x)
            p.pixels[std::size_t(row * p.picture.rowLength + x)] =
                rowsFromBottom[std::size_t(row * width + x)];
    }
    // Blue comes first, so {0, 0, 255, 0} is red.
    const uint8_t entries[4][4] = {
        {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {255, 255, 255, 0}};
    for (int i = 0; i < 4; ++i) {
        for (int b = 0; b < 4; ++b)
            p.palette[std::size_t(4 * i + b)] = entries[i][b];
    }
    return p;
}

// Bottom row red, green; top row blue, white.
TestPicture quadrants() {
    return eightBit(2, 2, {0, 1, 2, 3});
}

QImage canvas(int width, int height) {
    // A new QImage has undefined contents; without the fill, unpainted pixels could not be told
    // from painted ones.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(background);
    return image;
}

// Rectangles hold left, top, right, bottom edges with the far edges excluded. The painter is
// destroyed on return, which ends painting before the image is read.
int draw(QImage& image, const TestPicture& p, PixelRect source, PixelRect target,
         RasterOperation operation = RasterOperation::SourceCopy) {
    QPainter painter(&image);
    return drawPicture(painter, p.picture, source, target, p.pixels, p.palette, operation);
}

// The image as rows of letters: r g b w for the colours, '-' for the background.
std::vector<std::string> letters(const QImage& image) {
    std::vector<std::string> rows;
    for (int y = 0; y < image.height(); ++y) {
        std::string row;
        for (int x = 0; x < image.width(); ++x) {
            // Forcing the alpha byte to 255 matches what qRgb puts into the constants.
            const QRgb c = image.pixel(x, y) | 0xFF000000u;
            row += c == red          ? 'r'
                   : c == green      ? 'g'
                   : c == blue       ? 'b'
                   : c == white      ? 'w'
                   : c == background ? '-'
                                     : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(DrawPicture, StretchesUprightFromTheBottomRowUp) {
    // One pixel larger than the target each way, so painting past the excluded edges would show.
    QImage image = canvas(7, 7);
    EXPECT_EQ(draw(image, quadrants(), {0, 0, 2, 2}, {0, 0, 6, 6}), 2);
    EXPECT_EQ(letters(image), (std::vector<std::string>{"bbbwww-", "bbbwww-", "bbbwww-", "rrrggg-",
                                                        "rrrggg-", "rrrggg-", "-------"}));
}

TEST(DrawPicture, SourceRowsCountFromTheBottom) {
    QImage top = canvas(4, 2);
    EXPECT_EQ(draw(top, quadrants(), {0, 1, 2, 2}, {0, 0, 4, 2}), 1);
    EXPECT_EQ(letters(top), (std::vector<std::string>{"bbww", "bbww"}));

    QImage one = canvas(3, 2);
    // Source column 1 of row 0 is the single green pixel; target columns 1 and 2 leave column 0
    // untouched.
    EXPECT_EQ(draw(one, quadrants(), {1, 0, 2, 1}, {1, 0, 3, 2}), 1);
    EXPECT_EQ(letters(one), (std::vector<std::string>{"-gg", "-gg"}));
}

TEST(DrawPicture, NearestNeighbourKeepsPaletteColoursAtOddScales) {
    QImage image = canvas(11, 5);
    const TestPicture strip = eightBit(3, 1, {0, 1, 2});
    // 11 columns over 3 pixels do not divide evenly, so the checks fix the order of the colours
    // and not their widths.
    EXPECT_EQ(draw(image, strip, {0, 0, 3, 1}, {0, 0, 11, 5}), 1);
    std::set<char> seen;
    for (const std::string& row : letters(image)) {
        EXPECT_EQ(row, letters(image)[0]);
        // Left to right, red then green then blue, never a blend.
        EXPECT_EQ(row.find_first_not_of("rgb"), std::string::npos) << row;
        EXPECT_TRUE(std::is_sorted(row.begin(), row.end(), [](char a, char b) {
            return std::string("rgb").find(a) < std::string("rgb").find(b);
        })) << row;
        seen.insert(row.begin(), row.end());
    }
    // Without this a row of one colour would pass the checks above.
    EXPECT_EQ(seen.size(), 3u);
}

TEST(DrawPicture, ReversedDestinationMirrors) {
    QImage image = canvas(4, 2);
    // Left edge 4 and right edge 0 reverse the columns: red, green becomes "ggrr".
    EXPECT_EQ(draw(image, quadrants(), {0, 0, 2, 1}, {4, 0, 0, 2}), 1);
    EXPECT_EQ(letters(image), (std::vector<std::string>{"ggrr", "ggrr"}));
    QImage flipped = canvas(2, 2);
    EXPECT_EQ(draw(flipped, quadrants(), {0, 0, 2, 2}, {0, 2, 2, 0}), 2);
    EXPECT_EQ(letters(flipped), (std::vector<std::string>{"rg", "bw"}));
}

TEST(DrawPicture, DrawsOnlyThePartOfTheSourceInsideThePicture) {
    QImage image = canvas(8, 4);
    // The source is 4 wide but the picture 2, so each pixel still covers 8 / 4 = 2 columns and the
    // right half stays background instead of being filled by stretching.
    EXPECT_EQ(draw(image, quadrants(), {0, 0, 4, 2}, {0, 0, 8, 4}), 2);
    EXPECT_EQ(letters(image),
              (std::vector<std::string>{"bbww----", "bbww----", "rrgg----", "rrgg----"}));
}

TEST(DrawPicture, DrawsNothingWithoutPixelsOrArea) {
    // All the refused calls share this image, so the final comparison covers each of them.
    QImage image = canvas(4, 4);
    TestPicture none = quadrants();
    none.pixels.clear();
    EXPECT_EQ(draw(image, none, {0, 0, 2, 2}, {0, 0, 4, 4}), 0);
    EXPECT_EQ(draw(image, quadrants(), {0, 0, 0, 2}, {0, 0, 4, 4}), 0);
    EXPECT_EQ(draw(image, quadrants(), {0, 0, 2, 2}, {0, 0, 4, 0}), 0);
    EXPECT_EQ(draw(image, quadrants(), {5, 5, 9, 9}, {0, 0, 4, 4}), 0);
    TestPicture shortPixels = quadrants();
    // Two rows of 4 bytes need 8, so 5 bytes end inside the second row.
    shortPixels.pixels.resize(5);
    EXPECT_EQ(draw(image, shortPixels, {0, 0, 2, 2}, {0, 0, 4, 4}), 0);
    TestPicture fourBit = quadrants();
    // Only the depth changes; the buffer is still long enough, which leaves the depth as the
    // reason for drawing nothing.
    fourBit.picture.bitsPerPixel = 4;
    EXPECT_EQ(draw(image, fourBit, {0, 0, 2, 2}, {0, 0, 4, 4}), 0);
    EXPECT_EQ(letters(image), std::vector<std::string>(4, "----"));
}

TEST(DrawPicture, OtherDepthsUseTheirOwnColours) {
    // 1 bit: palette blue, white; the bottom row 1 0, the top row 0 1.
    TestPicture oneBit;
    oneBit.picture = {.rowLength = 4, .width = 2, .height = 2, .bitsPerPixel = 1, .colours = 2};
    // The leftmost pixel is the highest bit: 0x80 gives 1 0, 0x40 gives 0 1, and three bytes pad
    // each row to 4.
    oneBit.pixels = {0x80, 0, 0, 0, 0x40, 0, 0, 0};
    oneBit.palette[0] = 255; // entry 0 blue
    oneBit.palette[4] = oneBit.palette[5] = oneBit.palette[6] = 255;
    QImage image = canvas(2, 2);
    EXPECT_EQ(draw(image, oneBit, {0, 0, 2, 2}, {0, 0, 2, 2}), 2);
    EXPECT_EQ(letters(image), (std::vector<std::string>{"bw", "wb"}));

    // 24 and 32 bits: blue, green, red (and an ignored fourth byte) per pixel.
    TestPicture trueColour;
    // Two pixels take 6 bytes; the last 2 of the 8 are padding.
    trueColour.picture = {.rowLength = 8, .width = 2, .height = 1, .bitsPerPixel = 24};
    trueColour.pixels = {0, 0, 255, 255, 0, 0, 0, 0};
    QImage rgb = canvas(2, 1);
    EXPECT_EQ(draw(rgb, trueColour, {0, 0, 2, 1}, {0, 0, 2, 1}), 1);
    EXPECT_EQ(letters(rgb), (std::vector<std::string>{"rb"}));
    TestPicture withX;
    withX.picture = {.rowLength = 8, .width = 2, .height = 1, .bitsPerPixel = 32};
    withX.pixels = {0, 255, 0, 0, 255, 255, 255, 7};
    QImage rgbx = canvas(2, 1);
    EXPECT_EQ(draw(rgbx, withX, {0, 0, 2, 1}, {0, 0, 2, 1}), 1);
    EXPECT_EQ(letters(rgbx), (std::vector<std::string>{"gw"}));
}

struct OperationCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    std::string name;
    RasterOperation operation;
    QRgb expected;
};

class RasterOperations : public testing::TestWithParam<OperationCase> {};

TEST_P(RasterOperations, CombineWithTheDestination) {
    // One pixel of colour (0xF0, 0x0F, 0x55) over the background (0x33, 0x66, 0x99).
    TestPicture p = eightBit(1, 1, {0});
    p.palette[0] = 0x55;
    p.palette[1] = 0x0F;
    p.palette[2] = 0xF0;
    QImage image = canvas(2, 2);
    // The target is two wide and one high, so the row below must keep the background.
    EXPECT_EQ(draw(image, p, {0, 0, 1, 1}, {0, 0, 2, 1}, GetParam().operation), 1);
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, GetParam().expected & 0xFFFFFF);
    EXPECT_EQ(image.pixel(1, 0) & 0xFFFFFF, GetParam().expected & 0xFFFFFF);
    EXPECT_EQ(image.pixel(0, 1), background);
}

// For red, 0xF0 over 0x33 gives 0x30 for And, 0xF3 for Paint and 0xC3 for Invert; NotCopy inverts
// the source to 0x0F and ignores the destination.
INSTANTIATE_TEST_SUITE_P(
    Operations, RasterOperations,
    testing::Values(OperationCase{"Copy", RasterOperation::SourceCopy, qRgb(0xF0, 0x0F, 0x55)},
                    OperationCase{"And", RasterOperation::SourceAnd,
                                  qRgb(0xF0 & 0x33, 0x0F & 0x66, 0x55 & 0x99)},
                    OperationCase{"Paint", RasterOperation::SourcePaint,
                                  qRgb(0xF0 | 0x33, 0x0F | 0x66, 0x55 | 0x99)},
                    OperationCase{"Invert", RasterOperation::SourceInvert,
                                  qRgb(0xF0 ^ 0x33, 0x0F ^ 0x66, 0x55 ^ 0x99)},
                    OperationCase{"NotCopy", RasterOperation::NotSourceCopy,
                                  qRgb(0x0F, 0xF0, 0xAA)}),
    [](const testing::TestParamInfo<OperationCase>& info) { return info.param.name; });

} // namespace
} // namespace brenvox
