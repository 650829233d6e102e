// The frame trace: the outer rectangle of the job traced by the machine, as command bytes.
#pragma once

#include "DriverLibrary.h"

#include "params/InterfaceSettings.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

namespace brenvox {

// The frame in whole millimetres: one copy's size, or (count - 1) x spacing + size for an
// array; spacings as whole millimetres, results truncated.
struct FrameSize {
    int32_t widthMm = 0;
    int32_t heightMm = 0;
};

FrameSize frameSizeMm(const OutputJob& job);

// Cut ("切割") traces with the laser on at the frame's powers, Move ("空移") with it off.
enum class FrameMode { Move, Cut };

// The command bytes: the speed (0xC5 0x02 and v = mm/s x 1000 + 0.5 in five data bytes, or
// 0xC5 0x00 0x00 when v is not above 0), the powers when cutting (0xC0 0x01 p1, 0xC0 0x02 p2 as
// 14-bit values, percent x 16384 x 0.01 capped at 16383, or 0xC0 0x00 0x00 0x00 when the
// maximum is 0), then four moves (0xD2, axis, mode 3 cut or 2 move, distance in um in five data
// bytes): +width along X, +height along Y, -width along X, -height along Y.
std::vector<uint8_t> frameTraceBytes(double speedMmPerS, int32_t minPowerPercent,
                                     int32_t maxPowerPercent, FrameMode mode, int32_t widthMm,
                                     int32_t heightMm);

// The five data bytes of a number: bits 28 to 34, 21 to 27, 14 to 20, 7 to 13 and 0 to 6 of its
// two's complement.
void appendFrameNumber(std::vector<uint8_t>& bytes, int64_t value);

// Waits after the bytes were sent; the desktop sleeps, tests record.
using FramePause = std::function<void(std::chrono::milliseconds)>;
void sleepPause(std::chrono::milliseconds duration);

// traceFrame: refuses ports 1 and 2 with "Port Number is error" (nothing sent, false); sends the
// bytes with QX_WriteData, then pauses 131 ms. False when nothing was sent.
bool traceFrame(const DriverLibrary& library, int32_t port, double speedMmPerS,
                int32_t minPowerPercent, int32_t maxPowerPercent, FrameMode mode, int32_t widthMm,
                int32_t heightMm, const FramePause& pause = sleepPause);

// The frame result of the output dialog: the frame size of the job, the frame settings
// (speed m/min x 16.666666666666664, powers stored / 100 in integer division, cut when
// frameCut is 1) and traceFrame on the job's port.
bool traceJobFrame(const DriverLibrary& library, const OutputJob& job,
                   const InterfaceSettings& settings, const FramePause& pause = sleepPause);

} // namespace brenvox
