// Reading BMP files that users have and files that lie, converting them, writing them back.
#include "support/BmpFiles.h"

#include "formats/Picture.h"
#include "platform/MessageService.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace brenvox {
namespace {

using test::BmpFields;
using test::makeBmp;
using test::PaletteEntry;

// Runs BMP bytes, built in memory or taken from disk, through reading, conversion to black and
// white, and writing, and checks pictures, pixel bytes and messages. Most tests fill a BmpFields,
// turn it into file bytes with makeBmp, and pass them to read, which gathers the outcome together
// with the messages shown. blackAndWhite then renders the conversion as text from the top,
// although rows are stored from the bottom. The list of refused files serves twice: for the
// messages, and to hold the one-pass reader to the result of the two separate steps.
const QString invalidBitmap = QStringLiteral("非合法位图!");

// The span only points into the string, so the string must outlive its use. The cast is needed
// because the string holds char and the reader takes uint8_t.
std::span<const uint8_t> bytesOf(const std::string& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

struct ReadResult {
    // Check this before using picture or buffers; messages is filled in whether the reading
    // succeeded or not.
    bool ok = false;
    Picture picture;
    PictureBuffers buffers;
    QStringList messages;
};

ReadResult read(const std::string& bytes) {
    ReadResult result;
    // The recorder has to exist before the reading starts to catch its messages, and the texts are
    // copied out before it is destroyed on return.
    platform::RecordingMessageService messages;
    result.ok = readBmpBytes(bytesOf(bytes), result.picture, result.buffers);
    result.messages = messages.texts();
    return result;
}

// The converted picture as text rows from the top: '#' black, '.' white.
std::vector<std::string> blackAndWhite(const ReadResult& read) {
    Picture converted;
    std::vector<uint8_t> pixels;
    if (!toBlackAndWhite(read.picture, read.buffers.palette, read.buffers.pixels, converted,
                         pixels)) {
        // The ASSERT macros need a function returning void, so the failure is recorded by hand and
        // an empty result returned, which no expected image equals.
        ADD_FAILURE() << "not converted";
        return {};
    }
    std::vector<std::string> rows;
    // Stored row 0 is the bottom one, so counting down puts the top row first in the text.
    for (int row = converted.height - 1; row >= 0; --row) {
        std::string text;
        for (int x = 0; x < converted.width; ++x) {
            // Rows are rowLength bytes apart, not width: a picture 5 wide has rows of 8 bytes.
            const uint8_t value = pixels[std::size_t(row * converted.rowLength + x)];
            // Any value other than 0 and 255 shows as '?', so a grey left over by the conversion
            // fails the comparison.
            text += value == 0 ? '#' : value == 255 ? '.' : '?';
        }
        rows.push_back(text);
    }
    return rows;
}

// Also requires that reading showed no message. A refused file gives an empty list, so the
// caller's comparison fails as well.
std::vector<std::string> convertBytes(const std::string& bytes) {
    const ReadResult result = read(bytes);
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.messages.isEmpty()) << result.messages.join("|").toStdString();
    return result.ok ? blackAndWhite(result) : std::vector<std::string>{};
}

// Palette entries are blue, green, red, zero; black and white read the same in either colour
// order.
constexpr PaletteEntry black = {0, 0, 0, 0};
constexpr PaletteEntry white = {255, 255, 255, 0};

// ---- conversion of each depth ----

// The same picture in both 1-bit palettes: bits follow the palette, the colours stay.
TEST(ReadBmp, OneBitPicturesKeepTheirColoursInEitherPalette) {
    // Rows from the bottom; the image is "#.#" over "..#" from the top.
    for (const bool blackFirst : {true, false}) {
        SCOPED_TRACE(blackFirst ? "black, white" : "white, black");
        BmpFields fields{.width = 3, .height = 2, .bitsPerPixel = 1};
        fields.palette = blackFirst ? std::vector{black, white} : std::vector{white, black};
        // In the black-first palette a 0 bit is black.
        const uint8_t bottom = blackFirst ? 0b11000000 : 0b00100000;
        // The highest bit is the leftmost pixel. "#.#" is 010 when black comes first and 101 when
        // white does; the five low bits lie beyond the width of 3 and are zero.
        const uint8_t top = blackFirst ? 0b01000000 : 0b10100000;
        fields.rows = {{bottom}, {top}};
        EXPECT_EQ(convertBytes(makeBmp(fields)), (std::vector<std::string>{"#.#", "..#"}));
    }
}

// The grey is 0.30 red + 0.59 green + 0.11 blue, so pure red gives 0.30 * 255 = 76.5. Values from
// 128 up turn white, the rest black.
TEST(ReadBmp, EightBitPixelsAreThresholdedThroughThePalette) {
    BmpFields fields{.width = 7, .height = 1, .bitsPerPixel = 8};
    fields.palette = {
        {0, 0, 255, 0},     // pure red: grey 76.5
        {0, 255, 0, 0},     // pure green: grey 150.45
        {128, 128, 128, 0}, // grey 128 exactly counts as white
        {127, 127, 127, 0}, // grey 127
        {255, 0, 0, 0},     // pure blue: grey 28.05
        white,
    };
    // Index 200 lies beyond the palette: an entry the file does not give is black.
    fields.rows = {{0, 1, 2, 3, 4, 5, 200}};
    EXPECT_EQ(convertBytes(makeBmp(fields)), (std::vector<std::string>{"#..##.#"}));
}

TEST(ReadBmp, GreyPalettesTurnWhiteFromGrey128) {
    // Every index in turn, in rows of 28 and of 37 pixels (the conversion takes rows many bytes
    // at a time, then the rest one by one: index 128 falls in either part), under the grey ramp
    // and under palettes of one colour.
    std::vector<PaletteEntry> ramp;
    // Entry i is grey i, so the index itself tells which side of the threshold a pixel falls on.
    for (int i = 0; i < 256; ++i)
        ramp.push_back({uint8_t(i), uint8_t(i), uint8_t(i), 0});
    std::vector<PaletteEntry> allWhite(256, white);
    std::vector<PaletteEntry> allBlack(256, black);
    for (const int width : {28, 37}) {
        // Enough rows to hold all 256 indices: 255 / 28 + 1 = 10 rows and 255 / 37 + 1 = 7 rows.
        const int height = 255 / width + 1;
        for (const std::vector<PaletteEntry>* palette : {&ramp, &allWhite, &allBlack}) {
            SCOPED_TRACE(testing::Message() << width << (palette == &ramp ? " ramp" : " plain"));
            BmpFields fields{
                .width = width, .height = height, .bitsPerPixel = 8, .palette = *palette};
            // The picture has more cells than there are indices, 280 or 259, so the surplus cells
            // repeat 255 instead of wrapping round to 0. Index 128 lands at x 16 in the rows of 28
            // and at x 17 in those of 37.
            const auto index = [&](int row, int x) { return std::min(255, row * width + x); };
            for (int row = 0; row < height; ++row) {
                fields.rows.emplace_back();
                for (int x = 0; x < width; ++x)
                    fields.rows.back().push_back(uint8_t(index(row, x)));
            }
            const std::vector<std::string> image = convertBytes(makeBmp(fields));
            // A failed conversion returns no rows; stopping here keeps the loops below from
            // indexing past the end.
            ASSERT_EQ(image.size(), std::size_t(height));
            for (int row = 0; row < height; ++row) {
                for (int x = 0; x < width; ++x) {
                    // The pointer tells which palette is in use: under the ramp the index decides,
                    // otherwise every pixel takes the palette's one colour.
                    const bool whitePixel =
                        palette == &ramp ? index(row, x) >= 128 : palette == &allWhite;
                    // Text rows run from the top: stored row `row` is text row height - 1 - row.
                    EXPECT_EQ(image[std::size_t(height - 1 - row)][std::size_t(x)],
                              whitePixel ? '.' : '#')
                        << index(row, x);
                }
            }
        }
    }
}

TEST(ReadBmp, TrueColourPixelsAreThresholdedByTheirOwnColour) {
    // Blue, green, red: (red 200, green 100, blue 50) has grey 124.5; (red 100, green 200,
    // blue 50) has grey 153.5.
    BmpFields rgb{.width = 3, .height = 1, .bitsPerPixel = 24};
    rgb.rows = {{50, 100, 200, 50, 200, 100, 255, 255, 255}};
    EXPECT_EQ(convertBytes(makeBmp(rgb)), (std::vector<std::string>{"#.."}));

    // The fourth byte of a 32-bit pixel is ignored.
    BmpFields rgbx{.width = 3, .height = 1, .bitsPerPixel = 32};
    // The first and last pixels are black although their fourth byte is 255, while the white one
    // has 0 there.
    rgbx.rows = {{50, 100, 200, 255, 50, 200, 100, 0, 0, 0, 0, 255}};
    EXPECT_EQ(convertBytes(makeBmp(rgbx)), (std::vector<std::string>{"#.#"}));
}

TEST(ReadBmp, ConvertedPictureHasTheDocumentLayout) {
    BmpFields fields{
        .width = 5, .height = 3, .bitsPerPixel = 24, .xPelsPerMeter = 3937, .yPelsPerMeter = 7874};
    // Five pixels of three bytes make 15 bytes per row, all white.
    fields.rows.assign(3, std::vector<uint8_t>(15, 255));
    ReadResult source = read(makeBmp(fields));
    ASSERT_TRUE(source.ok);
    // The 15 bytes are rounded up to a multiple of 4.
    EXPECT_EQ(source.picture.rowLength, 16);
    Picture converted;
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(toBlackAndWhite(source.picture, source.buffers.palette, source.buffers.pixels,
                                converted, pixels));
    EXPECT_EQ(converted.width, 5);
    EXPECT_EQ(converted.height, 3);
    EXPECT_EQ(converted.bitsPerPixel, 8);
    // One byte per pixel now: 5 rounded up to 8, and three such rows make the 24 bytes of pixel
    // data.
    EXPECT_EQ(converted.rowLength, 8);
    EXPECT_EQ(converted.pixelDataSize, 24);
    // The 1078 bytes before the pixels are the 14-byte file header, the 40-byte info header and
    // 256 palette entries of 4 bytes.
    EXPECT_EQ(converted.fileSize, 24 + 1078);
    EXPECT_EQ(converted.colours, 256);
    EXPECT_EQ(converted.xPelsPerMeter, 3937);
    EXPECT_EQ(converted.yPelsPerMeter, 7874);
    EXPECT_EQ(pixels.size(), 24u);

    // A depth the conversion does not know, or pixels shorter than the picture, leave the
    // result alone.
    Picture untouched;
    std::vector<uint8_t> none;
    // A copy of a valid picture with just the depth changed, so the pixels are long enough and the
    // depth causes the refusal.
    Picture fourBit = source.picture;
    fourBit.bitsPerPixel = 4;
    EXPECT_FALSE(
        toBlackAndWhite(fourBit, source.buffers.palette, source.buffers.pixels, untouched, none));
    // The picture needs 3 * 16 = 48 bytes, so 47 is one short.
    EXPECT_FALSE(toBlackAndWhite(source.picture, source.buffers.palette,
                                 std::span(source.buffers.pixels).first(47), untouched, none));
    // Both refused calls were given the same fresh outputs, so one check after them covers both.
    EXPECT_EQ(untouched.width, 0);
    EXPECT_TRUE(none.empty());
}

TEST(ReadBmp, ResolutionsBelowOneDotPerInchCountAs40000PelsPerMeter) {
    // The limit lies between 19 and 20: 19 * 0.0254 is 0.48 dots per inch, nearer to 0, while 20 *
    // 0.0254 is 0.51, nearer to 1. Negative values are replaced like small ones.
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {0, 40000}, {-2835, 40000}, {3, 40000}, {19, 40000}, {20, 20}, {2835, 2835}};
    for (const auto& [stored, expected] : cases) {
        SCOPED_TRACE(stored);
        BmpFields fields{.width = 2,
                         .height = 1,
                         .bitsPerPixel = 24,
                         .xPelsPerMeter = stored,
                         .yPelsPerMeter = stored};
        fields.rows = {{0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}};
        const ReadResult result = read(makeBmp(fields));
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.picture.xPelsPerMeter, expected);
        EXPECT_EQ(result.picture.yPelsPerMeter, expected);
    }
}

// ---- layouts that users' pictures have ----

// An 8-bit picture of 3 x 2 whose top row is red, white, red and bottom row white, red, white.
BmpFields sample8Bit() {
    BmpFields fields{.width = 3, .height = 2, .bitsPerPixel = 8};
    // Index 0 is white and index 1 is red, which has grey 76.5 and so converts to black.
    fields.palette = {white, {0, 0, 255, 0}};
    fields.rows = {{0, 1, 0}, {1, 0, 1}};
    return fields;
}
// The sample after conversion, top row first, so the second stored row comes before the first.
const std::vector<std::string> sampleImage = {"#.#", ".#."};

TEST(ReadBmp, TopDownRowsAreTurnedOver) {
    BmpFields fields = sample8Bit();
    // A negative height marks rows stored from the top. With the two rows swapped as well, the
    // file shows the same image as the plain sample.
    fields.height = -2;
    std::swap(fields.rows[0], fields.rows[1]);
    const ReadResult result = read(makeBmp(fields));
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.picture.height, 2);
    EXPECT_EQ(blackAndWhite(result), sampleImage);
    // The pixel buffer must match too: the reader turns the rows over, so later code sees one row
    // order whatever the file used.
    EXPECT_EQ(result.buffers.pixels, read(makeBmp(sample8Bit())).buffers.pixels);
}

TEST(ReadBmp, LargerHeadersKeepTheirPaletteAfterTheHeader) {
    // The palette starts after the 14-byte file header and the info header, at byte 66 for a
    // header of 52 and at byte 138 for one of 124. A reader that assumed 40 bytes would take
    // header fields for colours.
    for (const uint32_t headerSize : {52u, 56u, 64u, 108u, 124u}) {
        SCOPED_TRACE(headerSize);
        BmpFields fields = sample8Bit();
        fields.headerSize = headerSize;
        const ReadResult result = read(makeBmp(fields));
        ASSERT_TRUE(result.ok);
        EXPECT_EQ(result.picture.colours, 2);
        EXPECT_EQ(blackAndWhite(result), sampleImage);
    }
}

TEST(ReadBmp, OversizedPaletteIsCutTo256Entries) {
    BmpFields fields = sample8Bit();
    // The first two entries stay and 298 black ones follow, so the pixels keep their meaning. The
    // 44 entries beyond 256 still lie between the palette and the pixels and must not be read as
    // pixels.
    fields.palette.resize(300, black);
    const ReadResult result = read(makeBmp(fields));
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.picture.colours, 256);
    EXPECT_EQ(blackAndWhite(result), sampleImage);
}

// 32-bit pixels of red 200/green 100/blue 50 (black), then green 200 (white), in the byte
// order the masks give.
struct BitFieldCase {
    std::string name;
    uint32_t headerSize;
    std::vector<uint32_t> masks; // red, green, blue
    // Two pixels of four bytes, in the byte order that the masks describe.
    std::vector<uint8_t> row;
};

class BitFields : public testing::TestWithParam<BitFieldCase> {};

TEST_P(BitFields, ByteMasksReadLikePlainPictures) {
    const BitFieldCase& c = GetParam();
    // Compression 3 announces the colour masks. The height of -1 marks a top-down file, and with a
    // single row there is no order to turn over.
    BmpFields fields{.width = 2,
                     .height = -1,
                     .bitsPerPixel = 32,
                     .compression = 3,
                     .headerSize = c.headerSize,
                     .masks = c.masks,
                     .rows = {c.row}};
    const ReadResult result = read(makeBmp(fields));
    ASSERT_TRUE(result.ok) << result.messages.join("|").toStdString();
    // The first pixel has grey 60 + 59 + 5.5 = 124.5 and turns black; the second has 30 + 118 +
    // 5.5 = 153.5 and turns white.
    EXPECT_EQ(blackAndWhite(result), (std::vector<std::string>{"#."}));
    // Stored like a plain picture: blue, green, red, zero.
    EXPECT_EQ(result.buffers.pixels, (std::vector<uint8_t>{50, 100, 200, 0, 50, 200, 100, 0}));
}

// Pixels are little-endian, so mask 0x000000FF selects the first byte and 0xFF000000 the fourth.
// In RedGreenBlueX the bytes 0, 50, 100, 200 therefore give red 200, green 100 and blue 50. With a
// 40-byte header the masks follow it; the larger headers contain them.
INSTANTIATE_TEST_SUITE_P(Masks, BitFields,
                         testing::Values(BitFieldCase{"UsualMasksAfterHeader",
                                                      40,
                                                      {0x00FF0000, 0x0000FF00, 0x000000FF},
                                                      {50, 100, 200, 0, 50, 200, 100, 0}},
                                         BitFieldCase{"UsualMasksInV5Header",
                                                      124,
                                                      {0x00FF0000, 0x0000FF00, 0x000000FF},
                                                      {50, 100, 200, 0, 50, 200, 100, 0}},
                                         BitFieldCase{"RedGreenBlueX",
                                                      56,
                                                      {0xFF000000, 0x00FF0000, 0x0000FF00},
                                                      {0, 50, 100, 200, 0, 50, 200, 100}},
                                         BitFieldCase{"XBlueGreenRed",
                                                      124,
                                                      {0x000000FF, 0x0000FF00, 0x00FF0000},
                                                      {200, 100, 50, 0, 100, 200, 50, 0}}),
                         [](const testing::TestParamInfo<BitFieldCase>& info) {
                             return info.param.name;
                         });

TEST(ReadBmp, FileSizeFieldNeverEndsBeforeThePixels) {
    BmpFields fields = sample8Bit();
    // A size field of 0 would end before the pixels, so the reader must report the real end of the
    // pixel data instead.
    fields.fileSizeField = 0;
    ReadResult result = read(makeBmp(fields));
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.picture.fileSize, int64_t(makeBmp(sample8Bit()).size()));

    // A true size field shorter than the file marks an appendix; it is not read as pixels.
    fields = sample8Bit();
    fields.appendix = std::string(100, 'A');
    const std::string withAppendix = makeBmp(fields);
    result = read(withAppendix);
    ASSERT_TRUE(result.ok);
    // The reported size leaves out the 100 appended bytes, so it still describes the picture
    // alone.
    EXPECT_EQ(result.picture.fileSize, int64_t(withAppendix.size()) - 100);
    // Three pixels padded to 4 bytes, times two rows.
    EXPECT_EQ(result.picture.pixelDataSize, 8);
    EXPECT_EQ(result.buffers.pixels.size(), 8u);
}

// ---- files that are refused ----

struct RefusedCase {
    // Used as the test's name, so it must be unique and contain no spaces or punctuation.
    std::string name;
    std::string bytes;
    bool message; // "非合法位图!" shown; otherwise silent
};

class Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, ReturnsFalseWithThePicturesMessage) {
    const RefusedCase& c = GetParam();
    const ReadResult result = read(c.bytes);
    EXPECT_FALSE(result.ok);
    // The whole list is compared, so a message shown twice fails just as a missing one does.
    EXPECT_EQ(result.messages, c.message ? QStringList{invalidBitmap} : QStringList{});
}

// Changes a fresh copy of the sample. As the unchanged sample is accepted, a refusal comes from
// the change made here.
BmpFields with(std::function<void(BmpFields&)> change) {
    BmpFields fields = sample8Bit();
    change(fields);
    return fields;
}

// Works on its own copy of the bytes. A size above the current length would append zero bytes
// instead of cutting.
std::string truncated(std::string bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

// Builds the list anew on each call; both the parameterised test below and the comparison with the
// one-pass reader use it, so a case added here runs in both.
std::vector<RefusedCase> refusedCases() {
    BmpFields fourBit{.width = 4, .height = 2, .bitsPerPixel = 4};
    fourBit.palette = {black, white};
    // Two pixels share a byte at this depth, so 4 pixels fill 2 bytes.
    fourBit.rows = {{0x01, 0x10}, {0x10, 0x01}};
    BmpFields rgb16{.width = 4, .height = 1, .bitsPerPixel = 16, .rows = {std::vector<uint8_t>(8)}};
    BmpFields bitFields16 = rgb16;
    bitFields16.compression = 3;
    // The usual masks of 5, 6 and 5 bits: 16-bit pictures are refused with masks as well as
    // without.
    bitFields16.masks = {0xF800, 0x07E0, 0x001F};
    // The row is two pixels of 4 bytes, so the masks are what differs between the cases built
    // here.
    auto bitFields32 = [](std::vector<uint32_t> masks) {
        return makeBmp(BmpFields{.width = 2,
                                 .height = 1,
                                 .bitsPerPixel = 32,
                                 .compression = 3,
                                 .masks = std::move(masks),
                                 .rows = {std::vector<uint8_t>(8)}});
    };
    std::string notBm = makeBmp(sample8Bit());
    // The signature becomes "BA" and all else stays valid, so the signature alone makes this case
    // silent.
    notBm[1] = 'A';
    // Several cases aim at arithmetic. INT32_MIN has no positive counterpart in 32 bits, so it
    // cannot simply be negated. The huge picture needs 9,000,000 bytes per row times 2,000,000
    // rows, far beyond 32 bits. An offset of 30 points into the 54 bytes of headers. The mask
    // 0x00000FF0 is eight bits wide but spans two bytes. Three masks after a 40-byte header end at
    // byte 66, so a file of 62 bytes lacks the third.
    return {
        {"FourBit", makeBmp(fourBit), true},
        {"SixteenBit", makeBmp(rgb16), true},
        {"SixteenBitBitFields", makeBmp(bitFields16), true},
        {"ZeroBits", makeBmp(with([](BmpFields& s) { s.bitsPerPixel = 0; })), true},
        {"HeightZero", makeBmp(with([](BmpFields& s) { s.height = 0; })), true},
        {"HeightMostNegative", makeBmp(with([](BmpFields& s) { s.height = INT32_MIN; })), true},
        {"WidthZero", makeBmp(with([](BmpFields& s) { s.width = 0; })), true},
        {"WidthNegative", makeBmp(with([](BmpFields& s) { s.width = -3; })), true},
        // The pixel data the header claims must be in the file, whatever the size field says.
        {"PixelsCutShort", truncated(makeBmp(sample8Bit()), makeBmp(sample8Bit()).size() - 1),
         true},
        {"WidthBeyondFile", makeBmp(with([](BmpFields& s) { s.width = 2147483647; })), true},
        {"HeightBeyondFile", makeBmp(with([](BmpFields& s) { s.height = 2147483647; })), true},
        {"HugePictureBeyondLimit",
         makeBmp(BmpFields{.width = 3000000,
                           .height = 2000000,
                           .bitsPerPixel = 24,
                           .appendix = std::string(16, 'x')}),
         true},
        {"PixelOffsetBeyondFile", makeBmp(with([](BmpFields& s) { s.pixelOffset = 0x7FFFFF00; })),
         true},
        {"PixelOffsetInsideHeader", makeBmp(with([](BmpFields& s) { s.pixelOffset = 30; })), true},
        {"OldCoreHeader", makeBmp(with([](BmpFields& s) { s.headerSize = 12; })), true},
        {"RunLength8", makeBmp(with([](BmpFields& s) { s.compression = 1; })), true},
        {"RunLength4", makeBmp(with([](BmpFields& s) {
             // The depth changes with the compression because this run-length form belongs to
             // 4-bit pictures.
             s.compression = 2;
             s.bitsPerPixel = 4;
         })),
         true},
        {"EmbeddedJpeg", makeBmp(with([](BmpFields& s) {
             s.compression = 4;
             s.bitsPerPixel = 24;
         })),
         true},
        {"EmbeddedPng", makeBmp(with([](BmpFields& s) {
             // The format pairs embedded PNG data with a depth of 0, so this zero is part of a
             // consistent header, unlike the one in ZeroBits.
             s.compression = 5;
             s.bitsPerPixel = 0;
         })),
         true},
        {"BitFieldsOn8Bit", makeBmp(with([](BmpFields& s) { s.compression = 3; })), true},
        {"BitFieldsOfTenBits", bitFields32({0x3FF00000, 0x000FFC00, 0x000003FF}), true},
        {"BitFieldsNotOnBytes", bitFields32({0xFF000000, 0x00000FF0, 0x00FF0000}), true},
        {"BitFieldsTwiceTheSameByte", bitFields32({0x00FF0000, 0x00FF0000, 0x000000FF}), true},
        {"BitFieldsMasksMissing", truncated(bitFields32({0x00FF0000}), 62), true},
        // Below 59 bytes, or without the signature, the file is no picture and says nothing.
        {"FiftyEightBytes", truncated(makeBmp(sample8Bit()), 58), false},
        {"Empty", std::string(), false},
        {"NoSignature", notBm, false},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, Refused, testing::ValuesIn(refusedCases()),
                         [](const testing::TestParamInfo<RefusedCase>& info) {
                             return info.param.name;
                         });

// ---- reading and converting in one pass ----

bool samePicture(const Picture& a, const Picture& b) {
    // Compares field by field, so a field added to Picture goes unchecked until it is added here.
    return a.fileName == b.fileName && a.rowLength == b.rowLength && a.width == b.width &&
           a.height == b.height && a.bitsPerPixel == b.bitsPerPixel && a.fileSize == b.fileSize &&
           a.xPelsPerMeter == b.xPelsPerMeter && a.yPelsPerMeter == b.yPelsPerMeter &&
           a.colours == b.colours && a.pixelDataSize == b.pixelDataSize;
}

// The one-pass reading of the bytes gives what readBmpBytes and toBlackAndWhite give.
void expectOnePassAsTwoSteps(const std::string& bytes) {
    // The two-step result is the reference. Its recorder is already gone when this call returns,
    // so its messages do not mix with those of the one-pass reading.
    ReadResult twoSteps = read(bytes);
    Picture converted;
    std::vector<uint8_t> convertedPixels;
    if (twoSteps.ok) {
        ASSERT_TRUE(toBlackAndWhite(twoSteps.picture, twoSteps.buffers.palette,
                                    twoSteps.buffers.pixels, converted, convertedPixels));
    }
    // From here on this variable hides the function read, so the two-step reading has to come
    // first.
    Picture read;
    Picture result;
    std::vector<uint8_t> pixels;
    platform::RecordingMessageService messages;
    EXPECT_EQ(readBlackAndWhiteBmpBytes(bytesOf(bytes), read, result, pixels), twoSteps.ok);
    EXPECT_EQ(messages.texts(), twoSteps.messages);
    // For a refused file the result and the messages must agree; the contents of the outputs are
    // not compared.
    if (!twoSteps.ok)
        return;
    EXPECT_TRUE(samePicture(read, twoSteps.picture));
    EXPECT_TRUE(samePicture(result, converted));
    EXPECT_TRUE(pixels == convertedPixels);
}

// Pictures of more rows than one piece of the one-pass reading takes, with rows of every
// depth, padded and not, bottom-up and top-down.
std::vector<std::pair<std::string, BmpFields>> manyRowPictures() {
    // A fixed seed makes the generator produce the same sequence in each run, so a failure can be
    // repeated.
    std::mt19937 random(5);
    // The generator is captured by reference and moves on with each call, so adding or reordering
    // calls changes the bytes of the pictures that follow.
    const auto rows = [&](int32_t count, std::size_t length) {
        std::vector<std::vector<uint8_t>> made(static_cast<std::size_t>(count),
                                               std::vector<uint8_t>(length));
        for (std::vector<uint8_t>& row : made)
            for (uint8_t& byte : row)
                byte = uint8_t(random());
        return made;
    };
    std::vector<PaletteEntry> greys;
    for (int i = 0; i < 256; ++i)
        greys.push_back({uint8_t(i), uint8_t(i), uint8_t(i), 0});
    std::vector<PaletteEntry> mixed = greys;
    // After shuffling, white is no longer the upper half of the indices, so comparing the index
    // with 128 would give wrong colours.
    std::shuffle(mixed.begin(), mixed.end(), random);
    std::vector<std::pair<std::string, BmpFields>> pictures;
    BmpFields grey{.width = 2999, .height = 700, .bitsPerPixel = 8, .palette = greys};
    // Rows of 2999 bytes need one byte of padding to reach a multiple of 4.
    grey.rows = rows(700, 2999);
    pictures.emplace_back("GreyPalette", grey);
    // Copies the pixels as well, so the palette is what differs from the picture before.
    BmpFields allWhite = grey;
    allWhite.palette.assign(256, white);
    pictures.emplace_back("AllWhitePalette", allWhite);
    BmpFields allBlack = grey;
    allBlack.palette.assign(256, black);
    pictures.emplace_back("AllBlackPalette", allBlack);
    BmpFields shuffled = grey;
    shuffled.palette = mixed;
    // The negative height means top-down rows, so the same stored bytes now show the image turned
    // over.
    shuffled.height = -700;
    pictures.emplace_back("ShuffledPaletteTopDown", shuffled);
    BmpFields oneBit{.width = 30001, .height = 100, .bitsPerPixel = 1, .palette = {white, black}};
    // 30001 bits need 3751 bytes, and the last byte holds a single pixel in its highest bit.
    oneBit.rows = rows(100, 3751);
    pictures.emplace_back("OneBitWide", oneBit);
    BmpFields trueColour{.width = 1001, .height = -700, .bitsPerPixel = 24};
    // 1001 pixels of 3 bytes make 3003, padded to 3004.
    trueColour.rows = rows(700, 3003);
    pictures.emplace_back("TrueColourTopDown", trueColour);
    BmpFields bitFields{.width = 513,
                        .height = 1100,
                        .bitsPerPixel = 32,
                        .compression = 3,
                        .headerSize = 56,
                        .masks = {0xFF000000, 0x00FF0000, 0x0000FF00}};
    // 513 pixels of 4 bytes make 2052, a multiple of 4, so these rows have no padding. The masks
    // put the unused byte first, so each pixel has to be rearranged.
    bitFields.rows = rows(1100, 2052);
    pictures.emplace_back("BitFieldsRearranged", bitFields);
    return pictures;
}

TEST(ReadBlackAndWhiteBmp, GivesWhatReadingAndConvertingGive) {
    for (const auto& [name, fields] : manyRowPictures()) {
        SCOPED_TRACE(name);
        expectOnePassAsTwoSteps(makeBmp(fields));
    }
    for (const RefusedCase& c : refusedCases()) {
        SCOPED_TRACE(c.name);
        expectOnePassAsTwoSteps(c.bytes);
    }
    // 59 bytes is the shortest length that counts as a damaged picture rather than no picture. It
    // ends inside the palette, since the headers take 54 bytes and the two entries 8 more.
    for (const std::string& bytes :
         {makeBmp(sample8Bit()), truncated(makeBmp(sample8Bit()), 59),
          makeBmp(with([](BmpFields& s) { s.appendix = std::string(40, 'A'); }))})
        expectOnePassAsTwoSteps(bytes);
}

TEST(ReadBlackAndWhiteBmp, FromFileNamesBothPicturesAndReportsMissingFiles) {
    const std::filesystem::path dir = test::makeTempDir();
    const std::string path = (dir / "sample.bmp").string();
    test::writeFile(path, makeBmp(sample8Bit()));
    Picture read;
    Picture result;
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(readBlackAndWhiteBmp(path, read, result, pixels));
    // Both pictures carry the path, the one describing the file as read and the converted one.
    EXPECT_EQ(read.fileName, path);
    EXPECT_EQ(result.fileName, path);
    EXPECT_EQ(result.width, 3);

    // Created after the successful reading, so the list holds just the message about the missing
    // file.
    platform::RecordingMessageService messages;
    EXPECT_FALSE(readBlackAndWhiteBmp((dir / "missing.bmp").string(), read, result, pixels));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("文件不存在!")});
}

TEST(ReadBmp, FromFileNamesThePictureAndReportsMissingFiles) {
    const std::filesystem::path dir = test::makeTempDir();
    const std::string path = (dir / "sample.bmp").string();
    test::writeFile(path, makeBmp(sample8Bit()));
    Picture picture;
    PictureBuffers buffers;
    ASSERT_TRUE(readBmp(path, picture, buffers));
    EXPECT_EQ(picture.fileName, path);
    EXPECT_EQ(picture.width, 3);

    platform::RecordingMessageService messages;
    EXPECT_FALSE(readBmp((dir / "missing.bmp").string(), picture, buffers));
    EXPECT_FALSE(readBmp(dir.string(), picture, buffers)); // a folder is no file
    // One message for the missing file and one for the folder, so both count as files that do not
    // exist.
    EXPECT_EQ(messages.texts(),
              (QStringList{QStringLiteral("文件不存在!"), QStringLiteral("文件不存在!")}));
    EXPECT_EQ(messages.captions(), (QStringList{"Message", "Message"}));
}

// ---- writing ----

TEST(WriteBmp, ConvertedPictureReadsBackIdenticallyHereAndInQt) {
    BmpFields fields{
        .width = 5, .height = 3, .bitsPerPixel = 24, .xPelsPerMeter = 0, .yPelsPerMeter = 5000};
    // Rows from the bottom, in black and white pixels of three equal bytes: "#.#.#", ".#.#." and
    // "##..#". The three rows differ, so a turned-over image would show.
    fields.rows = {{0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0},
                   {255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 255, 255},
                   {0, 0, 0, 0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0}};
    const ReadResult source = read(makeBmp(fields));
    ASSERT_TRUE(source.ok);
    Picture converted;
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(toBlackAndWhite(source.picture, source.buffers.palette, source.buffers.pixels,
                                converted, pixels));
    // Pixel values 0 and 255 are indices once written, so the palette must map them to black and
    // white.
    const Palette grey = greyPalette();
    // writeBmp takes its destination from the picture, and this one was read from memory and has
    // no name yet.
    converted.fileName = (test::makeTempDir() / "written.bmp").string();
    ASSERT_TRUE(writeBmp(converted, pixels, grey));

    Picture again;
    PictureBuffers buffers;
    ASSERT_TRUE(readBmp(converted.fileName, again, buffers));
    EXPECT_EQ(again.fileName, converted.fileName);
    EXPECT_EQ(again.width, converted.width);
    EXPECT_EQ(again.height, converted.height);
    EXPECT_EQ(again.bitsPerPixel, 8);
    EXPECT_EQ(again.rowLength, converted.rowLength);
    EXPECT_EQ(again.fileSize, converted.fileSize);
    // The resolution of 0 was replaced when the source was read, and the written file must carry
    // the replacement.
    EXPECT_EQ(again.xPelsPerMeter, 40000);
    EXPECT_EQ(again.yPelsPerMeter, 5000);
    EXPECT_EQ(again.colours, 256);
    EXPECT_EQ(again.pixelDataSize, converted.pixelDataSize);
    EXPECT_EQ(buffers.pixels, pixels);
    EXPECT_EQ(buffers.palette, grey);
    // Ties the size in the header to the file on disk: 1078 bytes before the pixels plus 24 of
    // pixels, 1102 in all.
    EXPECT_EQ(std::filesystem::file_size(converted.fileName), uint64_t(converted.fileSize));

    // Qt reads the file independently, so a mistake shared by the reader and the writer here would
    // still show.
    QImageReader reader(QString::fromStdString(converted.fileName));
    EXPECT_EQ(reader.format(), "bmp");
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    ASSERT_EQ(image.width(), 5);
    ASSERT_EQ(image.height(), 3);
    EXPECT_EQ(image.dotsPerMeterX(), 40000);
    // Rows from the top: the last stored row first.
    const std::vector<std::string> expected = {"##..#", ".#.#.", "#.#.#"};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            EXPECT_EQ(image.pixel(x, y), expected[std::size_t(y)][std::size_t(x)] == '#'
                                             ? qRgb(0, 0, 0)
                                             : qRgb(255, 255, 255));
        }
    }
}

TEST(WriteBmp, SourcePicturesOfEveryDepthRoundTrip) {
    // Nine pixels spill into a second byte, where just the highest bit belongs to the picture.
    BmpFields oneBit{.width = 9,
                     .height = 2,
                     .bitsPerPixel = 1,
                     .palette = {black, white},
                     .rows = {{0xA5, 0x80}, {0x0F, 0x00}}};
    BmpFields eightBit = sample8Bit();
    BmpFields trueColour{.width = 2,
                         .height = 2,
                         .bitsPerPixel = 24,
                         .rows = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}}};
    for (const BmpFields& fields : {oneBit, eightBit, trueColour}) {
        SCOPED_TRACE(fields.bitsPerPixel);
        const std::string original = makeBmp(fields);
        ReadResult source = read(original);
        ASSERT_TRUE(source.ok);
        source.picture.fileName = (test::makeTempDir() / "copy.bmp").string();
        ASSERT_TRUE(writeBmp(source.picture, source.buffers.pixels, source.buffers.palette));
        // Byte for byte the same file, so headers, palette size, padding and row order must all
        // survive reading and writing.
        EXPECT_EQ(test::readFile(source.picture.fileName), original);
    }
}

TEST(WriteBmp, RefusesInconsistentPicturesAndReportsUncreatableFiles) {
    ReadResult source = read(makeBmp(sample8Bit()));
    ASSERT_TRUE(source.ok);
    const std::filesystem::path dir = test::makeTempDir();
    // Covers all three attempts below; the first two must add nothing to it.
    platform::RecordingMessageService messages;

    Picture wrongSize = source.picture;
    wrongSize.fileName = (dir / "wrong.bmp").string();
    // One byte more than the headers, palette and pixels add up to.
    wrongSize.fileSize += 1;
    EXPECT_FALSE(writeBmp(wrongSize, source.buffers.pixels, source.buffers.palette));
    Picture shortPixels = source.picture;
    // Uses the same path as the attempt before, so one look at the disk shows that neither refusal
    // created a file.
    shortPixels.fileName = wrongSize.fileName;
    EXPECT_FALSE(
        writeBmp(shortPixels, std::span(source.buffers.pixels).first(3), source.buffers.palette));
    EXPECT_FALSE(std::filesystem::exists(wrongSize.fileName));
    EXPECT_TRUE(messages.texts().isEmpty());

    Picture nowhere = source.picture;
    // The folder "missing" does not exist, so the file cannot be created there. The picture itself
    // is consistent, which is why this failure is reported and the earlier ones are silent.
    nowhere.fileName = (dir / "missing" / "x.bmp").string();
    EXPECT_FALSE(writeBmp(nowhere, source.buffers.pixels, source.buffers.palette));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("无法创建该文件!")});
}

// ---- third-party files ----

// Every third-party picture opens or is refused with the picture's message; those that open
// convert to the same black and white as Qt's own reading of the file.
TEST(ReadBmp, ThirdPartyFilesOpenOrAreRefused) {
    const auto files = test::corpusFiles("bmp");
    if (files.empty())
        GTEST_SKIP() << "no corpus";
    // Counted so that the test cannot pass by refusing the whole corpus; the check at the end
    // needs more than 20 opened files.
    int opened = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        // Holds for refused files too, since the helper compares the outcome and the messages.
        expectOnePassAsTwoSteps(test::readFile(file));
        ReadResult result;
        {
            // The inner scope ends the recording once the file has been read, before the
            // conversion and comparison.
            platform::RecordingMessageService messages;
            result.ok = readBmp(file.string(), result.picture, result.buffers);
            result.messages = messages.texts();
        }
        if (!result.ok) {
            // Silence only for what is no picture at all: 58 bytes or less, or no signature.
            const std::string bytes = test::readFile(file);
            const bool noPicture = bytes.size() <= 58 || bytes.compare(0, 2, "BM") != 0;
            EXPECT_EQ(result.messages, noPicture ? QStringList{} : QStringList{invalidBitmap});
            continue;
        }
        ++opened;
        EXPECT_TRUE(result.messages.isEmpty());
        const std::vector<std::string> rows = blackAndWhite(result);
        // Stops the whole test, not just this file, because the comparison below indexes rows by
        // the image's height.
        ASSERT_EQ(rows.size(), std::size_t(result.picture.height));
        // Malformed files have no one right reading to compare with.
        QImage image;
        // Files that Qt cannot load, or reads at another size, are left out as well; equal sizes
        // also keep the pixel loops within rows.
        if (file.filename().string().starts_with("bad_") || result.picture.bitsPerPixel == 1 ||
            !image.load(QString::fromStdString(file.string())) ||
            image.width() != result.picture.width || image.height() != result.picture.height)
            continue; // the 1-bit rule follows the palette, not the colours
        int differing = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb colour = image.pixel(x, y);
                // The weights add up to 100, so whole numbers suffice and the limit of 128 becomes
                // 12800. Grey 128 gives exactly 12800 and is white; pure red gives 30 * 255 = 7650
                // and is black.
                const int hundredths = 30 * qRed(colour) + 59 * qGreen(colour) + 11 * qBlue(colour);
                const char expected = hundredths >= 12800 ? '.' : '#';
                // Differences are added up, so a wrong picture gives one failure with a count
                // instead of one for each pixel.
                differing += rows[std::size_t(y)][std::size_t(x)] != expected;
            }
        }
        EXPECT_EQ(differing, 0);
    }
    EXPECT_GT(opened, 20);
}

} // namespace
} // namespace brenvox
