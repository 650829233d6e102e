// The plot writer's text, its scaling and y reference, and reading it back.
#include "formats/PlotWriter.h"
#include "formats/PlotReader.h"
#include "model/RingOps.h"
#include "platform/MessageService.h"
#include "support/Drawing.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>

#include <filesystem>

namespace brenvox {
namespace {

using test::buildDrawing;
using test::Corners;

// Checks the plot text three ways: against literal text, by reading it back with PlotReader, and
// by handing it to an external converter. Drawings are built from corner lists into a LayerRing,
// and the writer gets the ring's head with a source and a target resolution. The expected text is
// split into a fixed opening, held here once, and the part that depends on the drawing. Tests that
// save a plot must create the target file first, because writePlotFile refuses a path where no
// file exists.
constexpr std::string_view header =
    "IN;\nVS32,1;\nVS32,2;\nVS32,3;\nVS32,4;\nVS32,5;\nVS32,6;\nVS32,7;\nVS32,8;\n"
    "WU0;\nPW0.350,1;\nPW0.350,2;\nPW0.350,3;\nPW0.350,4;\nPW0.350,5;\nPW0.350,6;\nPW0.350,7;\n"
    "PW0.350,8;\n";

// Cuts off the fixed opening so that the cases state only what varies. A wrong opening is recorded
// as a failure and the rest is still returned. Text shorter than the opening makes substr throw,
// so empty output cannot go through here.
std::string body(const std::string& text) {
    EXPECT_EQ(text.substr(0, header.size()), header);
    return text.substr(header.size());
}

// The expected y is (reference - y) * target / source, where the reference is the drawing's
// largest y but not less than 0. In the scaled case the reference is 508, so y 0 becomes 508 *
// 1000 / 1016 = 500.
TEST(PlotWriter, WritesPensPathsAndTurnsYOver) {
    struct Case {
        const char* name;
        std::vector<test::LayerSpec> drawing;
        int source;
        int target;
        std::string expected;
    };
    // In the last case the factor is 2 and the reference 1, so the one-corner path at (2, 0) lands
    // on (4, 2) and still gets a PD to its own position. LT is repeated per path, SP only per
    // layer.
    const Case cases[] = {
        {"one path, same resolution",
         {{3, {{{0, 0}, {10, 0}, {10, 5}}}}},
         1016,
         1016,
         "SP3;\nLT;\nPU0.00000000 5.00000000;\nPD10.00000000 5.00000000;\n"
         "PD10.00000000 0.00000000;\nSP0;"},
        {"scaled to another resolution",
         {{1, {{{0, 0}, {1016, 508}}}}},
         1016,
         1000,
         "SP1;\nLT;\nPU0.00000000 500.00000000;\nPD1000.00000000 0.00000000;\nSP0;"},
        {"closed path repeats its first point",
         {{2, {{{0, 0}, {4, 0}, {4, 4}, {0, 0}}}}},
         1,
         1,
         "SP2;\nLT;\nPU0.00000000 4.00000000;\nPD4.00000000 4.00000000;\n"
         "PD4.00000000 0.00000000;\nPD0.00000000 4.00000000;\nSP0;"},
        {"negative y uses reference 0",
         {{1, {{{1, -2}, {3, -4}}}}},
         1016,
         1016,
         "SP1;\nLT;\nPU1.00000000 2.00000000;\nPD3.00000000 4.00000000;\nSP0;"},
        {"two pens, two paths",
         {{1, {{{0, 1}, {1, 1}}, {{2, 0}}}}, {5, {{{0, 0}, {0, 1}}}}},
         1,
         2,
         "SP1;\nLT;\nPU0.00000000 0.00000000;\nPD2.00000000 0.00000000;\nLT;\n"
         "PU4.00000000 2.00000000;\nPD4.00000000 2.00000000;\nSP5;\nLT;\n"
         "PU0.00000000 2.00000000;\nPD0.00000000 0.00000000;\nSP0;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayerRing ring = buildDrawing(c.drawing);
        EXPECT_EQ(body(plotText(ring.head(), c.source, c.target)), c.expected);
    }
    // No drawing gives no text at all, not even the opening, hence the direct comparison without
    // body().
    EXPECT_EQ(plotText(nullptr, 1016, 1016), "");
}

TEST(PlotWriter, ReadsBackAsTheSameDrawing) {
    // The fractions .25, .5 and .125 are exact in binary, so the comparison after the round trip
    // needs no tolerance.
    LayerRing ring = buildDrawing({{1, {{{0, 0}, {100.25, 0}, {100.25, 50.5}}, {{7, 7}, {8, 9}}}},
                                   {4, {{{3, 9}, {0, 12}, {5, 12.125}}}}});
    const auto file = test::makeTempDir() / "drawing.plt";
    test::writeFile(file, "");
    ASSERT_TRUE(writePlotFile(ring.head(), file.string(), 1016, 1016));

    PlotReader reader;
    LayerRing read = reader.readPlotFile(file.string());
    ASSERT_FALSE(read.empty());
    // The file holds y turned over, so the drawings can only be compared once this has run.
    reader.normaliseDrawing(read.head());
    EXPECT_EQ(test::describe(read.head()), test::describe(ring.head()));
}

TEST(PlotWriter, MissingFileIsNotCreatedAndReported) {
    // Must exist before the write: it is not passed to writePlotFile, yet the message is expected
    // to arrive in it.
    platform::RecordingMessageService messages;
    LayerRing ring = buildDrawing({{1, {{{0, 0}, {1, 1}}}}});
    const auto file = test::makeTempDir() / "absent.plt";
    EXPECT_FALSE(writePlotFile(ring.head(), file.string(), 1016, 1016));
    EXPECT_FALSE(std::filesystem::exists(file));
    // Stops the test here on a wrong count, so front() is not called on an empty list.
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts().front(), QStringLiteral("文件不能保存!"));
    EXPECT_EQ(messages.captions().front(), QStringLiteral("Message"));
}

// Another program reads our plot files as plot files: the converter from Debian's hp2xx package,
// which the test command installs, reports every command it ignores and every unexpected event.
TEST(PlotWriter, AnotherPlotReaderAcceptsTheText) {
    if (!std::filesystem::exists("/usr/bin/hp2xx"))
        GTEST_SKIP() << "hp2xx is not installed";
    LayerRing ring = buildDrawing({{1, {{{0, 0}, {400, 0}, {400, 300}, {0, 0}}}},
                                   {3, {{{50, 50}, {60, 70}, {80, 75}}, {{5, 5}, {6, 6}}}}});
    const auto dir = test::makeTempDir();
    const auto file = dir / "drawing.plt";
    test::writeFile(file, "");
    ASSERT_TRUE(writePlotFile(ring.head(), file.string(), 1016, 1016));

    QProcess converter;
    // The report may come on either output channel; merged, one readAll gets it whole.
    converter.setProcessChannelMode(QProcess::MergedChannels);
    converter.start(QStringLiteral("/usr/bin/hp2xx"),
                    {QStringLiteral("-m"), QStringLiteral("svg"), QStringLiteral("-f"),
                     QString::fromStdString((dir / "drawing.svg").string()),
                     QString::fromStdString(file.string())});
    // Also false when the program could not be started, not only after 30 seconds.
    ASSERT_TRUE(converter.waitForFinished(30000));
    const QString report = QString::fromLocal8Bit(converter.readAll());
    EXPECT_EQ(converter.exitCode(), 0) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("HPGL command(s) ignored: 0")))
        << report.toStdString();
    // The pattern allows padding before the count, and the word boundary keeps a longer number
    // starting with 0 from matching.
    EXPECT_TRUE(
        report.contains(QRegularExpression(QStringLiteral("Unexpected event\\(s\\): +0\\b"))))
        << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Pens used: 1 3 "))) << report.toStdString();
    // The file's y points up again: the drawing's box is the same, turned over.
    EXPECT_TRUE(report.contains(QStringLiteral("Coordinate range: (0, 0) ... (400, 300)")))
        << report.toStdString();
    EXPECT_TRUE(std::filesystem::exists(dir / "drawing.svg"));
}

} // namespace
} // namespace brenvox
