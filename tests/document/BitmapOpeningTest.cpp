// Opening BMP pictures as bitmap documents: conversion, resolution, the bitmap defaults.
#include "document/DrawingOpening.h"
#include "platform/MessageService.h"
#include "support/BmpFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace brenvox {
namespace {

using test::BmpFields;

// Writes small pictures into a temporary folder, opens them with openDrawingFile and checks the
// result it fills in. Tests chain makeBmp, write and open; afterwards m_result holds the drawing
// and m_messages the texts shown meanwhile. picture supplies the common image, in which only the
// horizontal resolution varies.
class BitmapOpening : public testing::Test {
protected:
    std::string write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = m_dir / name;
        test::writeFile(path, bytes);
        return path.string();
    }
    // Starts from a fresh result each time, so that a second opening in the same test cannot pass
    // on values left by the first.
    bool open(const std::string& path) {
        m_result = DrawingOpening();
        return openDrawingFile(path, OpeningOptions{}, m_result);
    }

    // A 3 x 2 true-colour picture: the bottom row white, black, white; the top row black,
    // black, white.
    static BmpFields picture(int32_t pelsPerMeter) {
        BmpFields fields;
        fields.width = 3;
        fields.height = 2;
        fields.bitsPerPixel = 24;
        fields.xPelsPerMeter = pelsPerMeter;
        // Fixed and different from the horizontal values used, so a resolution taken from the
        // wrong axis would show.
        fields.yPelsPerMeter = 1000;
        // BMP files store the bottom row first, so the first list is the bottom row. Each pixel is
        // three bytes.
        fields.rows = {{255, 255, 255, 0, 0, 0, 255, 255, 255}, {0, 0, 0, 0, 0, 0, 255, 255, 255}};
        return fields;
    }

    std::filesystem::path m_dir = test::makeTempDir("bitmap");
    // Collects message texts for the tests to compare, in the order they were shown.
    platform::RecordingMessageService m_messages;
    DrawingOpening m_result;
};

TEST_F(BitmapOpening, PlainPictureBecomesABitmapDrawingWithTheBitmapDefaults) {
    ASSERT_TRUE(open(write("picture.bmp", test::makeBmp(picture(2835)))));
    EXPECT_TRUE(m_messages.texts().isEmpty());
    EXPECT_EQ(m_result.kind, DocumentKind::Bitmap);
    EXPECT_EQ(m_result.resolution, 72); // 2835 pixels per metre, 72.009 dots per inch
    EXPECT_EQ(m_result.width, 3);
    EXPECT_EQ(m_result.height, 2);
    EXPECT_TRUE(m_result.layers.empty());

    EXPECT_EQ(m_result.picture.bitsPerPixel, 8);
    // Three pixels of one byte are padded to a multiple of four, so two rows make the 8 bytes
    // checked below.
    EXPECT_EQ(m_result.picture.rowLength, 4);
    EXPECT_EQ(m_result.picture.xPelsPerMeter, 2835);
    EXPECT_EQ(m_result.picture.yPelsPerMeter, 1000);
    ASSERT_EQ(m_result.pixels.size(), 8u);
    const std::vector<uint8_t> rows(m_result.pixels.begin(), m_result.pixels.end());
    // Bytes 3 and 7 are row padding and are left out of the comparison. The bottom row still comes
    // first: 255, 0, 255, then 0, 0, 255.
    EXPECT_EQ((std::vector<uint8_t>{rows[0], rows[1], rows[2], rows[4], rows[5], rows[6]}),
              (std::vector<uint8_t>{255, 0, 255, 0, 0, 255}));
    // The palette has four bytes per entry and is a grey ramp: entry 128 holds 128, entry 255
    // holds 255.
    EXPECT_EQ(m_result.palette[4 * 128], 128);
    EXPECT_EQ(m_result.palette[4 * 255 + 2], 255);

    const EngraveParamTable& table = m_result.params;
    const EngraveParamRecord constructed;
    EXPECT_EQ(table[0].workMode, 1);
    EXPECT_EQ(table[0].number, 0);
    // The samples sit on both sides of the change of mode: records 1 to 256 have mode 5, those
    // from 257 have mode 6, and record 0 stands apart with mode 1.
    for (const int number : {1, 2, 256})
        EXPECT_EQ(table[number].workMode, 5) << number;
    for (const int number : {257, 300, 456})
        EXPECT_EQ(table[number].workMode, 6) << number;
    for (int number = 0; number < engraveParamCount; ++number) {
        SCOPED_TRACE(number);
        const EngraveParamRecord& record = table[number];
        EXPECT_EQ(record.number, number);
        EXPECT_EQ(record.sweepDirection, 1);
        EXPECT_EQ(record.scanPrecision, 72);
        EXPECT_EQ(record.dotting, 1);
        EXPECT_EQ(record.useCount, 0);
        // Fields the defaults do not name keep their construction values.
        EXPECT_EQ(record.halftoneSize, constructed.halftoneSize);
        EXPECT_EQ(record.halftone, 0);
    }
}

// A picture that gives no resolution gets 1016 dots per inch, also written back to its header:
// 40000 pixels per metre times 0.0254 is 1016.
TEST_F(BitmapOpening, ZeroResolutionOpensAt1016DotsPerInch) {
    ASSERT_TRUE(open(write("zero.bmp", test::makeBmp(picture(0)))));
    EXPECT_EQ(m_result.resolution, 1016);
    EXPECT_EQ(m_result.picture.xPelsPerMeter, 40000);
    EXPECT_EQ(m_result.params[0].scanPrecision, 1016);
}

// 30000000 pixels per metre times 0.0254 gives 762000. The resolution keeps that value, while the
// scan precision stops at 32767, the largest signed 16-bit number.
TEST_F(BitmapOpening, AbsurdResolutionSaturatesTheScanPrecision) {
    ASSERT_TRUE(open(write("dense.bmp", test::makeBmp(picture(30000000)))));
    EXPECT_EQ(m_result.resolution, 762000);
    EXPECT_EQ(m_result.params[0].scanPrecision, 32767);
}

// A four-bit picture is refused with a message, then tried as a vector file, which fails with a
// second one. The order of the two texts shows that path.
TEST_F(BitmapOpening, RefusedPictureGoesOnToTheVectorReaders) {
    BmpFields fourBit;
    fourBit.width = 8;
    fourBit.height = 2;
    fourBit.bitsPerPixel = 4;
    fourBit.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    fourBit.rows = {{0x01, 0x10, 0, 0}, {0x10, 0x01, 0, 0}};
    EXPECT_FALSE(open(write("four.bmp", test::makeBmp(fourBit))));
    EXPECT_EQ(m_messages.texts(),
              (QStringList{QStringLiteral("非合法位图!"), QStringLiteral("文件数据有错!")}));
    EXPECT_EQ(m_result.kind, DocumentKind::Empty);

    // A file that is no picture passes the picture reader without a word.
    m_messages.clear();
    ASSERT_TRUE(open(write("drawing.plt", "IN;SP1;PU0,0;PD100,100;")));
    EXPECT_EQ(m_result.kind, DocumentKind::Vector);
    EXPECT_TRUE(m_messages.texts().isEmpty());
}

// The extension is not a picture's, yet the file opens as a bitmap and takes the bitmap defaults.
TEST_F(BitmapOpening, PictureRecognisedByContentWhateverItsName) {
    ASSERT_TRUE(open(write("Picture.CARVE", test::makeBmp(picture(2835)))));
    EXPECT_EQ(m_result.kind, DocumentKind::Bitmap);
    EXPECT_EQ(m_result.params[300].workMode, 6);
}

// With 64 bytes after the picture the kind is still Bitmap, but records 0 and 300 have mode 0
// instead of the 1 and 6 that a plain picture receives.
TEST_F(BitmapOpening, PictureFollowedByAnAppendixDoesNotTakeTheDefaults) {
    BmpFields fields = picture(2835);
    fields.appendix = std::string(64, '\0');
    ASSERT_TRUE(open(write("document.carve", test::makeBmp(fields))));
    EXPECT_EQ(m_result.kind, DocumentKind::Bitmap);
    EXPECT_EQ(m_result.params[0].workMode, 0);
    EXPECT_EQ(m_result.params[300].workMode, 0);
}

} // namespace
} // namespace brenvox
