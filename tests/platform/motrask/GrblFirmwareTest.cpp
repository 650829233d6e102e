// The serial back end against the real GRBL 1.1 firmware (its host simulator behind a
// pseudo-terminal), through the library's C interface as the program calls it.
#include "GrblSimulator.h"
#include "OutputLayers.h"

#include "GrblProtocol.h"
#include "Motrask.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

namespace brenvox::test {
namespace {

using namespace std::chrono_literals;

// The messages the library posts, as the program's window registry would receive them.
struct Posted {
    uint32_t message;
    int64_t first;
    int64_t second;
    std::chrono::steady_clock::time_point at = std::chrono::steady_clock::now();
};
std::mutex postedMutex;
std::condition_variable postedChanged;
std::vector<Posted> posted;

int32_t recordPost(uint32_t, uint32_t message, int64_t first, int64_t second) {
    const std::lock_guard lock(postedMutex);
    posted.push_back({message, first, second, std::chrono::steady_clock::now()});
    postedChanged.notify_all();
    return 1;
}

constexpr uint32_t progressMessage = 1125;
constexpr int32_t serialPort = 3;

class GrblFirmware : public testing::Test {
protected:
    void SetUp() override {
        if (GrblSimulator::program().empty())
            GTEST_SKIP() << "the firmware simulator was not built (no ../shared/grbl-sim)";
        static const MotraskHost host{recordPost};
        MotraskConnectHost(&host);
        MotraskSetStateWindow(2);
        {
            const std::lock_guard lock(postedMutex);
            posted.clear();
        }
        m_config = makeTempDir("grbl-config") / "Motrask.conf";
        setenv("MOTRASK_CONFIG", m_config.c_str(), 1);
    }
    void TearDown() override {
        QX_StopNow();
        unsetenv("MOTRASK_CONFIG");
    }

    // Port 3 is the simulator's device; `extra` adds configuration lines. The simulator reads
    // nothing, real-time commands included, while its receive buffer is full (the firmware's
    // interrupt would): a few bytes are kept free so that a hold and a status reach it.
    void configure(const GrblSimulator& simulator, const std::string& extra = {}) {
        writeFile(m_config, "port3 = " + simulator.devicePath() +
                                "\nconnectTimeout = 3\nreceiveBuffer = " +
                                std::to_string(receiveBuffer) + "\n" + extra);
    }
    static constexpr std::size_t receiveBuffer = 120;

    // Starts a job of the layers on port 3, anchored at the current point (or writes it into
    // the .out file `out`).
    void startJob(PenLayer* layers, int32_t feedCount = 0, double feedLengthMm = 0,
                  const std::string& out = {}) {
        std::memset(&m_job, 0, sizeof m_job);
        m_job.rows = m_job.columns = 1;
        m_job.port = serialPort;
        m_job.anchorMode = MOTRASK_ANCHOR_CURRENT;
        m_job.target = out.empty() ? MOTRASK_TARGET_MACHINE : MOTRASK_TARGET_FILE;
        std::snprintf(m_job.filePath, sizeof m_job.filePath, "%s", out.c_str());
        m_job.feedCount = feedCount;
        m_job.feedLengthMm = feedLengthMm;
        m_job.layers = driverLayers(layers);
        std::memset(&m_control, 0, sizeof m_control);
        m_control.dataCoordinatePosition = 1; // y downwards from the top left
        m_control.window = 1;
        m_control.message = progressMessage;
        ASSERT_EQ(QX_DataProcess(&m_control, &m_job), 1);
    }

    // The second parameter of the finishing message, or -1 when none came in time.
    int64_t waitFinished(double timeoutS = 30.0) {
        std::unique_lock lock(postedMutex);
        int64_t result = -1;
        postedChanged.wait_for(lock, std::chrono::duration<double>(timeoutS), [&] {
            for (const Posted& p : posted)
                if (p.message == progressMessage && p.first == MOTRASK_PROGRESS_FINISHED) {
                    result = p.second;
                    return true;
                }
            return false;
        });
        return result;
    }
    // As waitFinished, but -2 as soon as the units done have stood still for `stallS` seconds
    // while the job runs (a frozen simulator).
    int64_t waitFinishedUnlessStalled(double timeoutS, double stallS) {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        auto lastChange = start;
        int64_t lastDone = -1;
        while (Clock::now() - start < std::chrono::duration<double>(timeoutS)) {
            const int64_t finished = waitFinished(0.25);
            if (finished >= 0)
                return finished;
            const int64_t done = progressDone();
            if (done != lastDone) {
                lastDone = done;
                lastChange = Clock::now();
            } else if (Clock::now() - lastChange > std::chrono::duration<double>(stallS)) {
                return -2;
            }
        }
        return -1;
    }
    // The last units-done progress, 0 before any.
    int64_t progressDone() {
        const std::lock_guard lock(postedMutex);
        int64_t done = 0;
        for (const Posted& p : posted)
            if (p.message == progressMessage && p.first == MOTRASK_PROGRESS_DONE)
                done = p.second;
        return done;
    }
    bool waitProgress(int64_t atLeast, double timeoutS) {
        const auto deadline = std::chrono::steady_clock::now() +
                              std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                  std::chrono::duration<double>(timeoutS));
        while (progressDone() < atLeast) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }
    // Waits for the state message "done" of a panel operation.
    bool waitStateDone(double timeoutS = 10.0) {
        std::unique_lock lock(postedMutex);
        return postedChanged.wait_for(lock, std::chrono::duration<double>(timeoutS), [&] {
            for (const Posted& p : posted)
                if (p.message == MOTRASK_STATE_MESSAGE && p.first == MOTRASK_STATE_DONE)
                    return true;
            return false;
        });
    }
    static std::string failure() {
        char text[1024];
        MotraskJobFailure(text, sizeof text);
        return text;
    }
    // Nothing of the link is left open: the only descriptor of this process that names the
    // device is the simulator's own.
    static bool deviceOpen(const std::string& device) {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
            std::error_code error;
            count += std::filesystem::read_symlink(entry.path(), error) == device;
        }
        return count > 1;
    }
    // The last lines of both sides, for a failure's message.
    static std::string dump(const GrblSimulator& simulator) {
        std::string text = "\nfrom the device:";
        const auto device = simulator.linesFromDevice();
        for (std::size_t i = device.size() > 12 ? device.size() - 12 : 0; i < device.size(); ++i)
            text += " [" + device[i] + "]";
        text += "\nfrom the firmware:";
        const auto firmware = simulator.linesFromFirmware();
        for (std::size_t i = firmware.size() > 12 ? firmware.size() - 12 : 0; i < firmware.size();
             ++i)
            text += " [" + firmware[i] + "]";
        return text + "\n" + failure();
    }

    std::filesystem::path m_config;
    OutputJob m_job;
    DriverControl m_control;
};

// An outline square, a sweep ramp and a dot.
LayerRing sampleLayers() {
    LayerRing ring = buildDrawing({{1, {{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, {{5, 5}}}}});
    setOutput(*ring.head(), MOTRASK_KIND_OUTLINE, 50.0f, 5000, 0);
    ring.head()->paths->next->dot = 1;
    PenLayer* sweep = newSweepLayer(2);
    setOutput(*sweep, MOTRASK_KIND_SWEEP, 100.0f, 9000, 1000);
    addSegment(*sweep->paths, 0, 12, 10, 12, 30, 200);
    addSegment(*sweep->paths, 10, 13, 0, 13, 255, 255);
    ringAppend(ring.headRef(), sweep);
    return ring;
}

// A long path of `count` short cuts around circles of 5 mm, for jobs that are still running when
// the test acts: its gentle corners keep the head moving (a hold that starts at a full stop is
// where the simulator's hold never completes).
LayerRing circles(int count) {
    Corners corners;
    for (int i = 0; i <= count; ++i) {
        const double angle = i * 2.0 * 3.14159265358979 / 36.0;
        corners.push_back({5.0 + 5.0 * std::cos(angle), 5.0 + 5.0 * std::sin(angle)});
    }
    LayerRing ring = buildDrawing({{1, {corners}}});
    setOutput(*ring.head(), MOTRASK_KIND_OUTLINE, 20.0f, 5000, 0);
    return ring;
}

std::array<long, 3> steps(double xMm, double yMm) {
    return {std::lround(xMm * GrblSimulator::stepsPerMm),
            std::lround(yMm * GrblSimulator::stepsPerMm), 0};
}

// The firmware's record holds where its steppers were as each block started (a little into
// the block: the step generator works ahead), so every recorded point lies on the job's path,
// in the path's order, and the last one is where the path ends.
::testing::AssertionResult followsPath(const std::vector<std::array<long, 3>>& record,
                                       const std::vector<std::array<long, 3>>& corners) {
    auto near = [](const std::array<long, 3>& p, const std::array<long, 3>& a,
                   const std::array<long, 3>& b) {
        const double dx = static_cast<double>(b[0] - a[0]), dy = static_cast<double>(b[1] - a[1]);
        const double px = static_cast<double>(p[0] - a[0]), py = static_cast<double>(p[1] - a[1]);
        const double length2 = dx * dx + dy * dy;
        const double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
        return std::hypot(px - t * dx, py - t * dy) <= 1.5;
    };
    if (record.empty() || record.back() != corners.back())
        return ::testing::AssertionFailure() << "the record does not end where the path does";
    std::size_t segment = 0;
    for (std::size_t i = 0; i < record.size(); ++i) {
        std::size_t j = segment;
        while (j + 1 < corners.size() && !near(record[i], corners[j], corners[j + 1]))
            ++j;
        if (j + 1 >= corners.size())
            return ::testing::AssertionFailure()
                   << "recorded point " << i << " (" << record[i][0] << ", " << record[i][1]
                   << ") is not on the path after its segment " << segment;
        segment = j;
    }
    return ::testing::AssertionSuccess();
}

TEST(GrblProtocol, ReadsTheControllersLines) {
    using Kind = motrask::GrblResponse::Kind;
    EXPECT_EQ(motrask::parseGrblLine("ok\r").kind, Kind::Ok);
    const auto error = motrask::parseGrblLine("error:20");
    EXPECT_EQ(error.kind, Kind::Error);
    EXPECT_EQ(error.code, 20);
    EXPECT_EQ(motrask::grblErrorMeaning(20),
              "Unsupported or invalid g-code command found in block.");
    EXPECT_EQ(motrask::parseGrblLine("ALARM:3").code, 3);
    EXPECT_EQ(motrask::parseGrblLine("Grbl 1.1h ['$' for help]").kind, Kind::Banner);
    const auto setting = motrask::parseGrblLine("$32=1");
    EXPECT_EQ(setting.kind, Kind::Setting);
    EXPECT_EQ(setting.code, 32);
    EXPECT_EQ(setting.value, 1.0);
    const auto status =
        motrask::parseGrblLine("<Hold:1|MPos:1.500,-2.000,0.000|FS:120,300|WCO:1.000,0,0>");
    EXPECT_EQ(status.kind, Kind::Status);
    EXPECT_EQ(status.status.state, "Hold");
    EXPECT_EQ(status.status.subState, 1);
    ASSERT_TRUE(status.status.machinePosition);
    EXPECT_EQ((*status.status.machinePosition)[1], -2.0);
    EXPECT_TRUE(status.status.workOffset);
    for (const char* noise : {"", "error:", "$x=1", "<Idle", "okay"})
        EXPECT_EQ(motrask::parseGrblLine(noise).kind, Kind::Other) << noise;
}

// A whole job streams with character counting: the firmware plans every move of the job, the
// dot fires (M3 in G1 for a dwell), the receive buffer is never overfilled but kept busy, the
// job ends with the laser off and the device closed, and a second job on the port works.
TEST_F(GrblFirmware, StreamsAWholeJob) {
    GrblSimulator simulator;
    ASSERT_TRUE(simulator.running());
    configure(simulator);
    LayerRing ring = sampleLayers();
    startJob(ring.head());
    ASSERT_EQ(waitFinished(), 0) << dump(simulator);
    EXPECT_EQ(failure(), "");
    EXPECT_FALSE(deviceOpen(simulator.devicePath()));
    EXPECT_LE(simulator.mostBytesInFlight(), receiveBuffer);
    EXPECT_GT(simulator.mostBytesInFlight(), 60u); // several lines in flight at once

    const auto lines = simulator.linesFromDevice();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "G1M3S500"), lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "G92X0Y0"), lines.end());
    // The laser is off now.
    const auto status = simulator.commandFromTest("?");
    ASSERT_FALSE(status.empty());
    EXPECT_NE(status[0].find("FS:0,0"), std::string::npos) << status[0];

    {
        const std::lock_guard lock(postedMutex);
        posted.clear();
    }
    startJob(ring.head());
    EXPECT_EQ(waitFinished(), 0) << dump(simulator);

    // The firmware's record of both jobs: the square (y downwards from the top left), the dot's
    // place, the sweep lines and the way back, in steps from where the jobs started.
    const std::vector<std::array<long, 3>> job = {
        steps(0, 0),   steps(10, 0),   steps(10, -10), steps(0, -10), steps(0, 0), steps(5, -5),
        steps(0, -12), steps(10, -12), steps(10, -13), steps(0, -13), steps(0, 0)};
    std::vector<std::array<long, 3>> path = job;
    path.insert(path.end(), job.begin() + 1, job.end());
    EXPECT_TRUE(followsPath(simulator.executedMoves(), path));
}

TEST_F(GrblFirmware, HoldResumeAndStop) {
    GrblSimulator simulator;
    ASSERT_TRUE(simulator.running());
    configure(simulator);
    LayerRing ring = circles(400);
    startJob(ring.head());
    ASSERT_TRUE(waitProgress(20, 20)) << dump(simulator);

    // The hold and the resume go out at once as GRBL's real-time bytes.
    // (Whether the simulator then holds depends on its reading: it reads nothing, real-time
    // bytes included, while its receive buffer is full, which the firmware's interrupt would.)
    auto sent = [&](const std::string& bytes) {
        for (int i = 0; i < 200 && simulator.realTimeFromDevice().find(bytes) == std::string::npos;
             ++i)
            std::this_thread::sleep_for(10ms);
        return simulator.realTimeFromDevice().find(bytes) != std::string::npos;
    };
    EXPECT_EQ(MotraskPause(), 1);
    EXPECT_TRUE(sent("!"));
    EXPECT_EQ(MotraskResume(), 1);
    EXPECT_TRUE(sent("!~"));

    EXPECT_EQ(QX_StopNow(), 1);
    EXPECT_EQ(waitFinished(5), 1);
    EXPECT_EQ(failure(), "the job was stopped");
    EXPECT_NE(simulator.realTimeFromDevice().find('\x18'), std::string::npos);
    EXPECT_FALSE(deviceOpen(simulator.devicePath()));
    // The simulator stops answering after a reset in motion, so what the controller does next
    // (the alarm cleared, a second job) is not checked here; StreamsAWholeJob runs two jobs.
    EXPECT_LT(progressDone(), 400);
}

// The time left comes about once a second while the machine runs, from where its status reports
// find it, and comes near what the job then still takes.
TEST_F(GrblFirmware, ReportsTheTimeLeft) {
    // Long enough for a few reports even when a loaded machine lets the simulator run fast.
    LayerRing ring = circles(300);
    setOutput(*ring.head(), MOTRASK_KIND_OUTLINE, 40.0f, 5000, 0);
    // Under a heavy load the simulator now and then stops its steppers (a fault of the host
    // simulator, which a controller's interrupts do not have): it either falls silent, and the
    // link gives up with "stopped answering", or goes on reporting Run at one position, and the
    // job's progress stands still. The run is then tried again on a fresh simulator. Any other
    // failure fails the test at once.
    for (int attempt = 1;; ++attempt) {
        GrblSimulator simulator;
        ASSERT_TRUE(simulator.running());
        configure(simulator);
        {
            const std::lock_guard lock(postedMutex);
            posted.clear();
        }
        startJob(ring.head());
        const int64_t finished = waitFinishedUnlessStalled(60.0, 8.0);
        if (finished == 0)
            break;
        const std::string why = failure();
        ASSERT_TRUE(finished == -2 || why.find("stopped answering") != std::string::npos)
            << finished << " " << why << dump(simulator);
        ASSERT_LT(attempt, 3) << "the simulator froze three times: " << dump(simulator);
        QX_StopNow();
        waitFinished(5.0);
    }
    const std::lock_guard lock(postedMutex);
    const auto end = posted.back().at;
    std::vector<std::pair<double, double>> left; // (told, took)
    for (const Posted& p : posted)
        if (p.message == progressMessage && p.first == MOTRASK_PROGRESS_TIME_LEFT)
            left.emplace_back(static_cast<double>(p.second),
                              std::chrono::duration<double>(end - p.at).count());
    // The simulator runs slower than its clock while its steppers run, and by how much varies
    // with the machine's load: the time left learns it from the steps run, so the bounds are
    // loose. The job's moves take 6.6 s at their speeds.
    ASSERT_GE(left.size(), 2u);
    for (const auto& [told, took] : left) {
        EXPECT_GE(told, took / 4.0 - 1.0) << "took " << took;
        EXPECT_LE(told, 5.0 * 6.6 + 1.0) << "took " << took;
    }
    EXPECT_LE(left.back().first, left.front().first + 1.0);
}

// brenvox-cli send streams an .out file to the controller its port is configured as, printing
// the progress as it goes; the firmware runs the job the file holds.
TEST_F(GrblFirmware, SendsAnOutFileFromTheCommandLine) {
    GrblSimulator simulator;
    ASSERT_TRUE(simulator.running());
    configure(simulator);
    // The job written into a file, then sent from it.
    const std::string out = (m_config.parent_path() / "job.out").string();
    LayerRing ring = sampleLayers();
    startJob(ring.head(), 0, 0, out);
    ASSERT_EQ(waitFinished(), 0) << failure();
    EXPECT_TRUE(simulator.linesFromDevice().empty());

    const std::filesystem::path home = makeTempDir("grbl-cli-home");
    const std::string command = "BRENVOX_HOME=" + home.string() + " " + BRENVOX_CLI + " send " +
                                out + " --port 3 >" + (home / "out.txt").string() + " 2>" +
                                (home / "err.txt").string();
    ASSERT_EQ(std::system(command.c_str()), 0) << readFile(home / "err.txt") << dump(simulator);
    const std::string err = readFile(home / "err.txt");
    EXPECT_NE(err.find("brenvox-cli: sent 100%"), std::string::npos) << err;
    EXPECT_NE(readFile(home / "out.txt").find("\"progress\":100"), std::string::npos);
    const auto lines = simulator.linesFromDevice();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "G1M3S500"), lines.end());
    EXPECT_FALSE(deviceOpen(simulator.devicePath()));
    EXPECT_TRUE(followsPath(simulator.executedMoves(),
                            {steps(0, 0), steps(10, 0), steps(10, -10), steps(0, -10), steps(0, 0),
                             steps(5, -5), steps(0, -12), steps(10, -12), steps(10, -13),
                             steps(0, -13), steps(0, 0)}));
}

// A job that begins with a dot: its G1 carries a feed, which the firmware demands of every G1
// line before the first F, even one that does not move.
TEST_F(GrblFirmware, AJobMayBeginWithADot) {
    GrblSimulator simulator;
    ASSERT_TRUE(simulator.running());
    configure(simulator);
    LayerRing ring = buildDrawing({{1, {{{5, 5}}, {{10, 0}, {0, 0}}}}});
    setOutput(*ring.head(), MOTRASK_KIND_OUTLINE, 50.0f, 5000, 0);
    ring.head()->paths->dot = 1;
    startJob(ring.head());
    ASSERT_EQ(waitFinished(), 0) << failure() << dump(simulator);
    EXPECT_TRUE(followsPath(simulator.executedMoves(),
                            {steps(0, 0), steps(5, -5), steps(10, 0), steps(0, 0)}));
}

// A word the firmware refuses (a feed on A, which a three-axis controller does not have) stops
// the job with the firmware's meaning of its error.
TEST_F(GrblFirmware, ARefusedLineStopsTheJob) {
    GrblSimulator simulator;
    ASSERT_TRUE(simulator.running());
    configure(simulator, "feedAxis = A\n");
    LayerRing ring = sampleLayers();
    startJob(ring.head(), 2, 5.0);
    EXPECT_EQ(waitFinished(), 1);
    const std::string why = failure();
    EXPECT_NE(why.find(simulator.devicePath() + " refused line "), std::string::npos) << why;
    EXPECT_NE(why.find("\"G0A5\": error:20 Unsupported or invalid g-code command found in "
                       "block."),
              std::string::npos)
        << why;
    EXPECT_FALSE(deviceOpen(simulator.devicePath()));
}

// A controller in laser mode off is refused before anything moves; a device that goes away
// under the job ends it with a failure that names it; a port without a controller answers
// within its timeout.
TEST_F(GrblFirmware, RefusedAndLostControllers) {
    {
        GrblSimulator simulator({"$32=0"});
        ASSERT_TRUE(simulator.running());
        configure(simulator);
        LayerRing ring = sampleLayers();
        startJob(ring.head());
        EXPECT_EQ(waitFinished(), 1);
        EXPECT_NE(failure().find("laser mode is off ($32=0)"), std::string::npos) << failure();
        for (const std::string& line : simulator.linesFromDevice())
            EXPECT_EQ(line, "$$");
    }
    {
        GrblSimulator simulator;
        ASSERT_TRUE(simulator.running());
        configure(simulator);
        {
            const std::lock_guard lock(postedMutex);
            posted.clear();
        }
        LayerRing ring = circles(400);
        startJob(ring.head());
        ASSERT_TRUE(waitProgress(10, 20)) << dump(simulator);
        simulator.unplug();
        EXPECT_EQ(waitFinished(10), 1);
        EXPECT_EQ(failure().rfind(simulator.devicePath() + ": the device went away", 0), 0u)
            << failure();
        EXPECT_FALSE(deviceOpen(simulator.devicePath()));
    }
    {
        writeFile(m_config, "port3 = /dev/null/none\n");
        {
            const std::lock_guard lock(postedMutex);
            posted.clear();
        }
        LayerRing ring = sampleLayers();
        startJob(ring.head());
        EXPECT_EQ(waitFinished(), 1);
        EXPECT_EQ(failure(), "/dev/null/none: cannot open the serial device: Not a directory");
    }
}

// The panel's axis moves jog with the laser off, its points come from the controller's
// parameters, and the frame trace runs as moves relative to where the head stands.
TEST_F(GrblFirmware, PanelOperationsAndFrameTrace) {
    GrblSimulator simulator;
    ASSERT_TRUE(simulator.running());
    configure(simulator);
    EXPECT_EQ(QX_SoloAxisMove(1, 5.0, 1, 5000, 20.0, serialPort, 0), 1);
    ASSERT_TRUE(waitStateDone());
    auto lines = simulator.linesFromDevice();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "$J=G91G21X5F1200"), lines.end());

    {
        const std::lock_guard lock(postedMutex);
        posted.clear();
    }
    EXPECT_EQ(QX_SetPos(MOTRASK_SETPOS_ANCHOR, 1, serialPort, 0), 1);
    ASSERT_TRUE(waitStateDone());
    {
        const std::lock_guard lock(postedMutex);
        posted.clear();
    }
    ASSERT_EQ(QX_LookMachinePos(serialPort, 0), 1);
    ASSERT_TRUE(waitStateDone());
    MachinePointTable table;
    int32_t ignored = 0;
    ASSERT_EQ(QX_GetMachinePosData(&table, &ignored), 1);
    EXPECT_EQ(table.records[1].kind, MOTRASK_POINT_ANCHOR);
    EXPECT_DOUBLE_EQ(table.records[1].coordinates[0], 5.0); // G54 where the jog ended
    EXPECT_EQ(table.records[2].kind, MOTRASK_POINT_NONE);

    // 10 x 5 mm at 33.333 mm/s, cutting at 30 %.
    const std::vector<uint8_t> frame = {0xC5, 0x02, 0x00, 0x00, 0x02, 0x04, 0x35, 0xC0, 0x02,
                                        0x26, 0x33, 0xD2, 0x00, 0x03, 0x00, 0x00, 0x00, 0x4E,
                                        0x10, 0xD2, 0x01, 0x03, 0x00, 0x00, 0x00, 0x27, 0x08};
    {
        const std::lock_guard lock(postedMutex);
        posted.clear();
    }
    EXPECT_EQ(QX_WriteData(serialPort, frame.data(), static_cast<int32_t>(frame.size())), 1);
    ASSERT_TRUE(waitStateDone());
    // The jog, then the frame from where it ended and back.
    EXPECT_TRUE(followsPath(simulator.executedMoves(),
                            {steps(0, 0), steps(5, 0), steps(15, 0), steps(15, 5), steps(5, 0)}));
    lines = simulator.linesFromDevice();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "G1X10S300F1999.98"), lines.end());
    EXPECT_FALSE(deviceOpen(simulator.devicePath()));
}

} // namespace
} // namespace brenvox::test
