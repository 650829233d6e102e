// The link to a GRBL controller.
#include "GrblLink.h"

#include <algorithm>

namespace motrask {

namespace {

using Clock = std::chrono::steady_clock;

// A status query is a byte the controller answers between its steps: once a second while lines
// stream (where the machine is, for the time left), five times a second while the link waits
// for it to settle.
constexpr auto streamingStatusInterval = std::chrono::milliseconds(1000);
constexpr auto waitingStatusInterval = std::chrono::milliseconds(200);
constexpr auto silenceLimit = std::chrono::seconds(5);

} // namespace

// A caller may ask for a smaller buffer than grblReceiveBuffer but not a larger one.
GrblLink::GrblLink(GrblRequests& requests, std::size_t receiveBuffer)
    : m_requests(requests)
    , m_receiveBuffer(std::min(receiveBuffer, grblReceiveBuffer)) {}

// The first failure stays. Once it is set, pump() and stream() refuse to go on until connect()
// clears it.
void GrblLink::fail(std::string text) {
    if (m_failure.empty())
        m_failure = std::move(text);
}

bool GrblLink::writeRaw(std::string_view bytes) {
    if (m_port.write(bytes))
        return true;
    fail(m_port.error());
    return false;
}

// Lines still in flight are forgotten, since no answer to them can arrive over a closed port.
void GrblLink::close() {
    m_port.close();
    m_inFlight.clear();
    m_bytesInFlight = 0;
}

// Everything the link waits for arrives through pump(), so this loop keeps it running in slices of
// 20 ms. False means a timeout, a failure or a stop; only the latter two leave a trace in the
// link's state.
bool GrblLink::waitFor(const std::function<bool()>& done, double timeoutS) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(timeoutS));
    while (!done()) {
        if (!pump(20))
            return false;
        if (Clock::now() > deadline)
            return false;
    }
    return true;
}

bool GrblLink::connect(const std::string& device, int32_t baud, double timeoutS) {
    m_failure.clear();
    m_stopped = false;
    if (!m_port.open(device, baud)) {
        fail(m_port.error());
        return false;
    }
    // The zero time makes a status query due on the first pump, while m_lastStatus starts now so
    // that the silence limit does not strike at once.
    m_lastQuery = Clock::time_point();
    m_lastStatus = Clock::now();
    // Counting reports rather than looking at m_status keeps a state left from an earlier
    // connection from passing as an answer.
    const int64_t before = m_statusCount;
    // pump() queries the status every 200 ms; a controller that boots when the port opens
    // answers after its banner.
    if (!waitFor([&] { return m_statusCount > before; }, timeoutS)) {
        fail(device + ": no GRBL controller answers (no status report within " +
             std::to_string(static_cast<int>(timeoutS)) + " s)");
        return false;
    }
    if (m_status.state == "Alarm") {
        fail(device + ": the controller is in alarm: home it ($H) or unlock it ($X) first");
        return false;
    }
    if (m_status.state != "Idle") {
        fail(device + ": the controller is busy (" + m_status.state + ")");
        return false;
    }
    return true;
}

void GrblLink::handle(std::string_view text) {
    const GrblResponse response = parseGrblLine(text);
    switch (response.kind) {
    case GrblResponse::Kind::Ok:
    case GrblResponse::Kind::Error: {
        if (m_inFlight.empty())
            break; // an answer to nothing of ours (a line sent before we connected)
        // The controller answers lines in the order it received them, so the oldest one in flight
        // is the one meant. The extra byte given back is its newline.
        InFlight line = std::move(m_inFlight.front());
        m_inFlight.pop_front();
        m_bytesInFlight -= line.line.size() + 1;
        ++m_lineNumber;
        m_lastAnswer = Clock::now();
        if (response.kind == GrblResponse::Kind::Error) {
            fail(device() + " refused line " + std::to_string(m_lineNumber) + " \"" + line.line +
                 "\": error:" + std::to_string(response.code) + " " +
                 grblErrorMeaning(response.code));
        } else if (onAcknowledged) {
            onAcknowledged(line.unit);
        }
        break;
    }
    case GrblResponse::Kind::Alarm:
        fail(device() + " raised ALARM:" + std::to_string(response.code) + " " +
             grblAlarmMeaning(response.code));
        break;
    case GrblResponse::Kind::Status:
        m_status = response.status;
        ++m_statusCount;
        m_lastStatus = Clock::now();
        if (onStatus)
            onStatus(m_status);
        break;
    // A banner means the controller has restarted and emptied its buffer, so no answer will come
    // for the lines in flight. During a job that is a failure, unless softReset() asked for it.
    case GrblResponse::Kind::Banner:
        m_bannerSeen = true;
        if (m_streaming && !m_resetting)
            fail(device() + ": the controller restarted during the job");
        m_inFlight.clear();
        m_bytesInFlight = 0;
        break;
    case GrblResponse::Kind::Setting:
        m_settings[response.code] = response.value;
        break;
    case GrblResponse::Kind::Feedback:
        m_feedback.emplace_back(response.text);
        break;
    case GrblResponse::Kind::Other:
        break;
    }
}

// One round of the link: requests first, then queries, then what the port has received. All other
// waiting goes through here, so it must be called often for stop and hold to take effect.
bool GrblLink::pump(int timeoutMs) {
    if (failed() || m_stopped)
        return false;
    if (m_requests.stop.load()) {
        softReset(true);
        // Set after the reset, because softReset() pumps while it waits and puts back the value it
        // found on entry.
        m_stopped = true;
        return false;
    }
    const auto now = Clock::now();
    // m_held follows the request, so one byte is sent per change rather than on every round.
    if (m_requests.hold.load() != m_held) {
        m_held = !m_held;
        if (!writeRaw(std::string_view(m_held ? &grblFeedHold : &grblCycleResume, 1)))
            return false;
        m_lastResume = now;
    } else if (!m_held && m_status.state == "Hold" && now - m_lastResume > waitingStatusInterval) {
        // GRBL takes a resume only once the hold is complete: ask again until it runs.
        if (!writeRaw(std::string_view(&grblCycleResume, 1)))
            return false;
        m_lastResume = now;
    }
    const bool streaming = m_streaming && !m_inFlight.empty();
    // The slow rate applies only while lines await an answer. Between lines, and in finish(), the
    // faster one gives a prompt view of the state.
    if (now - m_lastQuery >= (streaming ? streamingStatusInterval : waitingStatusInterval)) {
        if (!writeRaw(std::string_view(&grblStatusQuery, 1)))
            return false;
        m_lastQuery = now;
    }
    // Either a status report or an answer counts as life; both must be older than the limit.
    if (now - m_lastStatus > silenceLimit && now - m_lastAnswer > silenceLimit) {
        fail(device() + ": the controller stopped answering");
        return false;
    }
    char buffer[512];
    const long count = m_port.read(buffer, sizeof buffer, timeoutMs);
    if (count < 0) {
        fail(m_port.error());
        return false;
    }
    for (long i = 0; i < count; ++i) {
        const char c = buffer[i];
        // A line may arrive over several reads, so m_received keeps the unfinished part. With
        // "\r\n" the second character finds it empty and is ignored.
        if (c == '\n' || c == '\r') {
            if (!m_received.empty())
                handle(m_received);
            m_received.clear();
        } else if (m_received.size() < 1024) {
            m_received.push_back(c);
        }
    }
    // Checked again because handle() may have recorded a refusal or an alarm.
    return !failed();
}

// Sends ahead without waiting for each answer, by counting the bytes the controller has yet to
// acknowledge. With a limit of 100 and 90 in flight, a line of 11 characters needs 12 and waits
// for an earlier answer.
bool GrblLink::stream(std::string_view line, int64_t unit) {
    if (failed() || m_stopped)
        return false;
    m_streaming = true;
    const std::size_t bytes = line.size() + 1;
    // Such a line would never fit, even with nothing in flight, and the loop below would not end.
    if (bytes > m_receiveBuffer) {
        fail(device() + ": a line longer than the controller's receive buffer");
        return false;
    }
    while (m_bytesInFlight + bytes > m_receiveBuffer) {
        if (!pump(20))
            return false;
    }
    std::string text(line);
    text.push_back('\n');
    if (!writeRaw(text))
        return false;
    // Stored without the newline because error texts quote the line; handle() adds the byte back
    // when it counts.
    text.pop_back();
    m_inFlight.push_back({std::move(text), unit});
    m_bytesInFlight += bytes;
    m_mostInFlight = std::max(m_mostInFlight, m_bytesInFlight);
    ++m_linesSent;
    return true;
}

// Waits until nothing is in flight, so earlier lines are answered too. The replies gathered in
// m_settings and m_feedback are those that arrived since the call.
bool GrblLink::command(std::string_view line) {
    m_settings.clear();
    m_feedback.clear();
    const bool wasStreaming = m_streaming;
    if (!stream(line, -1))
        return false;
    m_streaming = wasStreaming;
    while (!m_inFlight.empty()) {
        if (!pump(20))
            return false;
    }
    return true;
}

// An "ok" says that a line was taken, not that its motion is over, so an empty queue is not
// enough.
bool GrblLink::finish() {
    while (!m_inFlight.empty()) {
        if (!pump(20))
            return false;
    }
    // Idle after a status report that came after the last answer: the planner has run dry.
    const int64_t after = m_statusCount;
    // Needs two new reports: the first may have been under way before the last answer. With 10
    // counted, the loop ends no earlier than at 12.
    while (m_statusCount <= after + 1 || m_status.state != "Idle") {
        if (!pump(20))
            return false;
    }
    m_streaming = false;
    return true;
}

void GrblLink::softReset(bool unlock) {
    if (!m_port.isOpen())
        return;
    if (!m_port.write(std::string_view(&grblSoftReset, 1)))
        return;
    // The reset discards the controller's input and ends any hold, so the link's own record of
    // both starts afresh.
    m_inFlight.clear();
    m_bytesInFlight = 0;
    m_held = false;
    m_bannerSeen = false;
    const bool wasStopped = m_stopped;
    const std::string failure = m_failure;
    // Wait for the banner without the stop request or an earlier failure ending the wait.
    m_stopped = false;
    m_failure.clear();
    m_resetting = true;
    // Taken out of the way because pump() would otherwise see it and call this method again.
    const bool stopRequest = m_requests.stop.exchange(false);
    // Without a banner within two seconds the unlock is left out.
    waitFor([&] { return m_bannerSeen; }, 2.0);
    if (unlock && m_bannerSeen) {
        // The state after the reset: asked now, answered after the banner.
        waitFor([] { return false; }, 0.1);
        const int64_t before = m_statusCount;
        m_port.write(std::string_view(&grblStatusQuery, 1));
        m_lastQuery = Clock::now();
        waitFor([&] { return m_statusCount > before; }, 1.0);
        // The alarm of a reset in motion (ALARM:3, reported with the reset) is ours: the job
        // was stopped on purpose.
        m_failure.clear();
        if (m_status.state == "Alarm") {
            const bool wasStreaming = m_streaming;
            m_streaming = false;
            command("$X");
            m_streaming = wasStreaming;
        }
    }
    m_resetting = false;
    // The request is put back for whoever else reads it, and the earlier failure replaces any that
    // arose while resetting.
    if (stopRequest)
        m_requests.stop.store(true);
    m_stopped = wasStopped;
    m_failure = failure;
}

} // namespace motrask
