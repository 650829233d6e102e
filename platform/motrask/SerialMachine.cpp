// The GRBL controller as a machine back end.
#include "SerialMachine.h"

#include "GcodeFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

namespace motrask {

namespace {

using Clock = std::chrono::steady_clock;

// Where a status report finds the machine on a step: within this distance of its move.
constexpr double onMoveMm = 0.05;
// The machine runs one of the last steps the controller took: an acknowledged line is in its
// planner, which holds 16 moves. A path that comes back over itself (loops, passes) would
// otherwise match an older step. Steps kept at most without a position:
constexpr int64_t plannedSteps = 20;
constexpr std::size_t searchedSteps = 512;
constexpr std::size_t keptSteps = 8192;

double distance(double ax, double ay, double bx, double by) {
    return std::hypot(bx - ax, by - ay);
}

// The time of a move of `length` at `speedMmPerS`, or at the maximum rate when it is 0 or the
// rate is lower.
double moveSeconds(double length, double speedMmPerS, double rapidMmPerS) {
    const double speed = speedMmPerS > 0.0 && std::isfinite(speedMmPerS)
                             ? std::min(speedMmPerS, rapidMmPerS)
                             : rapidMmPerS;
    return std::isfinite(length) ? length / speed : 0.0;
}

// The time of the whole plan at the steps' speeds, its steps taken as runPlan takes them.
double planSeconds(const MachinePlan& plan, double rapidMmPerS) {
    const PlanRepetition& repetition = plan.repetition;
    double seconds = 0.0, x = 0.0, y = 0.0;
    for (int32_t pass = 0; pass < repetition.passes; ++pass) {
        for (int32_t row = 0; row < repetition.rows; ++row) {
            for (int32_t column = 0; column < repetition.columns; ++column) {
                const double dx = column * repetition.columnStepXMm + row * repetition.rowStepXMm;
                const double dy = column * repetition.columnStepYMm + row * repetition.rowStepYMm;
                for (const PlanStep& step : plan.steps) {
                    if (step.kind == PlanStep::Kind::Feed) {
                        seconds += moveSeconds(std::abs(step.x), 0.0, rapidMmPerS);
                        continue;
                    }
                    const double toX = step.x + dx, toY = step.y + dy;
                    const double length = distance(x, y, toX, toY);
                    x = toX;
                    y = toY;
                    if (step.kind == PlanStep::Kind::Cut) {
                        seconds += moveSeconds(length, step.speedMmPerS, rapidMmPerS);
                    } else {
                        seconds += moveSeconds(length, 0.0, rapidMmPerS);
                        if (step.kind == PlanStep::Kind::Dot && std::isfinite(step.dotTimeMs))
                            seconds += std::clamp(step.dotTimeMs, 0.0, 3.6e6) / 1000.0;
                    }
                }
            }
        }
        if (repetition.feedAfterPass)
            seconds += moveSeconds(std::abs(repetition.feedLengthMm), 0.0, rapidMmPerS);
    }
    return seconds;
}

} // namespace

SerialMachine::SerialMachine(const Configuration::SerialPortSetting& port,
                             const Configuration& configuration, GrblRequests& requests)
    : m_port(port)
    , m_configuration(configuration)
    , m_link(requests, static_cast<std::size_t>(configuration.receiveBuffer)) {
    m_link.onAcknowledged = [this](int64_t unit) {
        if (unit < 0)
            return;
        if (m_acknowledged == 0 && unit > 0) {
            // The machine starts with the first step it took.
            m_lastReport = Clock::now();
            m_lastState.clear();
        }
        m_acknowledged = std::max(m_acknowledged, unit);
        if (onProgress)
            onProgress(unit);
    };
    m_link.onStatus = [this](const GrblStatus& status) { statusReport(status); };
}

SerialMachine::~SerialMachine() = default;

std::string SerialMachine::failure() const {
    return !m_failure.empty() ? m_failure : m_link.failure();
}

bool SerialMachine::open(bool needLaserMode) {
    m_failure.clear();
    if (!m_link.connect(m_port.device, m_port.baud, m_configuration.connectTimeoutS) ||
        !m_link.command("$$")) {
        m_link.close();
        return false;
    }
    const auto& settings = m_link.settings();
    const auto laserMode = settings.find(32);
    if (needLaserMode && m_configuration.requireLaserMode &&
        (laserMode == settings.end() || laserMode->second != 1.0)) {
        m_failure = m_port.device +
                    ": the controller's laser mode is off ($32=0), so the laser would burn "
                    "during travels and stops; set $32=1 on the controller (or requireLaserMode "
                    "= 0 in Motrask.conf to run anyway)";
        m_link.close();
        return false;
    }
    return true;
}

void SerialMachine::line(std::string_view text) {
    // Comments only take room in the controller's receive buffer.
    m_link.stream(text.substr(0, text.find(" ;")), m_unit);
}

void SerialMachine::step() {
    ++m_unit;
}

bool SerialMachine::beginJob(AnchorChoice anchor) {
    m_unit = 0;
    if (!open(true))
        return false;
    GcodeProgram::Settings settings;
    const auto spindleMax = m_link.settings().find(30);
    settings.spindleMax = spindleMax != m_link.settings().end() && spindleMax->second >= 1.0
                              ? static_cast<int32_t>(std::min(spindleMax->second, 1e6))
                              : m_configuration.spindleMax;
    settings.feedAxis = feedAxisOf(m_configuration.feedAxis);

    // The time the job needs, and where its anchor is in the positions the controller reports
    // ($10 chooses machine or work positions; the work offset comes with some reports).
    const auto rate = [&](int32_t setting) {
        const auto found = m_link.settings().find(setting);
        return found != m_link.settings().end() && found->second > 0.0 ? found->second / 60.0 : 0.0;
    };
    m_rapidMmPerS = std::min(rate(110), rate(111));
    if (m_rapidMmPerS <= 0.0)
        m_rapidMmPerS = m_configuration.travelSpeedMmPerS;
    m_totalSeconds = m_plan ? planSeconds(*m_plan, m_rapidMmPerS) : 0.0;
    m_ahead.clear();
    m_passedSeconds = m_currentFraction = m_runSeconds = 0.0;
    m_acknowledged = 0;
    m_lastX = m_lastY = 0.0;
    m_lastState.clear();
    m_lastReport = m_lastTimeLeft = Clock::now();
    m_relativeJob = anchor == AnchorChoice::Current;
    const GrblStatus& status = m_link.status();
    m_workFrame = status.workPosition.has_value();
    m_workOffset = status.workOffset;
    m_origin.reset();
    const auto reported = m_workFrame ? status.workPosition : status.machinePosition;
    if (m_relativeJob && reported)
        m_origin = std::array<double, 2>{(*reported)[0], (*reported)[1]};
    else if (!m_relativeJob && m_workFrame)
        m_origin = std::array<double, 2>{0.0, 0.0};
    else if (!m_relativeJob && m_workOffset)
        m_origin = std::array<double, 2>{(*m_workOffset)[0], (*m_workOffset)[1]};

    m_program = std::make_unique<GcodeProgram>(settings, *this);
    m_program->begin(anchor);
    return !m_link.failed();
}

void SerialMachine::recordStep(double speedMmPerS, double dwellS) {
    if (!m_program)
        return;
    const double fromX = m_lastX, fromY = m_lastY;
    const double toX = static_cast<double>(m_program->x()) / 1000.0;
    const double toY = static_cast<double>(m_program->y()) / 1000.0;
    m_lastX = toX;
    m_lastY = toY;
    const double seconds =
        moveSeconds(distance(fromX, fromY, toX, toY), speedMmPerS, m_rapidMmPerS) + dwellS;
    m_ahead.push_back({m_unit, fromX, fromY, toX, toY, seconds});
    while (m_ahead.size() > keptSteps) {
        m_passedSeconds += m_ahead.front().seconds;
        m_ahead.pop_front();
        m_currentFraction = 0.0;
    }
}

std::optional<std::array<double, 2>> SerialMachine::jobPosition(const GrblStatus& status) const {
    if (!m_origin)
        return std::nullopt;
    std::optional<std::array<double, 3>> position;
    if (m_workFrame) {
        position = status.workPosition;
        if (!position && status.machinePosition && m_workOffset)
            position =
                std::array<double, 3>{(*status.machinePosition)[0] - (*m_workOffset)[0],
                                      (*status.machinePosition)[1] - (*m_workOffset)[1], 0.0};
    } else {
        position = status.machinePosition;
    }
    if (!position)
        return std::nullopt;
    return std::array<double, 2>{(*position)[0] - (*m_origin)[0], (*position)[1] - (*m_origin)[1]};
}

void SerialMachine::statusReport(const GrblStatus& status) {
    if (!m_program)
        return;
    const auto now = Clock::now();
    // The machine's running time: since it took its first step, the stretches between reports
    // that found it in a hold (or standing at a door) left out.
    if (m_acknowledged > 0 && (m_lastState.empty() || m_lastState == "Run"))
        m_runSeconds += std::chrono::duration<double>(now - m_lastReport).count();
    m_lastState = status.state;
    m_lastReport = now;
    if (status.workOffset) {
        m_workOffset = status.workOffset;
        if (!m_relativeJob && !m_workFrame)
            m_origin = std::array<double, 2>{(*m_workOffset)[0], (*m_workOffset)[1]};
    }
    auto pass = [&](std::size_t count) {
        for (std::size_t i = 0; i < count && !m_ahead.empty(); ++i) {
            m_passedSeconds += m_ahead.front().seconds;
            m_ahead.pop_front();
        }
        if (count > 0)
            m_currentFraction = 0.0;
    };
    const auto at = jobPosition(status);
    if (status.state == "Idle" && m_acknowledged >= m_unit) {
        pass(m_ahead.size()); // the controller took every step and stands: they have run
    } else if (at) {
        // The first step among the next ones whose move the machine stands on.
        const std::size_t searched = std::min(m_ahead.size(), searchedSteps);
        for (std::size_t i = 0; i < searched; ++i) {
            const StepAhead& step = m_ahead[i];
            if (step.unit > m_acknowledged)
                break; // the controller has not taken it yet
            if (step.unit < m_acknowledged - plannedSteps)
                continue; // run already
            const double length = distance(step.fromX, step.fromY, step.toX, step.toY);
            const double along =
                length > 0.0 ? std::clamp(((at->at(0) - step.fromX) * (step.toX - step.fromX) +
                                           (at->at(1) - step.fromY) * (step.toY - step.fromY)) /
                                              (length * length),
                                          0.0, 1.0)
                             : 0.0;
            const double offX = step.fromX + along * (step.toX - step.fromX) - at->at(0);
            const double offY = step.fromY + along * (step.toY - step.fromY) - at->at(1);
            if (std::hypot(offX, offY) <= onMoveMm) {
                pass(i);
                m_currentFraction = along;
                break;
            }
        }
    } else {
        // Without a position, the steps the controller took count as run.
        std::size_t taken = 0;
        while (taken < m_ahead.size() && m_ahead[taken].unit <= m_acknowledged)
            ++taken;
        pass(taken);
    }
    if (!onTimeLeft || now - m_lastTimeLeft < std::chrono::seconds(1))
        return;
    m_lastTimeLeft = now;
    const double done =
        m_passedSeconds + (m_ahead.empty() ? 0.0 : m_currentFraction * m_ahead.front().seconds);
    // Acceleration makes the steps take longer than their speeds say; once half a second has
    // run, the time left is scaled as they were.
    const double slower = done > 0.5 ? std::clamp(m_runSeconds / done, 0.5, 5.0) : 1.0;
    onTimeLeft(slower * std::max(0.0, m_totalSeconds - done));
}

void SerialMachine::travel(double x, double y) {
    step();
    if (m_program && !m_link.failed()) {
        m_program->travel(x, y);
        recordStep(0.0, 0.0);
    }
}

void SerialMachine::cut(double x, double y, double power, double speedMmPerS) {
    step();
    if (m_program && !m_link.failed()) {
        m_program->cut(x, y, power, speedMmPerS);
        recordStep(speedMmPerS, 0.0);
    }
}

void SerialMachine::dot(double x, double y, double power, double timeMs) {
    step();
    if (m_program && !m_link.failed()) {
        m_program->dot(x, y, power, timeMs);
        recordStep(0.0, std::isfinite(timeMs) ? std::clamp(timeMs, 0.0, 3.6e6) / 1000.0 : 0.0);
    }
}

void SerialMachine::feed(double lengthMm) {
    step();
    if (m_program && !m_link.failed()) {
        const double beforeX = static_cast<double>(m_program->x()) / 1000.0;
        const double beforeY = static_cast<double>(m_program->y()) / 1000.0;
        m_program->feed(lengthMm);
        // A feed on Z or A moves nothing the reports show in X and Y; it still takes its time.
        const bool seen = m_program->x() / 1000.0 != beforeX || m_program->y() / 1000.0 != beforeY;
        recordStep(0.0, seen || !std::isfinite(lengthMm)
                            ? 0.0
                            : moveSeconds(std::abs(lengthMm), 0.0, m_rapidMmPerS));
    }
}

bool SerialMachine::endJob(bool stopped) {
    bool complete = false;
    if (m_program && !stopped && !m_link.failed() && !m_link.stopped()) {
        m_program->end();
        complete = m_link.finish();
    }
    // A stop resets the controller in the link; a failure resets it here (laser off), unless
    // the device went away.
    if (m_link.failed())
        m_link.softReset(true);
    m_program.reset();
    m_ahead.clear();
    m_link.close();
    return complete && !m_link.failed();
}

bool SerialMachine::axisMove(int32_t axis, double distanceMm, bool, double, double speedMmPerS) {
    static constexpr const char* letters[] = {"X", "Y", "Z"};
    std::string letter;
    if (axis >= 1 && axis <= 3)
        letter = letters[axis - 1];
    else if (axis == MOTRASK_AXIS_FEED)
        letter = std::string(1, "XYZA"[static_cast<int>(feedAxisOf(m_configuration.feedAxis))]);
    if (letter.empty() || !std::isfinite(distanceMm))
        return false;
    if (!open(false))
        return false;
    const double speed = std::isfinite(speedMmPerS) && speedMmPerS > 0.0
                             ? speedMmPerS
                             : m_configuration.travelSpeedMmPerS;
    char number[32];
    std::string jog = "$J=G91G21" + letter;
    jog.append(number, formatMicrometres(micrometresOf(distanceMm), number));
    jog += "F";
    jog.append(number, formatMicrometres(micrometresOf(std::min(speed * 60.0, 1e6)), number));
    // A jog never fires the laser: the panel's laser switch is not passed on.
    const bool moved = m_link.command(jog) && m_link.finish();
    m_link.close();
    return moved;
}

bool SerialMachine::setPosition(int32_t code, int32_t) {
    // The stored anchor is G54's origin (kept by the controller); the home point is G28's.
    const char* command = code == MOTRASK_SETPOS_ANCHOR         ? "G10L20P1X0Y0"
                          : code == MOTRASK_SETPOS_HOME_CURRENT ? "G28.1"
                                                                : nullptr;
    if (!command || !open(false))
        return false;
    const bool set = m_link.command(command);
    m_link.close();
    return set;
}

bool SerialMachine::requestPoints() {
    homePoint.reset();
    anchorPoint.reset();
    if (!open(false))
        return false;
    const bool read = m_link.command("$#");
    for (const std::string& text : m_link.feedback()) {
        std::string name;
        std::array<double, 3> values{};
        if (!parseGrblParameter(text, name, values))
            continue;
        if (name == "G28")
            homePoint = values;
        else if (name == "G54")
            anchorPoint = values;
    }
    m_link.close();
    return read && homePoint && anchorPoint;
}

bool SerialMachine::readPoints(MachinePointTable& table) {
    if (!homePoint || !anchorPoint)
        return false;
    std::memset(&table, 0, sizeof table);
    for (MachinePointRecord& record : table.records)
        record.kind = MOTRASK_POINT_NONE;
    table.records[0].kind = MOTRASK_POINT_HOME;
    table.records[1].kind = MOTRASK_POINT_ANCHOR;
    for (int i = 0; i < 3; ++i) {
        table.records[0].coordinates[i] = (*homePoint)[i];
        table.records[1].coordinates[i] = (*anchorPoint)[i];
    }
    homePoint.reset();
    anchorPoint.reset();
    return true;
}

bool SerialMachine::traceFrame(const FrameProgram& program, double power, double speedMmPerS) {
    const bool cuts = power > 0.0 && std::any_of(program.moves.begin(), program.moves.end(),
                                                 [](const FrameProgram::Move& m) { return m.cut; });
    if (!open(cuts))
        return false;
    m_unit = 0;
    GcodeProgram::Settings settings;
    const auto spindleMax = m_link.settings().find(30);
    settings.spindleMax = spindleMax != m_link.settings().end() && spindleMax->second >= 1.0
                              ? static_cast<int32_t>(std::min(spindleMax->second, 1e6))
                              : m_configuration.spindleMax;
    GcodeProgram frame(settings, *this);
    frame.begin(AnchorChoice::Current);
    double x = 0.0, y = 0.0;
    for (const FrameProgram::Move& move : program.moves) {
        (move.axis == 0 ? x : y) += static_cast<double>(move.micrometres) / 1000.0;
        // Laser-off moves at the frame's speed too (S0 is off), so that the operator can follow.
        frame.cut(x, y, move.cut ? power : 0.0, speedMmPerS);
    }
    frame.end();
    const bool traced = m_link.finish();
    if (m_link.failed())
        m_link.softReset(true);
    m_link.close();
    return traced;
}

} // namespace motrask
