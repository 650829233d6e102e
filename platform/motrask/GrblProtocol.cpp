// The controller's lines and codes.
#include "GrblProtocol.h"

#include <charconv>
#include <cmath>

namespace motrask {

namespace {

// Turns single text lines from the controller into typed responses, picks the name and coordinates
// out of bracketed parameter lines, and maps error and alarm numbers to English sentences. These
// are plain functions without shared state, so they can be called in any order; the code that a
// parsed Error or Alarm carries is what the two meaning functions take. Both parsers use the same
// helper for coordinates, which gives either three finite numbers or nothing. A line that fits no
// known form is not treated as a failure: it comes back as Other with its text kept.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Takes the whole text as one decimal integer: from_chars skips no blanks, and the end check
// refuses trailing characters, so "20" succeeds while "20x", " 20" and an empty text fail. After
// "20x" `value` has already become 20 although the result is false; without digits, or out of the
// 32-bit range, it keeps what it held.
bool readInteger(std::string_view text, int32_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// "1.000,2.000,0.000" (three or more numbers; the first three are kept).
std::optional<std::array<double, 3>> readTriple(std::string_view text) {
    std::array<double, 3> values{};
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 3; ++i) {
        const auto [next, error] = std::from_chars(at, end, values[i]);
        // from_chars also accepts "inf" and "nan", so the error code alone would let them through
        // as positions.
        if (error != std::errc() || !std::isfinite(values[i]))
            return std::nullopt;
        at = next;
        if (i < 2) {
            // The end test has to come first: "1.000" is used up here, and reading `*at` would go
            // past the view. No comma is asked for after the third number, so whatever follows it
            // is ignored.
            if (at == end || *at != ',')
                return std::nullopt;
            ++at;
        }
    }
    return values;
}

} // namespace

// Tries the known forms in turn, the first match deciding the kind. `text` is a view into the
// caller's line, so the response must not be used after that buffer changes, whereas the status
// holds its own copies. An "error:" or "ALARM:" without a proper number matches nothing further
// down and ends as Other.
GrblResponse parseGrblLine(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
        line.remove_suffix(1);
    GrblResponse response;
    response.text = line;
    if (line == "ok") {
        response.kind = GrblResponse::Kind::Ok;
    } else if (startsWith(line, "error:") && readInteger(line.substr(6), response.code)) {
        response.kind = GrblResponse::Kind::Error;
    } else if (startsWith(line, "ALARM:") && readInteger(line.substr(6), response.code)) {
        response.kind = GrblResponse::Kind::Alarm;
    } else if (startsWith(line, "Grbl ")) {
        response.kind = GrblResponse::Kind::Banner;
    } else if (startsWith(line, "[")) {
        response.kind = GrblResponse::Kind::Feedback;
    } else if (startsWith(line, "$") && line.find('=') != std::string_view::npos) {
        // The line starts with '$', so `equals` is at least 1 and the length `equals - 1` cannot
        // wrap. For "$110=500.000" it is 4: the number is the three characters "110" and the value
        // 500. "$=5" leaves an empty number, which fails.
        const std::size_t equals = line.find('=');
        const std::string_view value = line.substr(equals + 1);
        const auto [end, error] =
            std::from_chars(value.data(), value.data() + value.size(), response.value);
        // The setting number must parse in full, but the value needs only to start with a number,
        // so a description after it does no harm. If either fails the kind stays Other while
        // `code` or `value` may be filled, so they count only when the kind says Setting.
        if (readInteger(line.substr(1, equals - 1), response.code) && error == std::errc())
            response.kind = GrblResponse::Kind::Setting;
    } else if (startsWith(line, "<") && line.back() == '>') {
        response.kind = GrblResponse::Kind::Status;
        // '<' and '>' are different characters, so the line has at least two here and `size() - 2`
        // cannot wrap. "<>" gives no fields and an empty state.
        std::string_view fields = line.substr(1, line.size() - 2);
        bool first = true;
        while (!fields.empty()) {
            const std::size_t bar = fields.find('|');
            const std::string_view field = fields.substr(0, bar);
            // The last field needs its own case: npos + 1 wraps to 0, so substr would return the
            // same text again and the loop would not end.
            fields = bar == std::string_view::npos ? std::string_view() : fields.substr(bar + 1);
            if (first) {
                // The first field is the state, with an optional number after a colon: "Hold:1"
                // gives state "Hold" and subState 1, while "Idle" has no colon and leaves subState
                // at 0.
                const std::size_t colon = field.find(':');
                response.status.state = std::string(field.substr(0, colon));
                if (colon != std::string_view::npos)
                    readInteger(field.substr(colon + 1), response.status.subState);
                first = false;
            } else if (startsWith(field, "MPos:")) {
                // A position that is missing from this report, or does not parse, stays empty;
                // nothing is carried over from an earlier report.
                response.status.machinePosition = readTriple(field.substr(5));
            } else if (startsWith(field, "WPos:")) {
                response.status.workPosition = readTriple(field.substr(5));
            } else if (startsWith(field, "WCO:")) {
                response.status.workOffset = readTriple(field.substr(4));
            }
        }
    }
    return response;
}

// Splits at the first colon and leaves `name` and `values` untouched when it returns false. A line
// with fewer than three numbers after the colon is refused; text after the third number is
// accepted and dropped.
bool parseGrblParameter(std::string_view line, std::string& name, std::array<double, 3>& values) {
    // The size test comes first because front() and back() must not be called on an empty view.
    if (line.size() < 3 || line.front() != '[' || line.back() != ']')
        return false;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return false;
    // Leaves out the closing bracket: "[G54:1.000,2.000,0.000]" has 23 characters and its colon at
    // 4, so 23 - 4 - 2 = 17 characters remain, the three numbers with their commas.
    const auto triple = readTriple(line.substr(colon + 1, line.size() - colon - 2));
    if (!triple)
        return false;
    name = std::string(line.substr(1, colon - 1));
    values = *triple;
    return true;
}

// Codes without a case, such as 0, 18 and 19, get the generic sentence, so the result is never
// empty and can go straight into a message.
std::string grblErrorMeaning(int32_t code) {
    switch (code) {
    case 1:
        return "G-code words consist of a letter and a value. Letter was not found.";
    case 2:
        return "Numeric value format is not valid or missing an expected value.";
    case 3:
        return "Grbl '$' system command was not recognized or supported.";
    case 4:
        return "Negative value received for an expected positive value.";
    case 5:
        return "Homing cycle is not enabled via settings.";
    case 6:
        return "Minimum step pulse time must be greater than 3usec.";
    case 7:
        return "EEPROM read failed. Reset and restored to default values.";
    case 8:
        return "Grbl '$' command cannot be used unless Grbl is IDLE.";
    case 9:
        return "G-code locked out during alarm or jog state.";
    case 10:
        return "Soft limits cannot be enabled without homing also enabled.";
    case 11:
        return "Max characters per line exceeded. Line was not processed and executed.";
    case 12:
        return "Grbl '$' setting value exceeds the maximum step rate supported.";
    case 13:
        return "Safety door detected as opened and door state initiated.";
    case 14:
        return "Build info or startup line exceeded EEPROM line length limit.";
    case 15:
        return "Jog target exceeds machine travel. Command ignored.";
    case 16:
        return "Jog command with no '=' or contains prohibited g-code.";
    case 17:
        return "Laser mode requires PWM output.";
    case 20:
        return "Unsupported or invalid g-code command found in block.";
    case 21:
        return "More than one g-code command from same modal group found in block.";
    case 22:
        return "Feed rate has not yet been set or is undefined.";
    case 23:
        return "G-code command in block requires an integer value.";
    case 24:
        return "Two G-code commands that both require the use of the XYZ axis words were "
               "detected in the block.";
    case 25:
        return "A G-code word was repeated in the block.";
    case 26:
        return "A G-code command implicitly or explicitly requires XYZ axis words in the block, "
               "but none were detected.";
    case 27:
        return "N line number value is not within the valid range of 1 - 9,999,999.";
    case 28:
        return "A G-code command was sent, but is missing some required P or L value words in "
               "the line.";
    case 29:
        return "Grbl supports six work coordinate systems G54-G59. G59.1, G59.2, and G59.3 are "
               "not supported.";
    case 30:
        return "The G53 G-code command requires either a G0 seek or G1 feed motion mode to be "
               "active. A different motion was active.";
    case 31:
        return "There are unused axis words in the block and G80 motion mode cancel is active.";
    case 32:
        return "A G2 or G3 arc was commanded but there are no XYZ axis words in the selected "
               "plane to trace the arc.";
    case 33:
        return "The motion command has an invalid target.";
    case 34:
        return "A G2 or G3 arc, traced with the radius definition, had a mathematical error when "
               "computing the arc geometry.";
    case 35:
        return "A G2 or G3 arc, traced with the offset definition, is missing the IJK offset "
               "word in the selected plane to trace the arc.";
    case 36:
        return "There are unused, leftover G-code words that aren't used by any command in the "
               "block.";
    case 37:
        return "The G43.1 dynamic tool length offset command cannot apply an offset to an axis "
               "other than its configured axis.";
    case 38:
        return "Tool number greater than max supported value.";
    default:
        return "An error the controller does not explain.";
    }
}

// Alarm numbers are a series of their own and must not be looked up as errors: 3 is a reset in
// motion here, but an unknown '$' command above. Numbers outside 1 to 9 get the generic sentence.
std::string grblAlarmMeaning(int32_t code) {
    switch (code) {
    case 1:
        return "Hard limit triggered. Machine position is likely lost due to sudden and "
               "immediate halt. Re-homing is highly recommended.";
    case 2:
        return "G-code motion target exceeds machine travel. Machine position safely retained. "
               "Alarm may be unlocked.";
    case 3:
        return "Reset while in motion. Grbl cannot guarantee position. Lost steps are likely. "
               "Re-homing is highly recommended.";
    case 4:
        return "Probe fail. The probe is not in the expected initial state before starting "
               "probe cycle.";
    case 5:
        return "Probe fail. Probe did not contact the workpiece within the programmed travel.";
    case 6:
        return "Homing fail. Reset during active homing cycle.";
    case 7:
        return "Homing fail. Safety door was opened during active homing cycle.";
    case 8:
        return "Homing fail. Cycle failed to clear limit switch when pulling off.";
    case 9:
        return "Homing fail. Could not find limit switch within search distance.";
    default:
        return "An alarm the controller does not explain.";
    }
}

} // namespace motrask
