// The GRBL 1.1 firmware's host simulator as a controller behind a serial device, for the serial
// back end's tests and benchmark.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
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
// - towards the firmware as they come; the firmware reads them (unbuffered) one per character
//   time while its receive buffer has room, the others wait in the pseudo-terminal;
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
    //
    // The simulator counts every tick of the controller's 16 MHz clock: it keeps up with about
    // real time while it stands and with about half of it while its steppers run. It runs
    // behind its clock factor whenever it cannot keep up and works off what it owes before it
    // ends, so a factor above what it manages only makes the end wait (the step record is
    // complete only then). 0.6 keeps it close to its clock in the tests' short jobs.
    explicit GrblSimulator(const std::vector<std::string>& settings = defaultSettings(),
                           double timeFactor = 0.6);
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
    // Holds the firmware's bytes back by `latency` before the device sees them, as a USB serial
    // adapter does (it sends what it received once per USB frame or latency timer); none by
    // default.
    void setAnswerLatency(std::chrono::microseconds latency);

private:
    void relay();
    void fromDevice(char c);
    void fromFirmware(char c);

    std::filesystem::path m_folder;
    int m_child = -1;
    int m_firmwareMaster = -1; // the firmware's serial line
    int m_firmwareSlave = -1;  // kept open so that the line stays up while the firmware runs
    int m_deviceMaster = -1;
    int m_deviceSlave = -1; // kept open so that the line stays up between the library's opens
    std::string m_devicePath;
    std::thread m_relay;
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_unplug{false};
    std::atomic<int64_t> m_answerLatencyUs{0};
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
