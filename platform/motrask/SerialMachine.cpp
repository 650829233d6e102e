// The GRBL controller as a machine back end.
#include "SerialMachine.h"

#include "GcodeFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace motrask {

SerialMachine::SerialMachine(const Configuration::SerialPortSetting& port,
                             const Configuration& configuration, GrblRequests& requests)
    : m_port(port)
    , m_configuration(configuration)
    , m_link(requests, static_cast<std::size_t>(configuration.receiveBuffer)) {
    m_link.onAcknowledged = [this](int64_t unit) {
        if (unit >= 0 && onProgress)
            onProgress(unit);
    };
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
    m_program = std::make_unique<GcodeProgram>(settings, *this);
    m_program->begin(anchor);
    return !m_link.failed();
}

void SerialMachine::travel(double x, double y) {
    step();
    if (m_program && !m_link.failed())
        m_program->travel(x, y);
}

void SerialMachine::cut(double x, double y, double power, double speedMmPerS) {
    step();
    if (m_program && !m_link.failed())
        m_program->cut(x, y, power, speedMmPerS);
}

void SerialMachine::dot(double x, double y, double power, double timeMs) {
    step();
    if (m_program && !m_link.failed())
        m_program->dot(x, y, power, timeMs);
}

void SerialMachine::feed(double lengthMm) {
    step();
    if (m_program && !m_link.failed())
        m_program->feed(lengthMm);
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
