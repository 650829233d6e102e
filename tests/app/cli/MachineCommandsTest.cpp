// brenvox-cli process, send and frame, run as processes: .out files that an independent G-code
// parser accepts, sending them on the simulated machine, the frame trace.
#include "CliRun.h"
#include "support/BmpFiles.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace brenvox {
namespace {

using ProcessRun = test::CliRun;

ProcessRun run(const QString& program, const QStringList& arguments,
               const QStringList& extraEnvironment = {}) {
    return test::runProgram(program, arguments, extraEnvironment);
}

// What bCNC's G-code module saw in a file: its complaints and the box of the laser-on moves.
struct GcodeCheck {
    QJsonArray errors;
    int cuts = 0;
    // The box starts inside out so that the first firing move sets all four sides. With no such
    // move it stays that way, and maxX - minX is hugely negative.
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
};

// Runs the checking script in a Python process and reads the JSON object it prints. If the script
// fails, its output gives no errors and no moves, so an empty error list alone proves nothing;
// processAndSend therefore also asks for at least one cut.
GcodeCheck checkWithBcnc(const QString& path) {
    const ProcessRun python =
        run(QStringLiteral(BRENVOX_BCNC_PYTHON), {QStringLiteral(BRENVOX_BCNC_CHECK), path},
            {QStringLiteral("HOME=%1").arg(test::homeDir().c_str())});
    EXPECT_EQ(python.exitCode, 0) << "the bcnc package's CNC module did not run: "
                                  << python.err.toStdString();
    const QJsonObject result = QJsonDocument::fromJson(python.out).object();
    GcodeCheck check;
    check.errors = result["errors"].toArray();
    for (const QJsonValue value : result["moves"].toArray()) {
        const QJsonObject move = value.toObject();
        // Travel with the laser off is skipped, so the box covers just what gets marked.
        if (!move["fires"].toBool())
            continue;
        ++check.cuts;
        // Both ends count: the start of a cut is often reached by a travel move, which was skipped
        // above.
        for (const char* end : {"from", "to"}) {
            check.minX = std::min(check.minX, move[end][0].toDouble());
            check.maxX = std::max(check.maxX, move[end][0].toDouble());
            check.minY = std::min(check.minY, move[end][1].toDouble());
            check.maxY = std::max(check.maxY, move[end][1].toDouble());
        }
    }
    return check;
}

// Each test gets a fixture object of its own and with it a new directory, which holds the inputs,
// the outputs and the simulated machine's files. Nothing is carried from one test to the next.
class MachineCommands : public testing::Test {
protected:
    QString path(const std::string& name) const {
        return QString::fromStdString((m_dir / name).string());
    }
    QString write(const std::string& name, const std::string& bytes) const {
        test::writeFile(m_dir / name, bytes);
        return path(name);
    }
    // The environment points the simulated machine at its call log, picture and configuration
    // inside the test's directory. Motrask.conf exists only while a test has written one.
    ProcessRun cli(const QStringList& arguments) const {
        return run(QStringLiteral(BRENVOX_CLI_PATH), arguments,
                   {QStringLiteral("MOTRASK_LOG=") + path("calls.log"),
                    QStringLiteral("MOTRASK_PICTURE=") + path("run.png"),
                    QStringLiteral("MOTRASK_CONFIG=") + path("Motrask.conf")});
    }
    // Reads the log anew on each call; a log that does not exist gives an empty list.
    std::vector<std::string> log() const {
        std::vector<std::string> lines;
        std::ifstream file(m_dir / "calls.log");
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }
    // process FILE ... --out OUT, then send OUT: both finish, and bCNC reads the file.
    GcodeCheck processAndSend(const QStringList& processArguments, const std::string& out) {
        // The steps depend on each other: the file made here is parsed by bCNC and then sent. The
        // checks are EXPECTs, because a function that returns a value cannot use ASSERT, so later
        // steps still run after a failure.
        const ProcessRun processed =
            cli(QStringList{"process"} << processArguments << "--out" << path(out));
        EXPECT_EQ(processed.exitCode, 0) << processed.err.toStdString();
        const QJsonObject report = QJsonDocument::fromJson(processed.out).object();
        EXPECT_EQ(report["progress"].toInt(), 100);
        // The status is compared as the Chinese text for "completed", so a change of wording in
        // the program shows up here and after the send.
        EXPECT_EQ(report["status"].toString(), QString::fromUtf8("完成"));
        EXPECT_EQ(report["file"].toString(), path(out));

        const GcodeCheck check = checkWithBcnc(path(out));
        EXPECT_EQ(check.errors.size(), 0) << QJsonDocument(check.errors).toJson().toStdString();
        EXPECT_GT(check.cuts, 0);

        const ProcessRun sent = cli({"send", path(out), "--port", "4"});
        EXPECT_EQ(sent.exitCode, 0) << sent.err.toStdString();
        EXPECT_TRUE(sent.err.contains("brenvox-cli: sent 100%")) << sent.err.toStdString();
        const QJsonObject progress = QJsonDocument::fromJson(sent.out).object();
        EXPECT_EQ(progress["progress"].toInt(), 100);
        EXPECT_EQ(progress["status"].toString(), QString::fromUtf8("完成"));
        // The total must exceed the number of firing moves, so a send that covered no more than
        // the cuts would fail.
        EXPECT_GT(progress["total"].toInt(), check.cuts);
        const auto lines = log();
        const auto fileJob = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
            // rfind with position 0 tests for a prefix: it looks at the start of the line and
            // nowhere else.
            return l.rfind("QX_DataProcess source=1 ", 0) == 0;
        });
        EXPECT_NE(fileJob, lines.end());
        // EXPECT does not stop the function, so the iterator is tested again before it is
        // dereferenced.
        if (fileJob != lines.end()) {
            EXPECT_NE(fileJob->find(" port=4"), std::string::npos) << *fileJob;
        }
        EXPECT_TRUE(std::filesystem::exists(m_dir / "run.png"));
        return check;
    }

    std::filesystem::path m_dir = test::makeTempDir("machine-cli");
};

TEST_F(MachineCommands, PlotFileToOutAndSentOnTheSimulatedMachine) {
    // A 25 x 10 mm rectangle at 1016 units per inch, placed at the top left.
    const QString plot = write("box.plt", "IN;SP1;PU0,0;PD1000,0,1000,400,0,400,0,0;SP0;");
    const GcodeCheck check = processAndSend(
        {plot, "--plot-resolution", "1016", "--position", "1", "--anchor-current"}, "box.out");
    // 1016 units per inch are 40 per millimetre, so 1000 x 400 units make 25 x 10 mm. With the top
    // left corner as origin the drawing extends downwards, and y runs from 0 to -10.
    EXPECT_NEAR(check.minX, 0.0, 1e-3);
    EXPECT_NEAR(check.maxX, 25.0, 1e-3);
    EXPECT_NEAR(check.maxY, 0.0, 1e-3);
    EXPECT_NEAR(check.minY, -10.0, 1e-3);
    // One cut for each of the four coordinate pairs after the first pen-down position; the move to
    // 0,0 is made with the pen up.
    EXPECT_EQ(check.cuts, 4);
    const std::string gcode = test::readFile(m_dir / "box.out");
    // At the current point without a work offset that would outlive the job.
    EXPECT_NE(gcode.find("anchor=current"), std::string::npos);
    EXPECT_EQ(gcode.find("G92"), std::string::npos);

    // An array of 2 x 3 copies at the spacings typed.
    const GcodeCheck array =
        processAndSend({plot, "--plot-resolution", "1016", "--position", "1", "--rows", "2",
                        "--columns", "3", "--row-spacing", "15", "--column-spacing", "30"},
                       "array.out");
    // Six copies of four cuts each.
    EXPECT_EQ(array.cuts, 24);
    // Spacing runs from the start of one copy to the start of the next and is not the gap between
    // them: the third column starts at 2 * 30 = 60 mm and ends at 85, the second row starts 15 mm
    // down and ends at 25.
    EXPECT_NEAR(array.maxX, 2 * 30 + 25.0, 1e-3);
    EXPECT_NEAR(array.minY, -(15 + 10.0), 1e-3);
}

TEST_F(MachineCommands, PictureToOutAndSent) {
    // A 16 x 8 pixel picture at 2835 pixels per metre with a black block in it.
    test::BmpFields fields;
    fields.width = 16;
    fields.height = 8;
    // Palette entry 0 is black and entry 1 white, so the pixels below start white and the block,
    // columns 4 to 11 of rows 2 to 5, is set to 0.
    fields.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    for (int row = 0; row < 8; ++row) {
        std::vector<uint8_t> pixels(16, 1);
        if (row >= 2 && row < 6)
            std::fill(pixels.begin() + 4, pixels.begin() + 12, 0);
        fields.rows.push_back(pixels);
    }
    const QString picture = write("block.bmp", test::makeBmp(fields));
    const GcodeCheck check = processAndSend({picture}, "block.out");
    // Traced around the block: 8 x 4 pixels of 1 / 2.835 mm at most.
    EXPECT_LE(check.maxX - check.minX, 8 / 2.835 + 1e-3);
    // The lower bound of 6 pixels leaves room for an outline that runs through pixel centres,
    // which is 7 pixels wide for a block of 8.
    EXPECT_GT(check.maxX - check.minX, 6 / 2.835);
}

TEST_F(MachineCommands, DxfDrawingToOutAndSent) {
    // The value 4 for $INSUNITS declares millimetres, so the line goes from 0,0 to 40,20 mm and
    // the run needs no --plot-resolution.
    const QString dxf = write("line.dxf", "0\nSECTION\n2\nHEADER\n9\n$INSUNITS\n70\n4\n0\nENDSEC\n"
                                          "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n62\n1\n"
                                          "10\n0\n20\n0\n30\n0\n11\n40\n21\n20\n31\n0\n"
                                          "0\nENDSEC\n0\nEOF\n");
    const GcodeCheck check = processAndSend({dxf, "--position", "1"}, "line.out");
    EXPECT_NEAR(check.maxX - check.minX, 40.0, 0.05);
    EXPECT_NEAR(check.maxY - check.minY, 20.0, 0.05);
}

TEST_F(MachineCommands, RefusedFilesAndFilesOfOthers) {
    const QString plot = write("box.plt", "IN;SP1;PU0,0;PD1000,0;SP0;");
    // With its extension the name has 52 bytes, five more than the limit. The refusal has to come
    // before any file is created.
    const std::string longName(48, 'n');
    const ProcessRun tooLong =
        cli({"process", plot, "--plot-resolution", "1016", "--out", path(longName + ".out")});
    EXPECT_EQ(tooLong.exitCode, 1);
    EXPECT_TRUE(tooLong.err.contains("Message: The file name is too long (at most 47 bytes)"))
        << tooLong.err.toStdString();
    EXPECT_FALSE(std::filesystem::exists(m_dir / (longName + ".out")));

    // Exit code 1 stands for a run that was refused or failed, and standard output then stays
    // empty, so a caller that parses it gets no half-finished report.
    const ProcessRun empty = cli({"send", write("empty.out", "")});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_TRUE(empty.out.isEmpty());

    // Not an output file: nothing runs, and the command says so.
    std::string randomBytes(600, '\0');
    // The bytes come from a formula, so each run sees the same ones. As 251 is prime, 600 steps
    // pass through all values from 0 to 250, zero bytes included.
    for (std::size_t i = 0; i < randomBytes.size(); ++i)
        randomBytes[i] = static_cast<char>((i * 7919 + 13) % 251);
    test::BmpFields fields;
    fields.width = fields.height = 4;
    fields.palette = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    fields.rows.assign(4, std::vector<uint8_t>(4, 1));
    // Three kinds of foreign file: readable G-code that this program did not write, arbitrary
    // bytes, and a valid picture that process would accept but send must not.
    const std::pair<const char*, std::string> others[] = {
        {"other.out", "G1 X100 Y100 S1000\n"},
        {"random.out", randomBytes},
        {"picture.bmp", test::makeBmp(fields)},
    };
    for (const auto& [name, bytes] : others) {
        SCOPED_TRACE(name);
        const ProcessRun other = cli({"send", write(name, bytes)});
        EXPECT_EQ(other.exitCode, 1);
        EXPECT_TRUE(other.out.isEmpty()) << other.out.toStdString();
        EXPECT_TRUE(other.err.contains(path(name) + " is not an output file"))
            << other.err.toStdString();
    }

    // A failed output prints no progress and says why.
    std::filesystem::create_directory(m_dir / "locked");
    std::filesystem::permissions(m_dir / "locked", std::filesystem::perms::owner_read |
                                                       std::filesystem::perms::owner_exec);
    // A superuser can write to the directory in spite of its permission bits, so the refusal
    // cannot be provoked there and this part is left out.
    const bool rootWrites = ::access((m_dir / "locked").c_str(), W_OK) == 0;
    if (!rootWrites) {
        const ProcessRun locked =
            cli({"process", plot, "--plot-resolution", "1016", "--out", path("locked/box.out")});
        EXPECT_EQ(locked.exitCode, 1);
        EXPECT_TRUE(locked.out.isEmpty()) << locked.out.toStdString();
        EXPECT_TRUE(
            locked.err.contains("cannot write " + path("locked/box.out") + ": Permission denied"))
            << locked.err.toStdString();
    }
    // The directory of the output file is not created on demand; the system's own error text
    // reaches the user.
    const ProcessRun missing =
        cli({"process", plot, "--plot-resolution", "1016", "--out", path("missing/box.out")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.isEmpty()) << missing.out.toStdString();
    EXPECT_TRUE(missing.err.contains(": No such file or directory")) << missing.err.toStdString();

    // The simulated machine reads this through MOTRASK_CONFIG. With a limit of 1 even the 25 mm
    // line is too large. The file is removed afterwards so that the calls below run without the
    // limit.
    write("Motrask.conf", "maxUnits = 1\n");
    const ProcessRun large =
        cli({"process", plot, "--plot-resolution", "1016", "--out", path("large.out")});
    EXPECT_EQ(large.exitCode, 1);
    EXPECT_TRUE(large.out.isEmpty()) << large.out.toStdString();
    EXPECT_TRUE(large.err.contains("beyond the machine's range")) << large.err.toStdString();
    std::filesystem::remove(m_dir / "Motrask.conf");

    // Exit code 2 stands for a command line that is wrong in itself. The file x.out does not
    // exist, yet the bad port gives 2 and not 1: arguments are judged before files are opened.
    EXPECT_EQ(cli({"process", plot}).exitCode, 2);
    EXPECT_EQ(cli({"send", path("x.out"), "--port", "9"}).exitCode, 2);
}

TEST_F(MachineCommands, FrameTrace) {
    const QString plot = write("box.plt", "IN;SP1;PU0,0;PD4000,0,4000,2000;SP0;"); // 100 x 50 mm
    const ProcessRun refused = cli({"frame", plot, "--plot-resolution", "1016", "--port", "2"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("Message: Port Number is error"));
    // The refused port must not have led to a write: either nothing was logged or the last call
    // was a different one.
    EXPECT_TRUE(log().empty() || log().back().rfind("QX_WriteData", 0) != 0);

    const ProcessRun traced = cli({"frame", plot, "--plot-resolution", "1016", "--port", "3",
                                   "--rows", "2", "--row-spacing", "60"});
    ASSERT_EQ(traced.exitCode, 0) << traced.err.toStdString();
    const QJsonObject frame = QJsonDocument::fromJson(traced.out).object();
    EXPECT_EQ(frame["width"].toInt(), 100);
    // The second row starts 60 mm after the first and is 50 mm high, so the frame encloses both
    // copies: 60 + 50 = 110.
    EXPECT_EQ(frame["height"].toInt(), 110);
    EXPECT_EQ(frame["port"].toInt(), 3);
    const auto lines = log();
    const auto written = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("QX_WriteData ", 0) == 0;
    });
    ASSERT_NE(written, lines.end());
    // InterfaceMsg's defaults: 2 m/min, moving without the laser.
    EXPECT_EQ(*written, "QX_WriteData port=3 count=39 bytes=C5 02 00 00 02 04 35 "
                        "D2 00 02 00 00 06 0D 20 D2 01 02 00 00 06 5B 30 "
                        "D2 00 02 7F 7F 79 72 60 D2 01 02 7F 7F 79 24 50");
}

TEST_F(MachineCommands, FrameOfADrawingWiderThanAnyInteger) {
    // A coordinate of 321 digits is beyond the range of doubles: the drawing's width is
    // infinite, and the spacing texts the output dialog starts from saturate.
    const std::string huge = "1" + std::string(320, '0');
    const QString plot = write("wide.plt", "IN;SP1;PU0,0;PD" + huge + ",0;PD0,100;SP0;");
    const ProcessRun traced = cli({"frame", plot, "--plot-resolution", "1016", "--port", "3"});
    EXPECT_EQ(traced.exitCode, 0) << traced.err.toStdString();
    // "runtime error" is how the undefined behaviour sanitizer words its reports. Converting
    // infinity to an integer would trigger one, and as the program may carry on after it, the exit
    // code alone would not show it.
    EXPECT_FALSE(traced.err.contains("runtime error")) << traced.err.toStdString();
}

} // namespace
} // namespace brenvox
