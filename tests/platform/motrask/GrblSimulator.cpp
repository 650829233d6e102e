// The firmware simulator behind a pseudo-terminal.
#include "GrblSimulator.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>

namespace brenvox::test {

namespace {

constexpr const char* stdbufProgram = "/usr/bin/stdbuf";

bool isRealTime(char c) {
    return c == '?' || c == '!' || c == '~' || c == '\x18';
}

void makeRaw(int fd) {
    termios settings{};
    tcgetattr(fd, &settings);
    cfmakeraw(&settings);
    tcsetattr(fd, TCSANOW, &settings);
}

} // namespace

std::filesystem::path GrblSimulator::program() {
#ifdef BRENVOX_GRBL_SIM
    const std::filesystem::path path(BRENVOX_GRBL_SIM);
    if (std::filesystem::exists(path) && std::filesystem::exists(stdbufProgram))
        return path;
#endif
    return {};
}

std::vector<std::string> GrblSimulator::defaultSettings() {
    // 80 steps/mm, 30 m/min, 3 m/s² on X and Y: short jobs run in a fraction of a second.
    return {"$32=1",      "$30=1000",  "$100=80",   "$101=80", "$110=30000",
            "$111=30000", "$120=3000", "$121=3000", "$10=1"};
}

GrblSimulator::GrblSimulator(const std::vector<std::string>& settings, double timeFactor) {
    const std::filesystem::path simulator = program();
    if (simulator.empty())
        return;
    // The firmware keeps its settings in a file of its working folder: a fresh one per run.
    std::string folder = (std::filesystem::temp_directory_path() / "brenvox-grbl-XXXXXX").string();
    if (!mkdtemp(folder.data()))
        return;
    m_folder = folder;
    if (openpty(&m_firmwareMaster, &m_firmwareSlave, nullptr, nullptr, nullptr) != 0 ||
        openpty(&m_deviceMaster, &m_deviceSlave, nullptr, nullptr, nullptr) != 0)
        return;
    makeRaw(m_firmwareSlave);
    makeRaw(m_deviceSlave);
    m_devicePath = ttyname(m_deviceSlave);
    const std::string factor = std::to_string(timeFactor);
    const std::string steps = (m_folder / "steps.txt").string();
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(m_folder.c_str()) != 0)
            _exit(127);
        dup2(m_firmwareSlave, 0);
        dup2(m_firmwareSlave, 1);
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 2);
        for (int fd = 3; fd < 1024; ++fd)
            ::close(fd);
        // -s with a report interval longer than any test: one line at the end of each block.
        // The simulator polls its standard input for a byte and then reads it through stdio:
        // buffered, a read would take every byte that has arrived and leave all but the first
        // in its buffer, unseen by the next poll. Unbuffered (stdbuf -i0) it takes one at a time.
        execl(stdbufProgram, stdbufProgram, "-i0", simulator.c_str(), "-n", "-t", factor.c_str(),
              "-s", steps.c_str(), "-r", "100000", "-b", "/dev/null", static_cast<char*>(nullptr));
        _exit(127);
    }
    m_child = child;
    fcntl(m_firmwareMaster, F_SETFL, O_NONBLOCK);
    fcntl(m_deviceMaster, F_SETFL, O_NONBLOCK);
    m_relay = std::thread([this] { relay(); });
    // The firmware greets after its first second; then the settings.
    if (!waitForFirmwareLine("Grbl ", 0, 20.0)) {
        kill(m_child, SIGKILL);
        waitpid(m_child, nullptr, 0);
        m_child = -1;
        return;
    }
    for (const std::string& line : settings) {
        const std::vector<std::string> answer = commandFromTest(line, 20.0);
        if (answer.empty() || answer.back() != "ok")
            m_settingsTaken = false;
    }
}

GrblSimulator::~GrblSimulator() {
    m_quit = true;
    if (m_relay.joinable())
        m_relay.join();
    if (m_child > 0) {
        kill(m_child, SIGKILL);
        waitpid(m_child, nullptr, 0);
    }
    for (int fd : {m_firmwareMaster, m_firmwareSlave, m_deviceMaster, m_deviceSlave})
        if (fd >= 0)
            ::close(fd);
    if (!m_folder.empty()) {
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }
}

void GrblSimulator::fromDevice(char c) {
    // Under the lock.
    if (isRealTime(c)) {
        if (c != '?')
            m_realTime.push_back(c);
        if (c == '\x18') {
            m_inFlight.clear();
            m_bytesInFlight = 0;
        }
        return;
    }
    if (c == '\n') {
        m_inFlight.push_back(m_deviceLine.size() + 1);
        m_bytesInFlight += m_deviceLine.size() + 1;
        m_deviceLines.push_back(m_deviceLine);
        m_deviceLine.clear();
    } else if (c != '\r') {
        m_deviceLine.push_back(c);
    }
    // Bytes of the line still being sent count as well.
    const std::size_t now = m_bytesInFlight + m_deviceLine.size();
    if (now > m_mostInFlight)
        m_mostInFlight = now;
}

void GrblSimulator::fromFirmware(char c) {
    // Under the lock.
    if (c != '\n' && c != '\r') {
        m_firmwareLine.push_back(c);
        return;
    }
    if (m_firmwareLine.empty())
        return;
    const std::string line = m_firmwareLine;
    m_firmwareLine.clear();
    m_firmwareLines.push_back(line);
    const bool answer = line == "ok" || line.rfind("error:", 0) == 0;
    if (m_testWaiting) {
        m_testAnswer.push_back(line);
        if (answer) {
            m_testWaiting = false;
            m_testAnswered = true;
        }
    } else if (answer && !m_inFlight.empty()) {
        m_bytesInFlight -= m_inFlight.front();
        m_inFlight.erase(m_inFlight.begin());
    }
    m_changed.notify_all();
}

void GrblSimulator::relay() {
    // The firmware's bytes on their way to the device, with the time they arrive there.
    std::deque<std::pair<std::chrono::steady_clock::time_point, std::string>> toDevice;
    while (!m_quit) {
        if (m_unplug.exchange(false) && m_deviceMaster >= 0) {
            ::close(m_deviceMaster);
            ::close(m_deviceSlave);
            m_deviceMaster = m_deviceSlave = -1;
        }
        bool pending = false;
        {
            const std::lock_guard lock(m_mutex);
            pending = !m_toFirmware.empty();
        }
        // The test's own lines are picked up within the poll's 2 ms.
        pollfd fds[2] = {
            {m_firmwareMaster, static_cast<short>(POLLIN | (pending ? POLLOUT : 0)), 0},
            {m_deviceMaster, POLLIN, 0}};
        poll(fds, m_deviceMaster >= 0 ? 2 : 1, toDevice.empty() ? 2 : 1);
        char buffer[512];
        const ssize_t fromFirmwareCount = ::read(m_firmwareMaster, buffer, sizeof buffer);
        const auto now = std::chrono::steady_clock::now();
        if (fromFirmwareCount > 0) {
            toDevice.push_back({now + std::chrono::microseconds(m_answerLatencyUs.load()),
                                std::string(buffer, static_cast<std::size_t>(fromFirmwareCount))});
            const std::lock_guard lock(m_mutex);
            for (ssize_t i = 0; i < fromFirmwareCount; ++i)
                fromFirmware(buffer[i]);
        }
        while (!toDevice.empty() && toDevice.front().first <= now) {
            const std::string& bytes = toDevice.front().second;
            std::size_t written = 0;
            while (m_deviceMaster >= 0 && written < bytes.size()) {
                const ssize_t n =
                    ::write(m_deviceMaster, bytes.data() + written, bytes.size() - written);
                if (n <= 0)
                    break;
                written += static_cast<std::size_t>(n);
            }
            toDevice.pop_front();
        }
        if (m_deviceMaster >= 0) {
            const ssize_t count = ::read(m_deviceMaster, buffer, sizeof buffer);
            if (count > 0) {
                const std::lock_guard lock(m_mutex);
                for (ssize_t i = 0; i < count; ++i)
                    fromDevice(buffer[i]);
                m_toFirmware.append(buffer, static_cast<std::size_t>(count));
            }
        }
        // Everything goes on at once: the firmware reads its serial line unbuffered (stdbuf),
        // one byte per character time while its receive buffer has room, so the bytes it has
        // not taken yet wait in the pseudo-terminal as they would in a UART's line.
        const std::lock_guard lock(m_mutex);
        if (!m_toFirmware.empty()) {
            const ssize_t n = ::write(m_firmwareMaster, m_toFirmware.data(), m_toFirmware.size());
            if (n > 0)
                m_toFirmware.erase(0, static_cast<std::size_t>(n));
        }
    }
}

std::vector<std::string> GrblSimulator::commandFromTest(const std::string& line, double timeoutS) {
    std::unique_lock lock(m_mutex);
    m_testAnswer.clear();
    m_testAnswered = false;
    m_testWaiting = line != "?";
    m_toFirmware += line;
    if (line != "?")
        m_toFirmware += '\n';
    const std::size_t before = m_firmwareLines.size();
    m_changed.wait_for(lock, std::chrono::duration<double>(timeoutS), [&] {
        if (line == "?")
            for (std::size_t i = before; i < m_firmwareLines.size(); ++i)
                if (m_firmwareLines[i].rfind("<", 0) == 0)
                    return true;
        return m_testAnswered;
    });
    if (line == "?") {
        for (std::size_t i = before; i < m_firmwareLines.size(); ++i)
            if (m_firmwareLines[i].rfind("<", 0) == 0)
                return {m_firmwareLines[i]};
        return {};
    }
    m_testWaiting = false;
    return m_testAnswer;
}

bool GrblSimulator::waitForFirmwareLine(const std::string& prefix, std::size_t after,
                                        double timeoutS) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::duration<double>(timeoutS), [&] {
        for (std::size_t i = after; i < m_firmwareLines.size(); ++i)
            if (m_firmwareLines[i].rfind(prefix, 0) == 0)
                return true;
        return false;
    });
}

std::size_t GrblSimulator::firmwareLineCount() const {
    const std::lock_guard lock(m_mutex);
    return m_firmwareLines.size();
}

std::vector<std::array<long, 3>> GrblSimulator::executedMoves() {
    // The record is written through stdio: complete once the firmware has ended (Ctrl-F asks it
    // to, when its planner has run dry).
    if (m_child > 0) {
        {
            const std::lock_guard lock(m_mutex);
            m_toFirmware.push_back('\x06');
        }
        for (int i = 0; i < 3000; ++i) {
            if (waitpid(m_child, nullptr, WNOHANG) == m_child) {
                m_child = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    std::vector<std::array<long, 3>> result;
    std::ifstream file(m_folder / "steps.txt");
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::array<long, 3> steps{};
        double time = 0;
        char comma = 0;
        std::istringstream fields(line);
        if (fields >> time >> steps[0] >> comma >> steps[1] >> comma >> steps[2]) {
            if (result.empty() || result.back() != steps)
                result.push_back(steps);
        }
    }
    return result;
}

std::vector<std::string> GrblSimulator::linesFromDevice() const {
    const std::lock_guard lock(m_mutex);
    return m_deviceLines;
}

std::vector<std::string> GrblSimulator::linesFromFirmware() const {
    const std::lock_guard lock(m_mutex);
    return m_firmwareLines;
}

std::string GrblSimulator::realTimeFromDevice() const {
    const std::lock_guard lock(m_mutex);
    return m_realTime;
}

void GrblSimulator::setAnswerLatency(std::chrono::microseconds latency) {
    m_answerLatencyUs = latency.count();
}

void GrblSimulator::unplug() {
    m_unplug = true;
}

} // namespace brenvox::test
