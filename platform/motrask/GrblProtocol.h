// What a GRBL 1.1 controller says on its serial line, and what its codes mean.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace motrask {

// GRBL's receive buffer holds 128 bytes, of which 127 are usable: a sender never has more bytes
// of unacknowledged lines in flight (character counting).
inline constexpr std::size_t grblReceiveBuffer = 127;

// Real-time commands, taken by the controller as they arrive, outside the receive buffer.
inline constexpr char grblStatusQuery = '?';
inline constexpr char grblFeedHold = '!';
inline constexpr char grblCycleResume = '~';
inline constexpr char grblSoftReset = '\x18';

// A status report "<Idle|MPos:1.000,2.000,0.000|FS:0,0|WCO:0.000,0.000,0.000>". Positions in
// millimetres; the work position is the machine position less the work offset.
struct GrblStatus {
    std::string state;    // "Idle", "Run", "Hold", "Jog", "Alarm", "Door", "Check", "Home", "Sleep"
    int32_t subState = 0; // "Hold:0" complete, "Hold:1" still stopping
    std::optional<std::array<double, 3>> machinePosition;
    std::optional<std::array<double, 3>> workPosition;
    std::optional<std::array<double, 3>> workOffset;
};

// One line from the controller, without its line end.
struct GrblResponse {
    enum class Kind {
        Ok,       // "ok": the oldest line in flight was taken
        Error,    // "error:N": the oldest line in flight was refused
        Alarm,    // "ALARM:N": the controller stopped everything
        Status,   // "<...>"
        Banner,   // "Grbl 1.1h ['$' for help]": the controller (re)started
        Setting,  // "$N=V"
        Feedback, // "[MSG:...]", "[G54:...]" and other bracketed lines
        Other,    // anything else (noise while a controller boots, echoes)
    };
    Kind kind = Kind::Other;
    int32_t code = 0;      // of Error and Alarm; the setting number of Setting
    double value = 0.0;    // of Setting
    GrblStatus status;     // of Status
    std::string_view text; // the whole line
};

GrblResponse parseGrblLine(std::string_view line);

// The firmware's meaning of error:N and ALARM:N, as a sentence ("Unsupported or invalid g-code
// command found in block."); a generic text for codes it does not define.
std::string grblErrorMeaning(int32_t code);
std::string grblAlarmMeaning(int32_t code);

// "[G54:1.000,2.000,0.000]" of the $# report: the name and the coordinates.
bool parseGrblParameter(std::string_view line, std::string& name, std::array<double, 3>& values);

} // namespace motrask
