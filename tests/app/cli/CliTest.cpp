// brenvox-cli open, run as a process: exit status, messages and the document JSON.
#include "CliRun.h"
#include "document/CarveFile.h"
#include "params/InterfaceSettings.h"
#include "params/ParameterFiles.h"
#include "params/RegMsg.h"
#include "support/BmpFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace brenvox {
namespace {

using test::CliRun;
using test::runCli;

// Runs brenvox-cli as a child process and checks what a user would see: the exit status, both
// output streams and the files left behind. The fixture writes an input file into m_dir,
// openDocument runs the open verb on it and hands back the parsed JSON, and pointsOf turns a
// printed path into pairs that compare directly. One run influences the next through files alone,
// so several tests run the command once to create the settings files, edit them and run it again.
// Their steps cannot be reordered.
class Cli : public testing::Test {
protected:
    QString write(const std::string& name, const std::string& text) {
        const std::filesystem::path path = m_dir / name;
        test::writeFile(path, text);
        return QString::fromStdString(path.string());
    }

    // Runs `open` and parses the printed document; fails the test when it is not JSON.
    QJsonObject openDocument(const QStringList& arguments) {
        // The checks here are EXPECT_ ones because ASSERT_ macros return without a value and so do
        // not compile in a function that returns one. When the output does not parse, the caller
        // gets an empty object and its own checks go on.
        const CliRun run = runCli(QStringList{QStringLiteral("open")} << arguments);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
        return document.object();
    }

    // googletest builds a new fixture object for each test, so makeTempDir runs once per test.
    std::filesystem::path m_dir = test::makeTempDir("cli");
};

using CornerList = std::vector<std::pair<double, double>>;

// A missing path or "points" key reads as an empty array, so the comparison in the test fails
// instead of crashing. A coordinate printed as null would read as 0 here, which is why the test
// for infinite numbers looks at the JSON values directly.
CornerList pointsOf(const QJsonValue& path) {
    CornerList corners;
    for (const QJsonValue& point : path[QStringLiteral("points")].toArray())
        corners.emplace_back(point[0].toDouble(), point[1].toDouble());
    return corners;
}

TEST_F(Cli, OpenPrintsTheNormalisedDocument) {
    // The drawing spans x from -5 to 300 and y from -7 to 400, hence 305 x 407. Normalising maps x
    // to x + 5 and y to 400 - y: pen 1's (100,200) becomes (105,200) and its (300,400) becomes
    // (305,0), while pen 2's (-5,-7) becomes (0,407).
    const QJsonObject document =
        openDocument({write("a.plt", "SP2;PU-5,-7;PD5,7;SP1;PU100,200;PD300,200,300,400;SP0;"),
                      QStringLiteral("--plot-resolution"), QStringLiteral("1000")});
    EXPECT_EQ(document[QStringLiteral("kind")].toInt(), 1);
    EXPECT_EQ(document[QStringLiteral("resolution")].toDouble(), 1000.0);
    EXPECT_EQ(document[QStringLiteral("width")].toDouble(), 305.0);
    EXPECT_EQ(document[QStringLiteral("height")].toDouble(), 407.0);
    EXPECT_EQ(document[QStringLiteral("scaleDivisor")].toInt(), 1);

    const QJsonArray layers = document[QStringLiteral("layers")].toArray();
    ASSERT_EQ(layers.size(), 2);
    // Pen 2 draws first in the file, yet the layers come in order of pen number.
    EXPECT_EQ(layers[0][QStringLiteral("pen")].toInt(), 1);
    EXPECT_EQ(layers[1][QStringLiteral("pen")].toInt(), 2);
    const QJsonArray penOne = layers[0][QStringLiteral("paths")].toArray();
    ASSERT_EQ(penOne.size(), 1);
    EXPECT_EQ(pointsOf(penOne[0]), (CornerList{{105, 200}, {305, 200}, {305, 0}}));
    // The default of -1 makes a missing key fail; with toInt's usual default of 0 it would pass
    // for the expected value.
    EXPECT_EQ(penOne[0][QStringLiteral("closed")].toInt(-1), 0);
    EXPECT_EQ(penOne[0][QStringLiteral("dot")].toInt(-1), 0);
    // The box is smallest x, smallest y, largest x, largest y, taken after the y axis was turned
    // over: the path's y values are 200, 200 and 0.
    const QJsonArray box = penOne[0][QStringLiteral("box")].toArray();
    EXPECT_EQ((std::vector<double>{box[0].toDouble(), box[1].toDouble(), box[2].toDouble(),
                                   box[3].toDouble()}),
              (std::vector<double>{105, 0, 305, 200}));
    const QJsonArray penTwo = layers[1][QStringLiteral("paths")].toArray();
    ASSERT_EQ(penTwo.size(), 1);
    EXPECT_EQ(pointsOf(penTwo[0]), (CornerList{{0, 407}, {10, 393}}));
}

TEST_F(Cli, WithoutTheFlagTheResolutionStays) {
    // The same kind of file as above but with no --plot-resolution: 1016 is what a plot file opens
    // with when nothing is asked for.
    const QJsonObject document = openDocument({write("a.plt", "SP1;PU0,0;PD5,5;SP0;")});
    EXPECT_EQ(document[QStringLiteral("resolution")].toDouble(), 1016.0);
}

TEST_F(Cli, DxfFlagsAreAccepted) {
    // One flag stands before the file name and one after it, so the position of flags is covered
    // too. A plot file must open normally although both flags concern DXF files.
    const QJsonObject document =
        openDocument({QStringLiteral("--dxf-annotations"), write("a.plt", "SP1;PU0,0;PD5,5;SP0;"),
                      QStringLiteral("--dxf-text")});
    EXPECT_EQ(document[QStringLiteral("kind")].toInt(), 1);
}

// Numbers read back as exactly the doubles the opening computed.
TEST_F(Cli, NumbersReadBackExactly) {
    // The comparisons below use == on doubles, so output with too few digits fails: with six
    // significant digits 12345.678 would come back as 12345.7.
    const QJsonObject document =
        openDocument({write("exact.plt", "SP1;PU0,0;PD0.1,0.3,12345.678,1;SP0;")});
    const QJsonArray paths =
        document[QStringLiteral("layers")][0][QStringLiteral("paths")].toArray();
    ASSERT_EQ(paths.size(), 1);
    // Normalised: x stays, y becomes 1 - y (the largest y is 1).
    EXPECT_EQ(pointsOf(paths[0]),
              (CornerList{{0.0, 1.0 - 0.0}, {0.1, 1.0 - 0.3}, {12345.678, 1.0 - 1.0}}));
    EXPECT_EQ(document[QStringLiteral("width")].toDouble(), 12345.678);
}

// JSON has no infinity: a coordinate beyond the range of doubles is printed as null.
TEST_F(Cli, NonFiniteNumbersPrintAsNull) {
    // 400 nines are about 1e400, far above the largest double of about 1.8e308, so the coordinate
    // becomes infinite and the width with it.
    const std::string huge(400, '9');
    const CliRun run =
        runCli({QStringLiteral("open"), write("huge.plt", "SP1;PU0,0;PD" + huge + ",5;SP0;")});
    ASSERT_EQ(run.exitCode, 0);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
    // isNull is true for a printed null but false for a missing key, which reads as undefined;
    // leaving the key out would fail here.
    EXPECT_TRUE(document[QStringLiteral("width")].isNull());
    const QJsonArray points =
        document[QStringLiteral("layers")][0][QStringLiteral("paths")][0][QStringLiteral("points")]
            .toArray();
    ASSERT_EQ(points.size(), 2);
    EXPECT_TRUE(points[0][1].isDouble()); // finite values stay numbers
    // The second point carries the huge x, so this number alone of the two checked is null.
    EXPECT_TRUE(points[1][0].isNull());
}

TEST_F(Cli, FailuresExitWithOneAndTheMessage) {
    // A missing file has a message of its own. Text without any plot commands and a plot file with
    // nothing but pen-up moves share the data message, since neither holds a stroke.
    const std::pair<QString, QString> cases[] = {
        {QString::fromStdString((m_dir / "missing.plt").string()),
         QStringLiteral("Message: 文件不存在!\n")},
        {write("text.plt", "no drawing in here\n"), QStringLiteral("Message: 文件数据有错!\n")},
        {write("moves.plt", "IN;PU0,0;PU10,10;"), QStringLiteral("Message: 文件数据有错!\n")},
    };
    for (const auto& [file, message] : cases) {
        SCOPED_TRACE(file.toStdString());
        const CliRun run = runCli({QStringLiteral("open"), file,
                                   QStringLiteral("--plot-resolution"), QStringLiteral("1000")});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, message);
        // A failed opening must leave standard output empty, so that a caller reading JSON from it
        // never gets half a document.
        EXPECT_TRUE(run.out.isEmpty());
    }
}

TEST_F(Cli, BadUsageExitsWithTwoAndTheUsage) {
    const QString file = write("a.plt", "SP1;PU0,0;PD5,5;SP0;");
    // Each entry breaks one rule of the command line. 99999999999 is made of digits alone but
    // exceeds the largest 32-bit integer, 2147483647, so it must be refused like 12x and not be
    // cut down to some other number. The file itself is valid, so exit status 2 can come from the
    // arguments alone.
    const QStringList cases[] = {
        {},
        {QStringLiteral("frobnicate"), file},
        {QStringLiteral("open")},
        {QStringLiteral("open"), file, file},
        {QStringLiteral("open"), file, QStringLiteral("--plot-resolution")},
        {QStringLiteral("open"), file, QStringLiteral("--plot-resolution"), QStringLiteral("12x")},
        {QStringLiteral("open"), file, QStringLiteral("--plot-resolution"),
         QStringLiteral("99999999999")},
        {QStringLiteral("open"), file, QStringLiteral("--frobnicate")},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const CliRun run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(QStringLiteral("Usage:"))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("brenvox-cli open FILE")));
        EXPECT_TRUE(run.out.isEmpty());
    }
}

// --help (and -h) answers on standard output with every verb, its usage and the exit statuses.
TEST_F(Cli, HelpListsEveryVerbOnStandardOutput) {
    for (const QString& flag : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        SCOPED_TRACE(flag.toStdString());
        const CliRun run = runCli({flag});
        EXPECT_EQ(run.exitCode, 0);
        const QString out = QString::fromUtf8(run.out);
        for (const char* verb : {"open", "save", "process", "render", "send", "frame"}) {
            // The line break and two blanks in front tie the match to the start of a summary line,
            // and the blank behind keeps a longer word that begins with the verb from matching.
            EXPECT_TRUE(out.contains(QStringLiteral("\n  %1 ").arg(QLatin1String(verb))))
                << "no summary of " << verb;
            EXPECT_TRUE(out.contains(QStringLiteral("brenvox-cli %1 ").arg(QLatin1String(verb))))
                << "no usage of " << verb;
        }
        EXPECT_TRUE(out.contains(QStringLiteral("--plot-resolution N")));
        EXPECT_TRUE(out.contains(QStringLiteral("Exit status: 0 success")));
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
}

// The command runs the start-up steps first: the settings and language files appear in the
// program directory, and the opening takes position, pen list and parameters from RegMsg.
TEST_F(Cli, OpenRunsStartUpAndPrintsPensParametersAndPosition) {
    // Pens 1 and 9 leave a gap on purpose, so that a pen's number and its place in the list can be
    // told apart.
    const QString file = write("pens.plt", "SP1;PU0,0;PD5,5;SP9;PU1,1;PD2,4;SP0;");
    // This first run creates the files that the second half of the test edits.
    QJsonObject document = openDocument({file});
    for (const char* name : {"che1.txt", "che2.txt", "eng.txt", "jan.txt", "InterfaceMsg"})
        EXPECT_TRUE(std::filesystem::is_regular_file(test::homeDir() / name)) << name;
    // An ASSERT, because going on makes no sense with a file of another size: the test later
    // changes the byte at offset 63000.
    ASSERT_EQ(std::filesystem::file_size(regMsgPath()), 65000u);
    EXPECT_EQ(document[QStringLiteral("dataCoordinatePosition")].toInt(), 3);
    QJsonArray pens = document[QStringLiteral("pens")].toArray();
    ASSERT_EQ(pens.size(), 2);
    EXPECT_EQ(pens[0][QStringLiteral("name")].toString(), QStringLiteral("未命名"));
    EXPECT_EQ(pens[1][QStringLiteral("pen")].toInt(), 9);
    // The order is the place in the list, 2, and not the pen number 9.
    EXPECT_EQ(pens[1][QStringLiteral("order")].toInt(), 2);
    const QJsonObject params = document[QStringLiteral("params")].toObject();
    // 457 entries with 456 among the keys fit a numbering that starts at 0.
    EXPECT_EQ(params.size(), 457);
    // Comparing the whole object also shows that no further field is printed: a field still at its
    // constructed value is left out.
    EXPECT_EQ(params[QStringLiteral("456")].toObject(),
              (QJsonObject{{"workMode", 6}, {"sweepDirection", 1}, {"scanPrecision", 1000}}));

    // Pen 1 red, named in GBK, with its own parameters; the anchor position 9.
    EngraveParamTable table = regMsgCreationTable();
    table[1].workMode = 12;
    table[1].outlineSpeed = 0.1f;
    table[1].halftoneSize = 0.8; // the constructed value: not listed
    ASSERT_TRUE(savePenTable(regMsgPath(), table, {{0x000000FF, 1, 1, "\xBA\xEC"}}));
    // The file is read back after savePenTable so that the new pen table and the changed position
    // byte are both in place for the second run.
    std::string bytes = test::readFile(regMsgPath());
    bytes[63000] = 9;
    test::writeFile(regMsgPath(), bytes);
    document = openDocument({file});
    EXPECT_EQ(document[QStringLiteral("dataCoordinatePosition")].toInt(), 9);
    pens = document[QStringLiteral("pens")].toArray();
    // The saved pen table names pen 1 alone, but the drawing also uses pen 9, so the list still
    // has two entries; pen 9 is printed in black.
    ASSERT_EQ(pens.size(), 2);
    // The colour 0x000000FF prints as 255, 0, 0: red sits in the lowest byte of the stored number.
    EXPECT_EQ(pens[0][QStringLiteral("colour")].toArray(), (QJsonArray{255, 0, 0}));
    EXPECT_EQ(pens[0][QStringLiteral("pen")].toInt(), 1);
    EXPECT_EQ(pens[0][QStringLiteral("name")].toString(), QStringLiteral("红"));
    EXPECT_EQ(pens[1][QStringLiteral("colour")].toArray(), (QJsonArray{0, 0, 0}));
    // outlineSpeed is a float, and 0.1f widened to double is about 0.100000001, not 0.1. The
    // expected value needs the same cast or the exact comparison fails.
    EXPECT_EQ(document[QStringLiteral("params")][QStringLiteral("1")].toObject(),
              (QJsonObject{{"workMode", 12},
                           {"sweepDirection", 1},
                           {"outlineSpeed", static_cast<double>(0.1f)},
                           {"scanPrecision", 1000}}));
}

TEST_F(Cli, MessagesComeFromTheChosenLanguageFile) {
    // Written before the run: start-up has to keep an eng.txt that is already there, or this text
    // would not appear. The missing-file message is entry No0 under segment3.
    test::writeFile(test::homeDir() / "eng.txt", "segment3;\nNo0;[File does not exist!];\n");
    const int32_t english = 2;
    // The language file holds the number as four raw bytes in the machine's own byte order, not as
    // text; 2 selects eng.txt.
    test::writeFile(test::homeDir() / "language",
                    std::string(reinterpret_cast<const char*>(&english), sizeof english));
    const CliRun run =
        runCli({QStringLiteral("open"), QString::fromStdString((m_dir / "none.plt").string())});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, QStringLiteral("Message: File does not exist!\n"));
}

TEST_F(Cli, PlotResolutionAnswersTheDialogWhichRemembersIt) {
    struct Case {
        const char* flag;
        double resolution;
        // What InterfaceMsg must hold after the run, which can differ from the resolution the
        // drawing was opened with.
        int32_t remembered;
    };
    // 5000 is used unchanged for the drawing but stored as 2000. This case has to stay last,
    // because the check after the loop expects to find its 2000.
    const Case cases[] = {
        {"1000", 1000, 1000}, {"1016", 1016, 1016}, {"508", 508, 508}, {"5000", 5000, 2000}};
    const QString file = write("a.plt", "SP1;PU0,0;PD5,5;SP0;");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        const QJsonObject document =
            openDocument({file, QStringLiteral("--plot-resolution"), QString::fromUtf8(c.flag)});
        EXPECT_EQ(document[QStringLiteral("resolution")].toDouble(), c.resolution);
        EXPECT_EQ(readInterfaceSettings(interfaceMsgPath()).settings.importResolution,
                  c.remembered);
    }
    // Without the flag the dialog is cancelled: nothing changes in InterfaceMsg.
    const QJsonObject document = openDocument({file});
    // The cancelled dialog gives the drawing 1016, not the remembered 2000.
    EXPECT_EQ(document[QStringLiteral("resolution")].toDouble(), 1016.0);
    EXPECT_EQ(readInterfaceSettings(interfaceMsgPath()).settings.importResolution, 2000);
}

TEST_F(Cli, OpenPrintsStitchFilesWithTheirResolution) {
    std::string header = "LA:fixture         \rST:      4\rCO:  2\r";
    // The header is filled with blanks to 512 bytes and the stitch data follows it. The data
    // strings are built with an explicit length of 18, since a string made from the bare literal
    // would end at its first zero byte.
    header.resize(512, ' ');
    // x+1, then y+9 with a colour change, then x-3 (DST units are 4 drawing units).
    const std::string dst = header + std::string("\x00\x00\x03\x01\x00\x03\x20\x00\xC3"
                                                 "\x00\x02\x03\x00\x02\x03\x00\x00\xF3",
                                                 18);
    // Stitches of 5 and 7 units, a colour change without movement, a move and a stitch back.
    const std::string dsb = header + std::string("\x80\x00\x05\x80\x07\x00\x89\x00\x00"
                                                 "\xA0\x00\x01\xA0\x00\x02\xF8\x00\x00",
                                                 18);
    struct Case {
        const char* name;
        // A reference to dst or dsb, both of which outlive the array of cases.
        const std::string& bytes;
        double resolution, width, height;
    };
    // For the DST file the y movement of 9 at 4 drawing units each gives the height of 36; the DSB
    // stitches of 5 and 7 count one to one. The resolutions fit this: 4 units at 1016 are as long
    // as 1 unit at 254.
    const Case cases[] = {{"design.dst", dst, 1016, 24, 36}, {"design.dsb", dsb, 254, 5, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The resolution flag belongs to plot files; stitch files do not ask.
        const QJsonObject document = openDocument(
            {write(c.name, c.bytes), QStringLiteral("--plot-resolution"), QStringLiteral("1000")});
        EXPECT_EQ(document[QStringLiteral("kind")].toInt(), 1);
        EXPECT_EQ(document[QStringLiteral("resolution")].toDouble(), c.resolution);
        EXPECT_EQ(document[QStringLiteral("width")].toDouble(), c.width);
        EXPECT_EQ(document[QStringLiteral("height")].toDouble(), c.height);
        const QJsonArray layers = document[QStringLiteral("layers")].toArray();
        // Both designs contain one colour change, which starts the second layer and so pen 2.
        ASSERT_EQ(layers.size(), 2);
        EXPECT_EQ(layers[0][QStringLiteral("pen")].toInt(), 1);
        EXPECT_EQ(layers[1][QStringLiteral("pen")].toInt(), 2);
    }
}

// save: a plot file saved as .carve opens as the same document; as a plot file it is converted
// to the target resolution, or kept at its own without one.
TEST_F(Cli, SaveWritesCarveAndPlotFiles) {
    // Two pens that are not neighbours, 2 and 5, so that a save which renumbered the layers would
    // show up in the comparison.
    const QString plot = write("house.plt", "SP2;PU0,0;PD400,0,400,300;SP5;PU10,10;PD20,30;SP0;");
    const QString carve = QString::fromStdString((m_dir / "house.carve").string());
    const QStringList atThousand{QStringLiteral("--plot-resolution"), QStringLiteral("1000")};
    CliRun run = runCli(QStringList{QStringLiteral("save"), plot, carve} << atThousand);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    // The .carve file is opened without the flag and must still equal the plot opened at 1000, so
    // the resolution has to be stored in the file along with the paths.
    EXPECT_EQ(openDocument({carve}), openDocument(QStringList{plot} << atThousand));

    // The .carve document is at 1000, so a target of 2000 doubles x = 400 to 800, and without a
    // target it stays 400. The y of 0 shows that saving turns the y axis back: opening had moved
    // that point to 300.
    const std::pair<QStringList, std::string> cases[] = {
        {{QStringLiteral("--target-resolution"), QStringLiteral("2000")}, "PD800.00000000 0."},
        {{}, "PD400.00000000 0."},
    };
    for (const auto& [flags, line] : cases) {
        SCOPED_TRACE(line);
        // The ending in capitals must still be taken as a plot file. The second case writes over
        // the file of the first, so its text must replace the old one.
        const std::filesystem::path out = m_dir / "out.PLT";
        run = runCli(QStringList{QStringLiteral("save"), carve, QString::fromStdString(out)}
                     << flags);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const std::string text = test::readFile(out);
        EXPECT_NE(text.find(line), std::string::npos) << text;
        EXPECT_TRUE(text.ends_with("SP0;"));
    }
}

TEST_F(Cli, SaveFailuresAndBadUsage) {
    const QString plot = write("a.plt", "SP1;PU0,0;PD5,5;SP0;");
    // "plain" is an ordinary file, so a path that treats it as a folder cannot be created. That
    // makes the save fail on the disk side, with status 1, while the arguments are fine.
    const QString inFile = write("plain", "x") + QStringLiteral("/out.carve");
    CliRun run = runCli({QStringLiteral("save"), plot, inFile});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, QStringLiteral("Message: 文件不能保存!\n"));

    const QString out = QString::fromStdString((m_dir / "out.carve").string());
    // An output name ending in .txt counts as bad usage, like a missing value or an unknown flag:
    // the ending chooses the format, and no format belongs to it.
    const QStringList cases[] = {
        {QStringLiteral("save"), plot},
        {QStringLiteral("save"), plot, QString::fromStdString((m_dir / "out.txt").string())},
        {QStringLiteral("save"), plot, out, QStringLiteral("--target-resolution")},
        {QStringLiteral("save"), plot, out, QStringLiteral("--target-resolution"),
         QStringLiteral("x")},
        {QStringLiteral("save"), plot, out, QStringLiteral("--frobnicate")},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        run = runCli(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.err.contains(QStringLiteral("brenvox-cli save FILE OUT")));
    }
    // Three of the cases name this output, so its absence shows that the arguments are checked
    // before anything is written.
    EXPECT_FALSE(std::filesystem::exists(m_dir / "out.carve"));
}

TEST_F(Cli, OpenPrintsPicturesWithTheirDigest) {
    // 5 x 2 at 8 bits: the bottom row dark, light, dark, light, dark, the top row all light.
    test::BmpFields fields;
    fields.width = 5;
    fields.height = 2;
    fields.bitsPerPixel = 8;
    // With no horizontal resolution in the file the document falls back to 1016 per inch, printed
    // as 1016 / 0.0254 = 40000 pixels per metre. The vertical 11811 is given and comes out
    // unchanged.
    fields.xPelsPerMeter = 0;
    fields.yPelsPerMeter = 11811;
    // Neither colour is pure black or white, so the expected 00 and ff bytes can be neither
    // palette indexes nor copied grey values.
    fields.palette = {{10, 10, 10, 0}, {240, 240, 240, 0}};
    fields.rows = {{0, 1, 0, 1, 0}, {1, 1, 1, 1, 1}};
    const QJsonObject document = openDocument({write("picture.bmp", test::makeBmp(fields))});
    EXPECT_EQ(document[QStringLiteral("kind")].toInt(), 2);
    EXPECT_EQ(document[QStringLiteral("resolution")].toDouble(), 1016.0);
    EXPECT_EQ(document[QStringLiteral("width")].toDouble(), 5.0);
    EXPECT_EQ(document[QStringLiteral("height")].toDouble(), 2.0);
    // Pictures have kind 2 and carry a picture object in place of the layers of a drawing.
    EXPECT_FALSE(document.contains(QStringLiteral("layers")));
    const QJsonObject params = document[QStringLiteral("params")].toObject();
    EXPECT_EQ(params[QStringLiteral("0")][QStringLiteral("workMode")].toInt(), 1);
    EXPECT_EQ(params[QStringLiteral("0")][QStringLiteral("scanPrecision")].toInt(), 1016);
    EXPECT_EQ(params[QStringLiteral("300")][QStringLiteral("workMode")].toInt(), 6);
    EXPECT_EQ(params[QStringLiteral("300")][QStringLiteral("number")].toInt(), 300);

    const QJsonObject picture = document[QStringLiteral("picture")].toObject();
    EXPECT_EQ(picture[QStringLiteral("width")].toInt(), 5);
    EXPECT_EQ(picture[QStringLiteral("height")].toInt(), 2);
    EXPECT_EQ(picture[QStringLiteral("bitsPerPixel")].toInt(), 8);
    EXPECT_EQ(picture[QStringLiteral("xPelsPerMeter")].toInt(), 40000);
    EXPECT_EQ(picture[QStringLiteral("yPelsPerMeter")].toInt(), 11811);
    // The rows without their padding, bottom row first.
    const QByteArray rows("\x00\xff\x00\xff\x00\xff\xff\xff\xff\xff", 10);
    // Index 0 is dark and turns into 00, index 1 is light and turns into ff, so the bottom row 0 1
    // 0 1 0 reads 00 ff 00 ff 00. The digest covers 5 x 2 = 10 bytes; one wrong pixel, a swapped
    // row order or leftover padding would change it.
    EXPECT_EQ(
        picture[QStringLiteral("pixelsSha256")].toString(),
        QString::fromLatin1(QCryptographicHash::hash(rows, QCryptographicHash::Sha256).toHex()));
}

TEST_F(Cli, RefusedPictureEndsInTheDataMessage) {
    test::BmpFields fields;
    fields.width = 8;
    fields.height = 2;
    fields.bitsPerPixel = 4;
    // Eight pixels at 4 bits fill exactly four bytes, so each row is complete and needs no
    // padding.
    fields.rows = {{0x01, 0x10, 0, 0}, {0x10, 0x01, 0, 0}};
    const CliRun run = runCli({QStringLiteral("open"), write("four.bmp", test::makeBmp(fields))});
    EXPECT_EQ(run.exitCode, 1);
    // Two messages in a fixed order: first the one about the bitmap, then the data message that
    // other unreadable files get as well.
    EXPECT_EQ(run.err, QStringLiteral("Message: 非合法位图!\nMessage: 文件数据有错!\n"));
    EXPECT_TRUE(run.out.isEmpty());
}

// A bitmap .carve document prints its picture and its areas: rectangles, line areas split by
// their counts, and groups.
TEST_F(Cli, OpenBitmapCarvePrintsItsAreas) {
    test::BmpFields fields;
    fields.width = 4;
    fields.height = 1;
    fields.rows = {{0, 1, 1, 0}};
    fields.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    BitmapAreas areas;
    areas.groups = {{1, 3}, {2, 3}};
    areas.rectangles = {{0.5, 0, 2, 1}};
    // The counts cut the flat point list into lines: the first takes (0,0) and (3,1), the second
    // takes (1,0.25). They have to add up to the number of points, here 2 + 1 = 3.
    areas.linePointCounts = {2, 1};
    areas.linePoints = {{0, 0}, {3, 1}, {1, 0.25}};
    // This table starts from constructed values and not from regMsgCreationTable, so entry 3 later
    // prints its workMode and nothing else.
    EngraveParamTable table{};
    table[3].workMode = 5;
    const std::vector<uint8_t> appendix = bitmapAppendix(table, areas);
    fields.appendix = std::string(appendix.begin(), appendix.end());
    const QJsonObject document = openDocument({write("picture.carve", test::makeBmp(fields))});
    // A .carve file can hold either kind: this one starts as a bitmap and opens as kind 2, while
    // one saved from a plot opens as the drawing it came from.
    EXPECT_EQ(document[QStringLiteral("kind")].toInt(), 2);
    EXPECT_EQ(document[QStringLiteral("picture")][QStringLiteral("width")].toInt(), 4);
    EXPECT_EQ(document[QStringLiteral("params")][QStringLiteral("3")].toObject(),
              (QJsonObject{{"workMode", 5}}));
    EXPECT_FALSE(document.contains(QStringLiteral("layers")));
    const QJsonObject printed = document[QStringLiteral("areas")].toObject();
    EXPECT_EQ(printed[QStringLiteral("rectangles")].toArray(),
              (QJsonArray{QJsonArray{0.5, 0, 2, 1}}));
    EXPECT_EQ(printed[QStringLiteral("lines")].toArray(),
              (QJsonArray{QJsonArray{QJsonArray{0, 0}, QJsonArray{3, 1}},
                          QJsonArray{QJsonArray{1, 0.25}}}));
    EXPECT_EQ(printed[QStringLiteral("groups")].toArray(),
              (QJsonArray{QJsonArray{1, 3}, QJsonArray{2, 3}}));
}

} // namespace
} // namespace brenvox

namespace brenvox {
namespace {

TEST_F(Cli, RenderShowsBothPenColoursAndTheFillOfASweepPen) {
    const QString file = write("two.plt", "IN;SP1;PU0,0;PD2000,0,2000,1000;SP2;PU100,100;"
                                          "PD300,100,300,300,100,300,100,100;PU;SP0;");
    openDocument({file}); // start-up writes RegMsg
    EngraveParamTable table = regMsgCreationTable();
    // Pen 2 gets the mode whose closed outlines are drawn filled; its path is a square from
    // (100,100) to (300,300).
    table[2].workMode = 9;
    ASSERT_TRUE(
        savePenTable(regMsgPath(), table, {{0x000000FF, 1, 1, "red"}, {0x00C00000, 2, 2, "blue"}}));
    const QString out = QString::fromStdString((m_dir / "two.png").string());
    const CliRun run = runCli({QStringLiteral("render"), file, out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QImage image(out);
    // 850 x 600 is the size used when --size is not given.
    ASSERT_EQ(image.size(), QSize(850, 600));
    // Fitted at 0.25 with the 20-pixel margin; plot y grows upwards, the view's downwards.
    EXPECT_EQ(image.pixel(100, 270), qRgb(255, 0, 0)); // pen 1's long line
    // Plot x lands on column 20 + x / 4 and plot y on row 270 - y / 4. Column 45 is therefore the
    // square's left edge at x = 100, and row 220 is y = 200, halfway up that edge.
    EXPECT_EQ(image.pixel(45, 220), qRgb(0, 0, 192));  // pen 2's outline
    // This pixel is (200,200), the middle of the square, which an outline alone would leave white.
    EXPECT_EQ(image.pixel(70, 220), qRgb(0, 0, 192));  // and its fill
    // This pixel is plot position (1520,680), inside the bounds of the drawing but away from both
    // paths, so it shows the background. It also shows that pen 1's open path is not filled.
    EXPECT_EQ(image.pixel(400, 100), qRgb(255, 255, 255));

    // Renders over the same output file, so the size read back next must come from this run.
    const CliRun sized = runCli(
        {QStringLiteral("render"), file, out, QStringLiteral("--size"), QStringLiteral("300x200")});
    ASSERT_EQ(sized.exitCode, 0);
    EXPECT_EQ(QImage(out).size(), QSize(300, 200));
    // A width of 0 is bad usage, status 2, even though the text has the right WIDTHxHEIGHT form.
    EXPECT_EQ(runCli({QStringLiteral("render"), file, out, QStringLiteral("--size"),
                      QStringLiteral("0x5")})
                  .exitCode,
              2);
    // Here the output name is missing, which is reported as bad usage and not as a problem with
    // the empty input file.
    EXPECT_EQ(runCli({QStringLiteral("render"), write("none.txt", "")}).exitCode, 2);
}

} // namespace
} // namespace brenvox
