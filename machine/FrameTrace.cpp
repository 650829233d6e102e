// The frame trace.
#include "FrameTrace.h"

#include "model/Numeric.h"
#include "platform/MessageService.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace brenvox {

namespace {

// Works out the rectangle a job covers and sends the commands that trace its outline. Size, speed
// and powers come from the job and the interface settings; the port is checked, then the bytes are
// built as speed, power in cut mode and four moves, and go out in one write followed by a pause.
// The size includes the whole array: 3 columns spaced 20 mm with a 15 mm drawing give 2 x 20 + 15
// = 55 mm.
int32_t frameExtent(int32_t count, double spacingMm, double sizeMm) {
    if (count <= 1)
        return saturatingCast<int32_t>(sizeMm);
    const double spacing = static_cast<double>(saturatingCast<int32_t>(spacingMm));
    return saturatingCast<int32_t>((count - 1) * spacing + sizeMm);
}

void appendPowerValue(std::vector<uint8_t>& bytes, int32_t percent) {
    // The value must fit two 7-bit bytes, high part first. 50 percent gives 8192, sent as 64 and
    // 0; 100 percent would give 16384, one too many, and is held at 16383, sent as 127 and 127.
    const int32_t value = std::min(saturatingCast<int32_t>(percent * 16384 * 0.01), 16383);
    bytes.push_back(static_cast<uint8_t>((value >> 7) & 0x7F));
    bytes.push_back(static_cast<uint8_t>(value & 0x7F));
}

int64_t micrometres(double mm) {
    const double um = mm * 1000.0;
    // Half a unit is added away from zero, so a distance and its negative get the same magnitude
    // and the opposite sides of the frame cancel.
    return saturatingCast<int64_t>(um > 0 ? um + 0.5 : um < 0 ? um - 0.5 : 0.0);
}

} // namespace

FrameSize frameSizeMm(const OutputJob& job) {
    return {frameExtent(job.columns, job.columnSpacingMm, job.widthMm),
            frameExtent(job.rows, job.rowSpacingMm, job.heightMm)};
}

void appendFrameNumber(std::vector<uint8_t>& bytes, int64_t value) {
    // The unsigned copy makes the shifts well defined for negative values too. Five 7-bit groups
    // carry the low 35 bits, highest first: 1000 becomes 0, 0, 0, 7, 104, and -1 becomes five
    // times 127.
    const auto bits = static_cast<uint64_t>(value);
    for (int shift = 28; shift >= 0; shift -= 7)
        bytes.push_back(static_cast<uint8_t>((bits >> shift) & 0x7F));
}

std::vector<uint8_t> frameTraceBytes(double speedMmPerS, int32_t minPowerPercent,
                                     int32_t maxPowerPercent, FrameMode mode, int32_t widthMm,
                                     int32_t heightMm) {
    std::vector<uint8_t> bytes;
    const int64_t v = saturatingCast<int64_t>(speedMmPerS * 1000.0 + 0.5);
    // A speed that rounds to nothing, or is negative, takes the short form without a number.
    if (v > 0) {
        bytes.insert(bytes.end(), {MOTRASK_COMMAND_SPEED, 0x02});
        appendFrameNumber(bytes, v);
    } else {
        bytes.insert(bytes.end(), {MOTRASK_COMMAND_SPEED, 0x00, 0x00});
    }
    if (mode == FrameMode::Cut) {
        const int32_t p1 = std::clamp(minPowerPercent, 0, 100);
        // The maximum is raised to the minimum when it lies below: 40 and 20 are sent as 40 and
        // 40.
        const int32_t p2 = std::max(std::clamp(maxPowerPercent, 0, 100), p1);
        if (p2 > 0) {
            bytes.insert(bytes.end(), {MOTRASK_COMMAND_POWER, 0x01});
            appendPowerValue(bytes, p1);
            bytes.insert(bytes.end(), {MOTRASK_COMMAND_POWER, 0x02});
            appendPowerValue(bytes, p2);
        } else {
            bytes.insert(bytes.end(), {MOTRASK_COMMAND_POWER, 0x00, 0x00, 0x00});
        }
    }
    const uint8_t moveMode = mode == FrameMode::Cut ? 3 : 2;
    const struct {
        uint8_t axis;
        double mm;
    } moves[] = {
        {0, double(widthMm)}, {1, double(heightMm)}, {0, -double(widthMm)}, {1, -double(heightMm)}};
    // The four distances add up to zero, so the trace ends where it began.
    for (const auto& move : moves) {
        bytes.insert(bytes.end(), {MOTRASK_COMMAND_MOVE, move.axis, moveMode});
        appendFrameNumber(bytes, micrometres(move.mm));
    }
    return bytes;
}

void sleepPause(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

bool traceFrame(const DriverLibrary& library, int32_t port, double speedMmPerS,
                int32_t minPowerPercent, int32_t maxPowerPercent, FrameMode mode, int32_t widthMm,
                int32_t heightMm, const FramePause& pause) {
    // Refused before any bytes are built, so nothing reaches the library for these ports.
    if (port == 1 || port == 2) {
        platform::showMessage(QStringLiteral("Port Number is error"));
        return false;
    }
    const std::vector<uint8_t> bytes =
        frameTraceBytes(speedMmPerS, minPowerPercent, maxPowerPercent, mode, widthMm, heightMm);
    if (!library.hasWriteData())
        return false;
    library.writeData(port, bytes);
    pause(std::chrono::milliseconds(131));
    return true;
}

bool traceJobFrame(const DriverLibrary& library, const OutputJob& job,
                   const InterfaceSettings& settings, const FramePause& pause) {
    const FrameSize size = frameSizeMm(job);
    // A speed setting of 6 becomes 100 mm/s, and a power setting of 2500 becomes 25 percent.
    return traceFrame(library, job.port, settings.frameSpeed * 16.666666666666664,
                      settings.frameMinPower / 100, settings.frameMaxPower / 100,
                      settings.frameCut == 1 ? FrameMode::Cut : FrameMode::Move, size.widthMm,
                      size.heightMm, pause);
}

} // namespace brenvox
