// The command bytes of the frame trace (QX_WriteData): decoded into speed, power and moves.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace motrask {

// Command bytes are 0xC0 or above, data bytes below 0x80 with 7 bits each. A number is five
// data bytes of a 35-bit two's complement, most significant group first; a 14-bit value two.
struct FrameProgram {
    struct Move {
        int axis = 0;            // 0 X, 1 Y
        bool cut = false;        // mode 3 cuts, mode 2 moves with the laser off
        int64_t micrometres = 0; // signed distance from the current position
    };
    std::optional<double> speedMmPerS; // 0xC5 0x02 v: v in um/s; 0xC5 0x00 0x00 sets none
    std::optional<double> minPower;    // 0xC0 0x01 p: hundredths of a percent
    std::optional<double> maxPower;    // 0xC0 0x02 p; 0xC0 0x00 0x00 0x00 sets both to 0
    std::vector<Move> moves;
    // False when the bytes held something that is not a command of this set (an unknown
    // command byte, a data byte of 0x80 or above, a command cut short); decoding stops there
    // and what came before is kept.
    bool wellFormed = true;
};

FrameProgram decodeFrameCommands(std::span<const uint8_t> bytes);

// The 35-bit two's complement of five data bytes, sign-extended.
int64_t frameNumber(std::span<const uint8_t, 5> data);

} // namespace motrask
