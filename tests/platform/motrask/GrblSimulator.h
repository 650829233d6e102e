// The GRBL 1.1 firmware's host simulator as a controller behind a serial device, for the serial
// back end's tests and benchmark.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brenvox::test {

// Runs grbl_sim.exe (built into the build folder) in a fresh temporary folder (removed at the
// end) with a pseudo-terminal as its serial line, and offers a second pseudo-terminal whose slave
// side (`devicePath`) is the "serial device" the library opens. A relay thread passes the bytes
// between the two:
//
// - towards the firmware one byte at a time, each once the firmware has read the one before
//   (the simulator reads its input through stdio and would otherwise leave bytes in its own
//   buffer until more arrive), at the pace the firmware reads them;
// - it counts, as GRBL's receive buffer would, the bytes of lines sent and not yet answered
//   (real-time commands do not count, a soft reset empties it), and keeps the largest count;
// - it records every line each side sent.
//
// `unplug` closes the device side, as pulling a USB adapter out does.
class GrblSimulator {
public:
    // The simulator program, or empty when this build has none.
    static std::filesystem::path program();

    // Starts the firmware with `-t timeFactor` and its step record (-s) in the folder, and
    // sends it `settings` lines ("$32=1") before the library connects.
    explicit GrblSimulator(const std::vector<std::string>& settings = defaultSettings(),
                           double timeFactor = 1.0);
    ~GrblSimulator();
    GrblSimulator(const GrblSimulator&) = delete;
    GrblSimulator& operator=(const GrblSimulator&) = delete;

    // The firmware runs and took every setting.
    bool running() const { return m_child > 0 && m_settingsTaken; }
    const std::string& devicePath() const { return m_devicePath; }
    const std::filesystem::path& folder() const { return m_folder; }

    // Laser mode on, fast axes, so that the tests' jobs take little time.
    static std::vector<std::string> defaultSettings();
    static constexpr double stepsPerMm = 80.0;

    // Sends a line to the firmware from the test (not through the device) and waits for its
    // answer; returns the lines the firmware answered with, the last one "ok" or "error:N".
    std::vector<std::string> commandFromTest(const std::string& line, double timeoutS = 5.0);

    // Ends the firmware once it has run everything, and returns its own record of what it
    // executed: the step positions (X, Y, Z) at the end of each block its steppers ran.
    std::vector<std::array<long, 3>> executedMoves();

    std::size_t mostBytesInFlight() const { return m_mostInFlight.load(); }
    std::vector<std::string> linesFromDevice() const;
    std::vector<std::string> linesFromFirmware() const;
    // Real-time command bytes ('?' excepted) that came from the device, in order.
    std::string realTimeFromDevice() const;
    // Waits until the firmware sent a line starting with `prefix` after the first `after` lines.
    bool waitForFirmwareLine(const std::string& prefix, std::size_t after, double timeoutS);
    std::size_t firmwareLineCount() const;

    void unplug();

private:
    void relay();
    void fromDevice(char c);
    void fromFirmware(char c);

    std::filesystem::path m_folder;
    int m_child = -1;
    int m_firmwareMaster = -1; // the firmware's serial line
    int m_firmwareSlave = -1;  // kept to see what the firmware has not read yet
    int m_deviceMaster = -1;
    int m_deviceSlave = -1; // kept open so that the line stays up between the library's opens
    std::string m_devicePath;
    std::thread m_relay;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_unplug{false};
    bool m_settingsTaken = true;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_toFirmware;   // waiting to be passed on
    std::string m_testLine;     // a line the test sends itself
    bool m_testWaiting = false; // the next answer is the test's
    std::vector<std::string> m_testAnswer;
    bool m_testAnswered = false;
    std::string m_deviceLine, m_firmwareLine;
    std::vector<std::string> m_deviceLines, m_firmwareLines;
    std::string m_realTime;
    std::vector<std::size_t> m_inFlight; // line lengths not yet answered (device lines only)
    std::size_t m_bytesInFlight = 0;
    std::atomic<std::size_t> m_mostInFlight{0};
};

} // namespace brenvox::test
