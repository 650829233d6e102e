// brenvox-cli process, run as a process: the output JSON of plot files with an outline pen and
// a sweep pen, of a picture, and the choices of the engraving output dialog.
#include "CliRun.h"
#include "params/InterfaceSettings.h"
#include "params/ParameterFiles.h"
#include "params/RegMsg.h"
#include "support/BmpFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>
#include <string>

namespace brenvox {
namespace {

using test::CliRun;
using test::runCli;

// Pen 1 draws outlines, pen 2 sweeps one way horizontally at 254 lines per inch (a line every
// 4 units), pen 3 has no output.
void writePenParameters() {
    // Any earlier file goes first, so each test starts from the creation table with just the
    // changes below, whatever ran before it.
    std::filesystem::remove(regMsgPath());
    createOrVerifyRegMsg(regMsgPath(), "x");
    EngraveParamTable table = regMsgCreationTable();
    table[1].outlineSpeed = 6.0f;
    table[2].workMode = 9;
    table[2].sweepDirection = 0;
    table[2].scanPrecision = 254;
    table[2].sweepSpeed = 12.0f;
    table[2].maxDepth = 150;
    table[3].workMode = 0;
    // ASSERT returns from the enclosing function, which must therefore be void; SetUp itself would
    // carry on.
    ASSERT_TRUE(savePenTable(regMsgPath(), table, {}));
}

// The parameter file lies at a path shared with other tests, not in m_dir, so it is written before
// and removed after each test. Drawings go to m_dir, which is new for each fixture object.
class ProcessCli : public testing::Test {
protected:
    void SetUp() override { writePenParameters(); }
    // Later programs of the same directory start with a fresh RegMsg.
    void TearDown() override { std::filesystem::remove(regMsgPath()); }

    QString write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = m_dir / name;
        test::writeFile(path, bytes);
        return QString::fromStdString(path.string());
    }

    // A 10 mm square of pen 1 at x 0 to 10 mm and one of pen 2 at x 20 to 30 mm (1016 per
    // inch), and a line of pen 3.
    QString twoSquares() {
        // At 40 units per millimetre 400, 800 and 1200 are 10, 20 and 30 mm. The line of pen 3
        // runs from corner to corner of the box around both squares, so leaving it out does not
        // change the size of the drawing.
        return write("squares.plt", "SP1;PU0,0;PD400,0,400,400,0,400,0,0;"
                                    "SP2;PU800,0;PD1200,0,1200,400,800,400,800,0;"
                                    "SP3;PU0,0;PD1200,400;SP0;");
    }

    // Meant for runs that should succeed: it appends the resolution and --json to the caller's
    // arguments and expects exit code 0. Output that does not parse is reported and comes back as
    // an empty object, so callers check array sizes before they index.
    QJsonObject process(const QStringList& arguments) {
        const CliRun run = runCli(QStringList{QStringLiteral("process")}
                                  << arguments << QStringLiteral("--plot-resolution")
                                  << QStringLiteral("1016") << QStringLiteral("--json"));
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
        return document.object();
    }

    std::filesystem::path m_dir = test::makeTempDir("process");
};

QJsonArray layersOf(const QJsonObject& output) {
    return output[QStringLiteral("layers")].toArray();
}

// The smallest and largest x of every stretch end of a layer.
std::pair<double, double> xRange(const QJsonValue& layer) {
    // Both ends of a stretch are looked at, as it may run in either direction. A layer without
    // stretches returns the start values, 1e300 and -1e300, which match no expected range.
    double low = 1e300, high = -1e300;
    for (const QJsonValue& path : layer[QStringLiteral("paths")].toArray()) {
        for (const QJsonValue& stretch : path[QStringLiteral("stretches")].toArray()) {
            for (const char* end : {"from", "to"}) {
                const double x = stretch[QLatin1StringView(end)][0].toDouble();
                low = std::min(low, x);
                high = std::max(high, x);
            }
        }
    }
    return {low, high};
}

TEST_F(ProcessCli, OutlinePenAndSweepPen) {
    const QJsonObject output =
        process({twoSquares(), QStringLiteral("--position"), QStringLiteral("1")});
    EXPECT_EQ(output[QStringLiteral("width")].toDouble(), 30.0);
    EXPECT_EQ(output[QStringLiteral("height")].toDouble(), 10.0);
    EXPECT_EQ(output[QStringLiteral("offsetX")].toDouble(), 0.0);
    EXPECT_EQ(output[QStringLiteral("position")].toInt(), 1);
    const QJsonArray layers = layersOf(output);
    // Pen 3 has work mode 0 and so leaves no layer, not even an empty one.
    ASSERT_EQ(layers.size(), 2);

    const QJsonObject outline = layers[0].toObject();
    EXPECT_EQ(outline[QStringLiteral("pen")].toInt(), 1);
    EXPECT_EQ(outline[QStringLiteral("orderKey")].toInt(), 1);
    EXPECT_EQ(outline[QStringLiteral("kind")].toInt(), 1);
    // The outline speed of 6 in the pen table comes out as 100, and the sweep speed of 12 further
    // down as 200. That is the step from metres per minute to millimetres per second: 6 * 1000 /
    // 60 = 100.
    EXPECT_EQ(outline[QStringLiteral("speed")].toDouble(), 100.0);
    const QJsonArray outlinePaths = outline[QStringLiteral("paths")].toArray();
    ASSERT_EQ(outlinePaths.size(), 1);
    // A box lists the smallest x and y, then the largest x and y, in millimetres.
    EXPECT_EQ(outlinePaths[0][QStringLiteral("box")].toArray(), (QJsonArray{0, 0, 10, 10}));
    EXPECT_EQ(outlinePaths[0][QStringLiteral("stretches")].toArray().size(), 4);

    const QJsonObject sweep = layers[1].toObject();
    EXPECT_EQ(sweep[QStringLiteral("pen")].toInt(), 2);
    EXPECT_EQ(sweep[QStringLiteral("kind")].toInt(), 2);
    EXPECT_EQ(sweep[QStringLiteral("sweepDirection")].toInt(), 0);
    EXPECT_EQ(sweep[QStringLiteral("speed")].toDouble(), 200.0);
    EXPECT_EQ(sweep[QStringLiteral("maxDepth")].toInt(), 150);
    const QJsonArray segments =
        sweep[QStringLiteral("paths")][0][QStringLiteral("stretches")].toArray();
    // Lines every 4 units over the 401 rows; the last row, the square's lower edge, lies outside
    // the fill.
    ASSERT_EQ(segments.size(), 100);
    // Starts below the first line, which may lie at 0. Each y must then be larger than the one
    // before, so the order of the lines is checked along with their ends.
    double lastY = -1;
    for (const QJsonValue& segment : segments) {
        EXPECT_EQ(segment[QStringLiteral("state")].toInt(), 0);
        EXPECT_EQ(segment[QStringLiteral("attributes")].toArray(), (QJsonArray{255, 255}));
        EXPECT_EQ(segment[QStringLiteral("from")][0].toDouble(), 20.0); // left to right
        EXPECT_EQ(segment[QStringLiteral("to")][0].toDouble(), 30.0);
        const double y = segment[QStringLiteral("from")][1].toDouble();
        EXPECT_GT(y, lastY);
        lastY = y;
    }
}

TEST_F(ProcessCli, PositionAndMirrorSwitches) {
    struct Case {
        QStringList options;
        int position;
        double offsetX, offsetY;
        // The low and high x of the pen 1 layer in millimetres. The two squares sit at opposite
        // ends of the 30 mm drawing, so this range tells a mirrored result from a plain one.
        std::pair<double, double> penOneX;
    };
    // With --position 8 and --mirror the pen 1 square moves from 0..10 to 20..30, and the offset
    // of -15, half the width, brings it to 5..15. With --position 5 and both axis flags it is not
    // turned over: 0..10 less 15 gives -15..-5.
    const Case cases[] = {
        {{QStringLiteral("--position"), QStringLiteral("1"), QStringLiteral("--mirror")},
         1,
         0,
         0,
         {20, 30}},
        {{QStringLiteral("--position"), QStringLiteral("3")}, 3, 0, 0, {20, 30}},
        {{QStringLiteral("--position"), QStringLiteral("3"), QStringLiteral("--mirror-x")},
         1,
         0,
         0,
         {20, 30}},
        {{QStringLiteral("--position"), QStringLiteral("5"), QStringLiteral("--mirror-x"),
          QStringLiteral("--mirror-y")},
         5,
         -15,
         -5,
         {-15, -5}},
        {{QStringLiteral("--position"), QStringLiteral("9"), QStringLiteral("--mirror-x"),
          QStringLiteral("--mirror-y")},
         1,
         0,
         0,
         {20, 30}},
        {{QStringLiteral("--position"), QStringLiteral("8"), QStringLiteral("--mirror")},
         8,
         -15,
         0,
         {5, 15}},
    };
    const QString file = twoSquares();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        const QJsonObject output = process(QStringList{file} << c.options);
        // The position reported can differ from the one asked for: the axis flags turn 3 and 9
        // into 1, while the centre, 5, has no opposite and stays.
        EXPECT_EQ(output[QStringLiteral("position")].toInt(), c.position);
        EXPECT_EQ(output[QStringLiteral("offsetX")].toDouble(), c.offsetX);
        EXPECT_EQ(output[QStringLiteral("offsetY")].toDouble(), c.offsetY);
        const QJsonArray layers = layersOf(output);
        ASSERT_EQ(layers.size(), 2);
        EXPECT_EQ(xRange(layers[0]), c.penOneX);
    }
}

TEST_F(ProcessCli, RangeItemAndOrder) {
    const QString file = twoSquares();
    // Items count from 0, so item 1 is the group of pen 2 and item 2 that of pen 3.
    const QJsonObject pen2 = process({file, QStringLiteral("--range"), QStringLiteral("group"),
                                      QStringLiteral("--item"), QStringLiteral("1")});
    ASSERT_EQ(layersOf(pen2).size(), 1);
    EXPECT_EQ(layersOf(pen2)[0][QStringLiteral("pen")].toInt(), 2);
    const QJsonObject pen3 = process({file, QStringLiteral("--range"), QStringLiteral("group"),
                                      QStringLiteral("--item"), QStringLiteral("2")});
    // Choosing a pen without output is no error: process() has already checked for exit code 0,
    // and the result is an empty drawing of width 0.
    EXPECT_TRUE(layersOf(pen3).isEmpty());
    EXPECT_EQ(pen3[QStringLiteral("width")].toDouble(), 0.0);

    // A square inside a larger one, drawn first: inner to outer puts the small one first.
    const QString nested = write("nested.plt", "SP1;PU0,0;PD800,0,800,800,0,800,0,0;"
                                               "PU200,200;PD400,200,400,400,200,400,200,200;SP0;");
    for (const char* order : {"original", "shortest", "inner"}) {
        SCOPED_TRACE(order);
        const QJsonObject output =
            process({nested, QStringLiteral("--position"), QStringLiteral("1"),
                     QStringLiteral("--order"), QString::fromLatin1(order)});
        const QJsonArray paths = layersOf(output)[0][QStringLiteral("paths")].toArray();
        ASSERT_EQ(paths.size(), 2);
        const double firstWidth = paths[0][QStringLiteral("box")][2].toDouble() -
                                  paths[0][QStringLiteral("box")][0].toDouble();
        // The larger square is 800 / 40 = 20 mm wide and the smaller one 200 / 40 = 5. Only the
        // inner order swaps them; for this drawing the shortest order keeps the sequence of the
        // file.
        EXPECT_EQ(firstWidth, std::string(order) == "inner" ? 5.0 : 20.0);
    }
}

// Without flags the run starts where the engraving output dialog starts: InterfaceMsg's mirror
// check, path order and the machine panel's axis mirrors; flags then say otherwise.
TEST_F(ProcessCli, ChoicesStartFromInterfaceMsg) {
    const QString nested = write("nested.plt", "SP1;PU0,0;PD800,0,800,800,0,800,0,0;"
                                               "PU200,200;PD400,200,400,400,200,400,200,200;SP0;");
    const QStringList position{nested, QStringLiteral("--position"), QStringLiteral("5")};
    const QJsonObject plain = process(position);
    const QJsonObject flagged =
        process(QStringList(position) << QStringLiteral("--mirror") << QStringLiteral("--mirror-x")
                                      << QStringLiteral("--mirror-y") << QStringLiteral("--order")
                                      << QStringLiteral("inner"));
    // If the flags changed nothing, both comparisons below would pass without testing anything.
    ASSERT_NE(flagged, plain);
    InterfaceSettings settings;
    settings.mirror = 1;
    // The stored value 2 has to act like --order inner on the command line.
    settings.pathOrder = 2;
    settings.mirrorX = 1;
    settings.mirrorY = 1;
    ASSERT_TRUE(rewriteInterfaceSettings(interfaceMsgPath(), settings));
    EXPECT_EQ(process(position), flagged);
    // The settings are still stored at this point, so each choice has to be taken back by its own
    // flag for the result to equal the first run.
    EXPECT_EQ(process(QStringList(position)
                      << QStringLiteral("--no-mirror") << QStringLiteral("--no-mirror-x")
                      << QStringLiteral("--no-mirror-y") << QStringLiteral("--order")
                      << QStringLiteral("original")),
              plain);
    // The settings file is shared too, and TearDown removes only RegMsg, so the defaults are put
    // back here for the tests that follow.
    ASSERT_TRUE(rewriteInterfaceSettings(interfaceMsgPath(), InterfaceSettings{}));
}

TEST_F(ProcessCli, PictureOutlines) {
    // A 12 x 8 picture at 40000 pixels per metre (40 per mm) with an ink rectangle.
    test::BmpFields fields;
    fields.width = 12;
    fields.height = 8;
    fields.bitsPerPixel = 8;
    fields.xPelsPerMeter = 40000;
    fields.yPelsPerMeter = 40000;
    fields.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    const std::vector<uint8_t> white(12, 1);
    std::vector<uint8_t> inked = white;
    for (int x = 2; x <= 9; ++x)
        inked[std::size_t(x)] = 0;
    // Two white rows stand on either side of the four inked ones, so the picture is the same from
    // the top and from the bottom, and the expected box does not depend on the order of the rows.
    fields.rows = {white, white, inked, inked, inked, inked, white, white};
    const QJsonObject output = process({write("picture.bmp", test::makeBmp(fields)),
                                        QStringLiteral("--position"), QStringLiteral("1")});
    // process() also passes a plot resolution of 1016, but the size follows the picture's own 40
    // pixels per millimetre: 12 / 40 = 0.3 mm.
    EXPECT_EQ(output[QStringLiteral("width")].toDouble(), 12 / 40.0);
    EXPECT_EQ(output[QStringLiteral("height")].toDouble(), 8 / 40.0);
    const QJsonArray layers = layersOf(output);
    ASSERT_EQ(layers.size(), 1);
    EXPECT_EQ(layers[0][QStringLiteral("pen")].toInt(), 0);
    EXPECT_EQ(layers[0][QStringLiteral("kind")].toInt(), 1);
    const QJsonArray paths = layers[0][QStringLiteral("paths")].toArray();
    ASSERT_EQ(paths.size(), 1);
    EXPECT_EQ(paths[0][QStringLiteral("closed")].toInt(), 1);
    // The outline goes from the first to the last inked pixel, columns 2 to 9 and rows 2 to 5. It
    // thus measures 7 x 3 pixel steps, although 8 x 4 pixels are inked.
    EXPECT_EQ(paths[0][QStringLiteral("box")].toArray(),
              (QJsonArray{2 / 40.0, 2 / 40.0, 9 / 40.0, 5 / 40.0}));
}

TEST_F(ProcessCli, BadUsageAndFailures) {
    const QString file = twoSquares();
    // Each list breaks one rule: no --json, a position, range, order or item outside what is
    // allowed, an option without its value, no file, two files, an unknown option.
    for (const QStringList& arguments :
         {QStringList{file}, QStringList{file, "--json", "--position", "0"},
          QStringList{file, "--json", "--range", "some"}, QStringList{file, "--json", "--item"},
          QStringList{file, "--json", "--order", "longest"},
          QStringList{file, "--json", "--item", "-1"}, QStringList{"--json"},
          QStringList{file, file, "--json"}, QStringList{file, "--json", "--fast"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        // runCli is called directly, because process() would add the missing --json and expect
        // success.
        const CliRun run = runCli(QStringList{QStringLiteral("process")} << arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.contains(QStringLiteral("Usage:")));
    }
    // This command line is well formed and only the file is absent, so the exit code is 1, and the
    // error is a message instead of the usage text.
    const CliRun missing =
        runCli({QStringLiteral("process"), QString::fromStdString((m_dir / "none.plt").string()),
                QStringLiteral("--json")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.isEmpty());
    EXPECT_TRUE(missing.err.startsWith(QStringLiteral("Message: ")));
}

} // namespace
} // namespace brenvox
