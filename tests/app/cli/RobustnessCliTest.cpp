// brenvox-cli against what the system around it does: full disks, devices and FIFOs instead of
// files, interrupts, a locale with decimal commas.
#include "CliRun.h"
#include "params/InterfaceSettings.h"
#include "params/ParameterFiles.h"
#include "platform/InterruptCleanup.h"
#include "support/BmpFiles.h"
#include "support/TestSupport.h"
#include "texts/LanguageFile.h"
#include "texts/TextTable.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace brenvox {
namespace {

namespace fs = std::filesystem;
using test::CliRun;

const std::string house =
    "IN;SP1;PU0,0;PD4000,0,4000,3000,0,3000,0,0;SP2;PU1500,0;PD1500,1800,2500,1800,2500,0;PU;";

QString qpath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Runs brenvox-cli, or `shell` through /bin/sh, and gives up after 20 s: what these tests
// guard against is a run that never ends.
CliRun runBounded(const QStringList& arguments, const QStringList& environment = {},
                  const QString& shell = {}) {
    QProcess process;
    process.setEnvironment(QProcess::systemEnvironment() + environment);
    if (shell.isEmpty())
        process.start(QStringLiteral(BRENVOX_CLI_PATH), arguments);
    else
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), shell});
    CliRun run;
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    if (process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

class Robustness : public testing::Test {
protected:
    fs::path write(const std::string& name, const std::string& bytes) {
        test::writeFile(m_dir / name, bytes);
        return m_dir / name;
    }
    fs::path m_dir = test::makeTempDir("robust");
};

// ---- a full disk ----

// Saving over an existing plot file or document, rendering over an old picture, a resolution in
// InterfaceMsg: on a full disk each fails and the old file is as it was.
TEST_F(Robustness, AFullDiskKeepsEveryOldFile) {
    test::FullDisk disk;
    BRENVOX_REQUIRE_FULL_DISK(disk);
    const fs::path home = disk.dir() / "home";
    fs::create_directory(home);
    const QStringList environment{QStringLiteral("BRENVOX_HOME=") + qpath(home)};
    const fs::path plot = write("house.plt", house);
    const fs::path oldPlot = disk.dir() / "old.plt";
    const fs::path oldPng = disk.dir() / "old.png";
    // Everything in place while there is room: the settings files and a stored resolution.
    CliRun run = runBounded({"open", qpath(plot), "--plot-resolution", "2000"}, environment);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ASSERT_EQ(readInterfaceSettings((home / "InterfaceMsg").string()).settings.importResolution,
              2000);
    test::writeFile(oldPlot, "IN;SP1;PU0,0;PD10,10;SP0;");
    test::writeFile(oldPng, "an old picture");
    run = runBounded(
        {"save", qpath(plot), qpath(disk.dir() / "old.carve"), "--plot-resolution", "2000"},
        environment);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::string carve = test::readFile(disk.dir() / "old.carve");
    const std::string interfaceMsg = test::readFile(home / "InterfaceMsg");
    const std::string regMsg = test::readFile(home / "RegMsg");
    disk.fill();

    run = runBounded({"save", qpath(plot), qpath(oldPlot), "--plot-resolution", "1016",
                      "--target-resolution", "1016"},
                     environment);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("文件不能保存!"))) << run.err.toStdString();
    EXPECT_EQ(test::readFile(oldPlot), "IN;SP1;PU0,0;PD10,10;SP0;");

    const fs::path oldCarve = disk.dir() / "old.carve";
    run = runBounded({"save", qpath(plot), qpath(oldCarve), "--plot-resolution", "1016"},
                     environment);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(test::readFile(oldCarve), carve);

    run = runBounded({"render", qpath(plot), qpath(oldPng), "--plot-resolution", "1016"},
                     environment);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(test::readFile(oldPng), "an old picture");

    // The dialog's answer would rewrite InterfaceMsg; the stored resolution stays.
    run = runBounded({"open", qpath(plot), "--plot-resolution", "1000"}, environment);
    EXPECT_EQ(test::readFile(home / "InterfaceMsg"), interfaceMsg);
    EXPECT_EQ(test::readFile(home / "RegMsg"), regMsg);
    for (const char* name : {"che1.txt", "che2.txt", "eng.txt", "jan.txt"})
        EXPECT_GT(fs::file_size(home / name), 1000u) << name;
}

// A first start on a full disk writes no language file at all rather than empty ones; the next
// start with room writes them whole.
TEST_F(Robustness, LanguageFilesOfAStartOnAFullDiskAreWrittenAtTheNextStart) {
    test::FullDisk disk;
    BRENVOX_REQUIRE_FULL_DISK(disk);
    const fs::path home = disk.dir() / "home";
    fs::create_directory(home);
    const QStringList environment{QStringLiteral("BRENVOX_HOME=") + qpath(home)};
    const fs::path plot = write("house.plt", house);
    disk.fill();
    runBounded({"open", qpath(plot)}, environment);
    // A cut file from an older build, as a full disk left it.
    test::writeFile(home / "eng.txt", "");
    fs::remove(disk.dir() / ".filler");
    const CliRun run = runBounded({"open", qpath(plot)}, environment);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::string che1 = test::readFile(home / "che1.txt");
    EXPECT_GT(che1.size(), 1000u);
    EXPECT_EQ(test::readFile(home / "che2.txt"), che1);
    for (const auto& [name, language] : {std::pair{"eng.txt", TextLanguage::English},
                                         std::pair{"jan.txt", TextLanguage::Japanese}}) {
        TextTable texts;
        texts.fillBuiltIn(language);
        EXPECT_EQ(test::readFile(home / name), languageFileBytes(texts).toStdString()) << name;
    }
}

// ---- devices, pipes and FIFOs ----

TEST_F(Robustness, OnlyRegularFilesOpen) {
    const fs::path fifo = m_dir / "drawing.plt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path dxfFifo = m_dir / "drawing.dxf";
    ASSERT_EQ(::mkfifo(dxfFifo.c_str(), 0600), 0);
    // 2 GiB of nothing after a plot command, taking no block of the disk.
    const fs::path sparse = write("sparse.plt", "IN;SP1;PU0,0;PD10,10;");
    fs::resize_file(sparse, std::uintmax_t(2) << 30);
    struct Case {
        const char* name;
        QStringList arguments;
        QString shell;
        const char* message;
    };
    const QString cli = QStringLiteral(BRENVOX_CLI_PATH);
    const Case cases[] = {
        {"/dev/zero", {"open", "/dev/zero"}, {}, "文件数据有错!"},
        {"a FIFO nobody writes", {"open", qpath(fifo)}, {}, "文件数据有错!"},
        {"a FIFO named .dxf", {"open", qpath(dxfFifo)}, {}, "文件数据有错!"},
        {"standard input fed by yes",
         {},
         QStringLiteral("yes | '%1' open /dev/stdin").arg(cli),
         "文件数据有错!"},
        {"a sparse plot file beyond the read limit", {"open", qpath(sparse)}, {}, "文件数据有错!"},
        {"a directory", {"open", qpath(m_dir)}, {}, "文件不存在!"},
        {"nothing", {"open", qpath(m_dir / "missing.plt")}, {}, "文件不存在!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = runBounded(c.arguments, {}, c.shell);
        EXPECT_EQ(run.exitCode, 1) << "did not end in time or did not fail";
        EXPECT_TRUE(run.err.contains(QStringLiteral("Message: ") + QString::fromUtf8(c.message)))
            << run.err.toStdString();
    }
}

// The driver library's configuration, call log and picture named by the environment may be a
// device or a FIFO: the output and the sending end all the same.
TEST_F(Robustness, TheDriverLibraryIgnoresDevicesAndFifos) {
    const fs::path fifo = m_dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path plot = write("house.plt", house);
    const fs::path out = m_dir / "house.out";
    const QStringList environment{QStringLiteral("MOTRASK_CONFIG=/dev/zero"),
                                  QStringLiteral("MOTRASK_LOG=") + qpath(fifo),
                                  QStringLiteral("MOTRASK_PICTURE=") + qpath(fifo)};
    CliRun run = runBounded(
        {"process", qpath(plot), "--plot-resolution", "1016", "--out", qpath(out)}, environment);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(fs::exists(out));
    run = runBounded({"send", qpath(out)}, environment);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(run.out).object()[QStringLiteral("progress")].toInt(), 100);
}

// ---- interrupted and killed runs ----

// A process that no longer exists: the highest pid the system can give, when nothing has it.
pid_t deadPid() {
    for (pid_t pid = 4194303; pid > 1000; --pid) {
        if (::kill(pid, 0) != 0 && errno == ESRCH)
            return pid;
    }
    return 0;
}

TEST_F(Robustness, APartFileOfAKilledRunGoesAtTheNextRun) {
    const fs::path plot = write("house.plt", house);
    const fs::path out = m_dir / "house.out";
    const pid_t dead = deadPid();
    ASSERT_NE(dead, 0);
    const fs::path stale = write("house.out.part" + std::to_string(dead), "G1 X1");
    // A run that still goes on keeps its file; so do other targets' files and other names.
    const fs::path running = write("house.out.part" + std::to_string(::getpid()), "G1 X2");
    const fs::path other = write("other.out.part" + std::to_string(dead), "G1 X3");
    const fs::path odd = write("house.out.partial", "mine");
    const CliRun run =
        runBounded({"process", qpath(plot), "--plot-resolution", "1016", "--out", qpath(out)});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(fs::exists(out));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_TRUE(fs::exists(odd));
}

// A picture whose sweeps take the driver library a while to write (a 2000 x 2000 checkerboard
// of stripes: hundreds of thousands of G-code lines).
std::string slowPicture() {
    test::BmpFields fields;
    fields.width = 2000;
    fields.height = 2000;
    fields.xPelsPerMeter = fields.yPelsPerMeter = 11811;
    for (int i = 0; i < 256; ++i)
        fields.palette.push_back({uint8_t(i), uint8_t(i), uint8_t(i), 0});
    for (int y = 0; y < fields.height; ++y) {
        std::vector<uint8_t> row(std::size_t(fields.width));
        for (int x = 0; x < fields.width; ++x)
            row[std::size_t(x)] = (x / 7 + y / 5) % 2 ? 0 : 255;
        fields.rows.push_back(std::move(row));
    }
    return test::makeBmp(fields);
}

// process --out interrupted while the driver library writes the part file: the part file goes
// with the process, the target is never made.
TEST_F(Robustness, AnInterruptedProcessOutLeavesNoPartFile) {
    const fs::path picture = write("stripes.bmp", slowPicture());
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const fs::path out = m_dir / ("stripes" + std::to_string(signal) + ".out");
        QProcess process;
        process.start(QStringLiteral(BRENVOX_CLI_PATH),
                      {"process", qpath(picture), "--out", qpath(out)});
        ASSERT_TRUE(process.waitForStarted());
        const fs::path part = out.string() + ".part" + std::to_string(process.processId());
        bool seen = false;
        for (int i = 0; i < 20000 && !seen && process.state() == QProcess::Running; ++i) {
            seen = fs::exists(part);
            if (!seen)
                process.waitForFinished(1);
        }
        ASSERT_TRUE(seen) << "the run ended before its part file showed";
        ::kill(pid_t(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
        EXPECT_FALSE(fs::exists(part));
        EXPECT_FALSE(fs::exists(out));
    }
}

// The interrupt clean-up in a process of its own: the temporary goes, the process ends by the
// signal as it would have without the clean-up.
TEST_F(Robustness, AnInterruptRemovesTheTemporaryAndEndsTheProcess) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const fs::path target = m_dir / ("job" + std::to_string(signal) + ".out");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const platform::InterruptCleanup cleanup(platform::outputTemporaryPath(target));
            const int fd =
                ::open(platform::outputTemporaryPath(target).c_str(), O_WRONLY | O_CREAT, 0644);
            ::close(fd);
            ::raise(signal);
            ::_exit(0); // not reached
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), signal);
        const fs::path temporary = target.string() + ".part" + std::to_string(child);
        EXPECT_FALSE(fs::exists(temporary));
    }
}

// ---- a locale with decimal commas ----

// Under de_DE.UTF-8 every number the program writes keeps its decimal point: the G-code of the
// driver library and the output JSON.
TEST_F(Robustness, DecimalCommaLocaleChangesNoNumberWritten) {
    const test::DecimalCommaLocale probe;
    if (!probe.active())
        GTEST_SKIP() << probe.reason();
    QStringList environment;
    for (const std::string& entry : probe.environment())
        environment << QString::fromStdString(entry);
    const fs::path plot = write("house.plt", "SP1;PU0,0;PD401,0,401,301;SP0;");
    const fs::path out = m_dir / "house.out";
    CliRun run = runBounded(
        {"process", qpath(plot), "--plot-resolution", "1016", "--out", qpath(out)}, environment);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString gcode = QString::fromStdString(test::readFile(out));
    EXPECT_TRUE(gcode.contains(QStringLiteral("X-10.025")) &&
                gcode.contains(QStringLiteral("Y-7.525")))
        << gcode.toStdString();
    EXPECT_FALSE(gcode.contains(QRegularExpression(QStringLiteral("[0-9],[0-9]"))))
        << gcode.toStdString();
    run = runBounded({"process", qpath(plot), "--plot-resolution", "1016", "--json"}, environment);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(run.out).object()[QStringLiteral("width")].toDouble(),
              10.025);
}

} // namespace
} // namespace brenvox
