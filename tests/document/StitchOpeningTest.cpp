// Opening stitch files as the document does: which reader wins, resolution, size, messages.
#include "document/DrawingOpening.h"
#include "model/CleanUp.h"
#include "model/RingOps.h"
#include "platform/MessageService.h"
#include "support/Drawing.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace brenvox {
namespace {

// The leading "LA:" makes the file look like a stitch file. The padding brings the header to
// exactly 512 bytes, so whatever a test appends starts where the records are read.
std::string stitchHeader() {
    std::string text = "LA:fixture         \rST:      4\rCO:  2\r";
    text.resize(512, ' ');
    return text;
}

// Lists the pens in ring order, so a comparison checks the order of the layers as well as their
// pens.
std::vector<uint16_t> pensOf(const LayerRing& layers) {
    std::vector<uint16_t> pens;
    for (const PenLayer& layer : layers.nodes())
        pens.push_back(layer.pen);
    return pens;
}

class StitchOpening : public testing::Test {
protected:
    std::string write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = m_dir / name;
        test::writeFile(path, bytes);
        return path.string();
    }

    bool open(const std::string& path) {
        OpeningOptions options;
        // The answer 1000 differs from both stitch resolutions, so a stitch file wrongly treated
        // as a plot file would show up in the resolution as well as in the count.
        options.askPlotResolution = [this] {
            ++m_questions;
            return std::optional<int>(1000);
        };
        m_result = DrawingOpening();
        return openDrawingFile(path, options, m_result);
    }

    // Holds for a test that has opened one file successfully: messages and questions are expected
    // to be none since the test began.
    void expectVectorDrawing(double resolution, double width, double height,
                             const std::vector<uint16_t>& pens) {
        EXPECT_EQ(m_result.kind, DocumentKind::Vector);
        EXPECT_EQ(m_result.resolution, resolution);
        EXPECT_EQ(m_result.width, width);
        EXPECT_EQ(m_result.height, height);
        EXPECT_EQ(pensOf(m_result.layers), pens);
        EXPECT_TRUE(checkLinks(m_result.layers.head()));
        EXPECT_TRUE(test::boxesEnclosePoints(m_result.layers.head()));
        EXPECT_TRUE(m_messages.texts().isEmpty());
        EXPECT_EQ(m_questions, 0); // only plot files ask for a resolution
    }

    std::filesystem::path m_dir = test::makeTempDir("stitch-opening");
    platform::RecordingMessageService m_messages;
    DrawingOpening m_result;
    int m_questions = 0;
};

TEST_F(StitchOpening, DstDesignHasResolution1016) {
    // x+1 (4 units), y+9 (36 units), a colour change, then x-3 twice.
    std::string file = stitchHeader();
    // Each record is built with its length of 3, because many contain zero bytes that would end a
    // C string early.
    file += std::string("\x00\x00\x03", 3) + std::string("\x01\x00\x03", 3) +
            std::string("\x20\x00\xC3", 3) + std::string("\x00\x02\x03", 3) +
            std::string("\x00\x02\x03", 3) + std::string("\x00\x00\xF3", 3);
    ASSERT_TRUE(open(write("design.dst", file)));
    // In x the needle reaches 4 and then goes back by 12 twice to -20, which makes a width of 24;
    // the 36 is the single y move. The colour change starts the second pen.
    expectVectorDrawing(1016, 24, 36, {1, 2});
}

TEST_F(StitchOpening, DsbDesignHasResolution254) {
    // Its header also marks it as DST; the DSB reader is asked first.
    std::string file = stitchHeader();
    file += std::string("\x80\x00\x05", 3) + std::string("\x80\x07\x00", 3) +
            std::string("\x89\x00\x00", 3) + std::string("\xA0\x00\x01", 3) +
            std::string("\xA0\x00\x02", 3) + std::string("\xF8\x00\x00", 3);
    ASSERT_TRUE(open(write("design.dsb", file)));
    // A DSB step stays one unit, while a DST step becomes 4. As 1016 is 4 times 254, equal steps
    // have the same real size in both formats.
    expectVectorDrawing(254, 5, 7, {1, 2});
}

TEST_F(StitchOpening, TextThatStartsLikeAStitchHeader) {
    // Text shorter than the header has no records and is reported once.
    for (const std::string text : {"LA:", "LA: shopping list\r\nmilk\r\n"}) {
        SCOPED_TRACE(text);
        m_messages.clear();
        m_result = DrawingOpening();
        EXPECT_FALSE(open(write("notes.txt", text)));
        EXPECT_EQ(m_messages.texts(), QStringList{QStringLiteral("文件数据有错!")});
        EXPECT_EQ(m_result.kind, DocumentKind::Empty);
        EXPECT_TRUE(m_result.layers.empty());
    }
    // Beyond the header every 3 bytes of text decode as DST stitches: a drawing, soundly built.
    m_messages.clear();
    // The file has 603 bytes, so 91 follow the header: 30 whole records and one byte left over,
    // which must do no harm.
    ASSERT_TRUE(open(write("notes.txt", "LA:" + std::string(600, 'x'))));
    EXPECT_EQ(m_result.resolution, 1016);
    EXPECT_TRUE(checkLinks(m_result.layers.head()));
    EXPECT_TRUE(m_messages.texts().isEmpty());
}

TEST_F(StitchOpening, CorpusFilesOpenWithTheirReadersResolution) {
    // Each file is paired with the resolution of the reader that should win; a DSB file taken by
    // the DST reader would come out as 1016 instead of 254.
    std::vector<std::pair<std::filesystem::path, double>> files;
    for (const auto& file : test::corpusFiles("dst"))
        files.emplace_back(file, 1016);
    for (const auto& file : test::corpusFiles("dsb"))
        files.emplace_back(file, 254);
    if (files.empty())
        GTEST_SKIP() << "no corpus";
    for (const auto& [file, resolution] : files) {
        SCOPED_TRACE(file.string());
        // Unlike the plot corpus, no file here may be refused.
        ASSERT_TRUE(open(file.string()));
        EXPECT_EQ(m_result.kind, DocumentKind::Vector);
        EXPECT_EQ(m_result.resolution, resolution);
        EXPECT_TRUE(checkLinks(m_result.layers.head()));
        const Bounds bounds = drawingBounds(m_result.layers.head());
        // The recomputed bounds must not be negative although stitches move both ways from their
        // start, so the drawing has to be shifted after reading.
        EXPECT_GE(bounds.minX, 0);
        EXPECT_GE(bounds.minY, 0);
    }
    // Nothing clears the messages in the loop, so this covers every file.
    EXPECT_TRUE(m_messages.texts().isEmpty());
}

} // namespace
} // namespace brenvox
