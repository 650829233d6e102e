// The link to a GRBL 1.1 controller on a serial device: connecting, commands, streaming lines
// with character counting, real-time commands, and what the controller reports.
#pragma once

#include "GrblProtocol.h"
#include "SerialPort.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace motrask {

// What the host asks of a running link from other threads: stop (soft reset, the laser off at
// once) and hold (feed hold while set, resume when cleared).
struct GrblRequests {
    std::atomic<bool> stop{false};
    std::atomic<bool> hold{false};
};

// One connection, used by one thread. Lines go out with character counting: a line is sent as
// soon as the bytes of all unacknowledged lines and its own fit GRBL's 127-byte receive buffer,
// and each "ok" or "error:N" answers the oldest line in flight. While it waits, the link polls
// the status ("?"), passes on the host's stop and hold requests, and notices a controller that
// stops answering (5 s without a status report or an answer) or a device that goes away. While
// lines stream it asks for a status report once a second (the machine's position, for the time
// left), five times a second while it waits for the machine to settle.
//
// The first failure ends the link's work: every later call returns false at once, and
// `failure()` says what happened, naming the device and, for the controller's codes, their
// meaning. After a stop or a failure the link has reset the controller when it could (the
// laser off); `close` lets go of the device.
class GrblLink {
public:
    // `receiveBuffer`: the bytes of unanswered lines the link lets be in flight, at most 127.
    GrblLink(GrblRequests& requests, std::size_t receiveBuffer = grblReceiveBuffer);
    ~GrblLink() { close(); }

    // Opens the device and waits (at most `timeoutS`) for the controller to answer a status
    // query or to print its banner (controllers that reset when the port opens need a moment).
    // Refuses a controller in alarm, or busy with something else.
    bool connect(const std::string& device, int32_t baud, double timeoutS);
    void close();

    // Sends a line and waits for its answer; the settings ($N=V) and bracketed feedback lines
    // that arrive meanwhile are collected. False on error:N (a failure).
    bool command(std::string_view line);
    const std::map<int32_t, double>& settings() const { return m_settings; }
    const std::vector<std::string>& feedback() const { return m_feedback; }

    // Streams a line that belongs to `unit` (the caller's count of steps); returns as soon as it
    // is on its way.
    bool stream(std::string_view line, int64_t unit);
    // Waits until every line is answered and the controller stands idle.
    bool finish();
    // Soft reset (0x18): the controller stops at once and the laser goes off. Waits briefly for
    // the banner; `unlock` then clears the alarm a reset in motion raises ($X).
    void softReset(bool unlock);

    bool failed() const { return !m_failure.empty(); }
    bool stopped() const { return m_stopped; }
    const std::string& failure() const { return m_failure; }
    const GrblStatus& status() const { return m_status; }
    const std::string& device() const { return m_port.device(); }

    // Called with the caller's unit whenever a line is acknowledged.
    std::function<void(int64_t)> onAcknowledged;
    // Called with every status report as it arrives.
    std::function<void(const GrblStatus&)> onStatus;

    // Figures of the stream: lines sent, the most bytes ever in flight.
    int64_t linesSent() const { return m_linesSent; }
    std::size_t mostBytesInFlight() const { return m_mostInFlight; }

private:
    struct InFlight {
        std::string line;
        int64_t unit = 0;
    };
    // Reads and handles what arrives for at most `timeoutMs`, passes on the requests, polls the
    // status. False once the link failed or was stopped.
    bool pump(int timeoutMs);
    void handle(std::string_view line);
    void fail(std::string text);
    bool writeRaw(std::string_view bytes);
    bool waitFor(const std::function<bool()>& done, double timeoutS);

    GrblRequests& m_requests;
    SerialPort m_port;
    std::size_t m_receiveBuffer;
    std::deque<InFlight> m_inFlight;
    std::size_t m_bytesInFlight = 0;
    std::size_t m_mostInFlight = 0;
    int64_t m_linesSent = 0;
    int64_t m_lineNumber = 0; // of the oldest line in flight, counted from 1
    std::string m_received;   // a line not yet complete
    std::map<int32_t, double> m_settings;
    std::vector<std::string> m_feedback;
    GrblStatus m_status;
    int64_t m_statusCount = 0;
    bool m_bannerSeen = false;
    bool m_held = false;
    bool m_stopped = false;
    bool m_streaming = false;
    bool m_resetting = false;
    std::string m_failure;
    std::chrono::steady_clock::time_point m_lastQuery;
    std::chrono::steady_clock::time_point m_lastStatus;
    std::chrono::steady_clock::time_point m_lastAnswer;
    std::chrono::steady_clock::time_point m_lastResume;
};

} // namespace motrask
