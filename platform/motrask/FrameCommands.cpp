// Decoding the frame trace's command bytes.
#include "FrameCommands.h"

#include "Motrask.h"

namespace motrask {

namespace {

// Turns a frame trace's bytes into a speed, a power range and a list of moves. decodeFrameCommands
// walks the bytes once, and each command checks the length and values of its operands before it
// reads them and steps past them. Operand bytes carry seven bits each, which allData checks by
// their clear top bit, and frameNumber joins five of them into a signed number. The first
// malformed command ends the walk.
bool allData(std::span<const uint8_t> bytes) {
    for (const uint8_t byte : bytes)
        if (byte >= 0x80)
            return false;
    return true;
}

} // namespace

// Joins 35 bits, highest first, in two's complement: 00 00 00 07 68 is 7 * 128 + 104 = 1000. With
// bit 34 set, 2^35 is subtracted, so five bytes of 7F give -1.
int64_t frameNumber(std::span<const uint8_t, 5> data) {
    int64_t value = 0;
    for (const uint8_t byte : data)
        value = (value << 7) | (byte & 0x7F);
    if (value & (int64_t(1) << 34))
        value -= int64_t(1) << 35;
    return value;
}

FrameProgram decodeFrameCommands(std::span<const uint8_t> bytes) {
    FrameProgram program;
    std::size_t i = 0;
    // The result keeps what was decoded before the bad command; wellFormed tells the caller that
    // it is incomplete.
    auto fail = [&program] {
        program.wellFormed = false;
        return program;
    };
    while (i < bytes.size()) {
        const uint8_t command = bytes[i];
        const std::span<const uint8_t> rest = bytes.subspan(i + 1);
        if (command == MOTRASK_COMMAND_SPEED) {
            // The size is tested first, as indexing a span past its end is undefined. The stored
            // number is in thousandths, so 1000 means 1 mm/s.
            if (rest.size() >= 6 && rest[0] == 0x02 && allData(rest.subspan(1, 5))) {
                program.speedMmPerS =
                    frameNumber(std::span<const uint8_t, 5>(rest.subspan(1, 5))) / 1000.0;
                i += 7;
            } else if (rest.size() >= 2 && rest[0] == 0x00 && rest[1] == 0x00) {
                program.speedMmPerS.reset();
                i += 3;
            } else {
                return fail();
            }
        } else if (command == MOTRASK_COMMAND_POWER) {
            if (rest.size() < 3 || !allData(rest.subspan(0, 3)))
                return fail();
            // Fourteen bits scaled to 10000: 40 00 is 8192 and gives 5000. The highest value,
            // 16383, stays just below 10000.
            const double power = ((rest[1] << 7) | rest[2]) / 16384.0 * 10000.0;
            if (rest[0] == 0x01) {
                program.minPower = power;
            } else if (rest[0] == 0x02) {
                program.maxPower = power;
            } else if (rest[0] == 0x00 && power == 0.0) {
                // Selector 0 sets both powers at once and is accepted only with a value of zero.
                program.minPower = 0.0;
                program.maxPower = 0.0;
            } else {
                return fail();
            }
            i += 4;
        } else if (command == MOTRASK_COMMAND_MOVE) {
            if (rest.size() < 7 || !allData(rest.subspan(0, 7)) || rest[0] > 1 ||
                (rest[1] != 2 && rest[1] != 3))
                return fail();
            program.moves.push_back({rest[0], rest[1] == 3,
                                     frameNumber(std::span<const uint8_t, 5>(rest.subspan(2, 5)))});
            i += 8;
        } else {
            return fail();
        }
    }
    return program;
}

} // namespace motrask
