// Opening plot files as the document does: messages, the resolution question, the clean-up.
#include "document/DrawingOpening.h"
#include "model/RingOps.h"
#include "platform/MessageService.h"
#include "support/Drawing.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

namespace brenvox {
namespace {

using test::describe;
using test::LayerSpec;

// Opens files and records the messages and how often the resolution was asked.
class Opening : public testing::Test {
protected:
    // The returned path goes straight to open(). Loops reuse a name such as text.plt, so each pass
    // opens the content it has just written.
    std::string write(const std::string& name, const std::string& text) {
        const std::filesystem::path path = m_dir / name;
        test::writeFile(path, text);
        return path.string();
    }

    // Each call starts from a new DrawingOpening, so what a test reads in m_result comes from this
    // opening alone. The answer is passed on as it is, with nullopt standing for a cancelled
    // question. Messages and the question count are not reset here; a loop that checks them per
    // file has to do that itself.
    bool open(const std::string& path, std::optional<int> answer = std::nullopt) {
        OpeningOptions options;
        options.askPlotResolution = [this, answer] {
            ++m_questions;
            return answer;
        };
        m_result = DrawingOpening();
        return openDrawingFile(path, options, m_result);
    }

    std::filesystem::path m_dir = test::makeTempDir("opening");
    platform::RecordingMessageService m_messages;
    DrawingOpening m_result;
    // Adds up over all open() calls of a test until the test sets it back to 0.
    int m_questions = 0;
};

TEST_F(Opening, MissingFileOrFolderIsReported) {
    // A folder exists on disk but cannot be read as a drawing, so it has to give the same message
    // as a path that is not there.
    for (const std::string& path : {(m_dir / "missing.plt").string(), m_dir.string()}) {
        SCOPED_TRACE(path);
        m_messages.clear();
        EXPECT_FALSE(open(path, 1000));
        EXPECT_EQ(m_messages.texts(), QStringList{QStringLiteral("文件不存在!")});
        EXPECT_EQ(m_messages.captions(), QStringList{QStringLiteral("Message")});
        EXPECT_EQ(m_result.kind, DocumentKind::Empty);
        EXPECT_TRUE(m_result.layers.empty());
    }
    // The count covers both passes: an answer was on offer, but a path that fails the file check
    // must not lead to the question.
    EXPECT_EQ(m_questions, 0);
}

TEST_F(Opening, UnrecognisedDataIsReportedOnce) {
    // An empty file, prose, and plot commands that only move with the pen up. The last one names a
    // pen and a position but leaves no line to draw, so it counts as bad data too.
    for (const std::string text : {"", "hello, this is not a drawing\n", "SP1;PU0,0"}) {
        SCOPED_TRACE(text);
        m_messages.clear();
        EXPECT_FALSE(open(write("text.plt", text), 1000));
        EXPECT_EQ(m_messages.texts(), QStringList{QStringLiteral("文件数据有错!")});
        EXPECT_EQ(m_result.kind, DocumentKind::Empty);
    }
    EXPECT_EQ(m_questions, 0);
}

// Plot text is the plot reader's, drawn or not: the stitch readers, which decode any bytes past
// a 512-byte header as stitches, never see it.
TEST_F(Opening, PlotTextNeverOpensAsAStitchFile) {
    // Pen-up moves only, repeated to 2000 bytes or more. That is far beyond a 512-byte header, so
    // a stitch reader would find plenty of records if it were given the file.
    std::string moves = "IN;SP1;";
    while (moves.size() < 2000)
        moves += "PU" + std::to_string(moves.size()) + ",7;";
    EXPECT_FALSE(open(write("moves.plt", moves), 1000));
    EXPECT_EQ(m_messages.texts(), QStringList{QStringLiteral("文件数据有错!")});
    EXPECT_EQ(m_result.kind, DocumentKind::Empty);

    // Without a pen selection the lines are pen 1's, in plotter units as the resolution says.
    std::string lines = "IN;PU0,0;";
    // The growing length serves as the x coordinate: 9, then 15 after the six characters of
    // "PD9,0;", and so on. The line therefore runs one way along y 0.
    while (lines.size() < 2000)
        lines += "PD" + std::to_string(lines.size()) + ",0;";
    m_messages.clear();
    ASSERT_TRUE(open(write("lines.plt", lines), 1016));
    EXPECT_TRUE(m_messages.texts().isEmpty());
    // Two files were opened in this test, but only the second had lines; the refused one asked
    // nothing.
    EXPECT_EQ(m_questions, 1);
    EXPECT_EQ(m_result.resolution, 1016);
    ASSERT_EQ(describe(m_result.layers.head()).size(), 1u);
    EXPECT_EQ(describe(m_result.layers.head())[0].pen, 1);
}

TEST_F(Opening, ResolutionQuestionSetsOrKeepsTheResolution) {
    // The box runs from 100,50 to 300,250, which makes both width and height 200. The drawing is
    // moved to the origin and y is turned over: 100,50 becomes 0,200 because 250 - 50 = 200, and
    // 300,250 becomes 200,0.
    const std::string path = write("a.plt", "SP1;PU100,50;PD300,250;SP0;");
    // The last case is a cancelled question: the file still opens and keeps 1016. The answer
    // changes only the resolution, so the size and corners checked below are the same in every
    // case.
    const std::pair<std::optional<int>, double> cases[] = {
        {1000, 1000.0}, {1016, 1016.0}, {1234, 1234.0}, {std::nullopt, 1016.0}};
    for (const auto& [answer, resolution] : cases) {
        SCOPED_TRACE(answer ? std::to_string(*answer) : "cancelled");
        m_questions = 0;
        ASSERT_TRUE(open(path, answer));
        EXPECT_EQ(m_questions, 1);
        EXPECT_EQ(m_result.kind, DocumentKind::Vector);
        EXPECT_EQ(m_result.resolution, resolution);
        EXPECT_EQ(m_result.width, 200);
        EXPECT_EQ(m_result.height, 200);
        EXPECT_EQ(m_result.scaleDivisor, 1);
        const std::vector<LayerSpec> layers = describe(m_result.layers.head());
        ASSERT_EQ(layers.size(), 1u);
        EXPECT_EQ(layers[0].paths, (std::vector<test::Corners>{{{0, 200}, {200, 0}}}));
    }
    EXPECT_TRUE(m_messages.texts().isEmpty());
}

TEST_F(Opening, WithoutAQuestionTheResolutionStays) {
    OpeningOptions options; // nobody to ask: counts as cancelled
    ASSERT_TRUE(openDrawingFile(write("a.plt", "SP1;PU0,0;PD5,5;SP0;"), options, m_result));
    EXPECT_EQ(m_result.resolution, 1016.0);
}

// Pieces that meet are joined for plot files; a document file's plot part is taken as it is.
TEST_F(Opening, DocumentFilesAreNeitherAskedNorJoined) {
    // Two strokes that share the point 10,0. With y turned over they are 0,10 to 10,10 and 10,10
    // to 10,0; joining makes one path of three corners, otherwise two paths of two corners remain.
    const std::string text = "SP1;PU0,0;PD10,0;PU10,0;PD10,10;SP0;";
    ASSERT_TRUE(open(write("pieces.plt", text), 1000));
    EXPECT_EQ(m_questions, 1);
    EXPECT_EQ(describe(m_result.layers.head())[0].paths,
              (std::vector<test::Corners>{{{0, 10}, {10, 10}, {10, 0}}}));

    for (const std::string name : {"A.CARVE", "b.Carve", "c.carve"}) {
        SCOPED_TRACE(name);
        // The plot file above has already counted one question.
        m_questions = 0;
        ASSERT_TRUE(open(write(name, text), 1000));
        EXPECT_EQ(m_questions, 0);
        // The offered 1000 must not get through, because the question is not put for this kind of
        // file.
        EXPECT_EQ(m_result.resolution, 1016.0);
        EXPECT_EQ(m_result.kind, DocumentKind::Vector);
        EXPECT_EQ(describe(m_result.layers.head())[0].paths,
                  (std::vector<test::Corners>{{{0, 10}, {10, 10}}, {{10, 10}, {10, 0}}}));
    }
}

TEST(CarveExtension, IsTheWholeExtensionInAnyCase) {
    // Only what follows the last dot of the file name counts. A dot in a folder name does not help
    // "dir.carve/g", and "/x/.carve" passes although nothing stands before the dot;
    // std::filesystem's extension() would return an empty string for that name.
    const std::pair<const char*, bool> cases[] = {
        {"A.CARVE", true},   {"dir/b.cArVe", true}, {"c.carve", true},      {"d.carve.plt", false},
        {"e.carvex", false}, {"f.arve", false},     {"dir.carve/g", false}, {"carve", false},
        {"h.", false},       {"/x/.carve", true},
    };
    for (const auto& [name, carve] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(hasCarveExtension(name), carve);
    }
}

TEST_F(Opening, OversizedDrawingIsReduced) {
    ASSERT_TRUE(open(write("big.plt", "SP1;PU0,0;PD20000,10000;SP0;"), 1016));
    // Lengths and resolution are divided by the same 2: 20000 units at 1016 and 10000 units at 508
    // are the same real size. Changing one without the other would change the size of the finished
    // work.
    EXPECT_EQ(m_result.scaleDivisor, 2);
    EXPECT_EQ(m_result.resolution, 508.0);
    const Path& path = *m_result.layers.head()->paths;
    EXPECT_EQ(path.boxMax.x, 10000.0);
    EXPECT_EQ(path.boxMax.y, 5000.0);
}

// Every third-party plot file either opens into a sound drawing or is reported as unreadable.
TEST_F(Opening, CorpusFilesOpenSoundlyOrAreReported) {
    const auto files = test::corpusFiles("hpgl");
    if (files.empty())
        GTEST_SKIP() << "no corpus beside the checkout";
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        m_messages.clear();
        if (open(file.string(), 1016)) {
            EXPECT_TRUE(m_messages.texts().isEmpty());
            EXPECT_EQ(m_result.kind, DocumentKind::Vector);
            // Fatal, because the checks below walk the ring from its head.
            ASSERT_FALSE(m_result.layers.empty());
            EXPECT_TRUE(checkLinks(m_result.layers.head()));
            EXPECT_TRUE(test::boxesEnclosePoints(m_result.layers.head()));
            // Zero is allowed: a drawing of one horizontal or vertical line has no extent in the
            // other direction.
            EXPECT_GE(m_result.width, 0.0);
            EXPECT_GE(m_result.height, 0.0);
        } else {
            EXPECT_EQ(m_messages.texts(), QStringList{QStringLiteral("文件数据有错!")});
            EXPECT_EQ(m_result.kind, DocumentKind::Empty);
        }
    }
}

} // namespace
} // namespace brenvox
