// The G-code of a job for GRBL 1.1 laser controllers, line by line: what a .out file holds and
// what the serial link streams.
#pragma once

#include "MachinePlan.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace motrask {

// The axis the material feeder is wired to: a linear axis of a stock three-axis controller (the
// feed then shifts every following pass along that axis) or A of a four-axis controller.
enum class FeedAxis : uint8_t { X, Y, Z, A };

// Where the lines go, each without its line end. The text is valid only during the call.
class GcodeLineOutput {
public:
    virtual ~GcodeLineOutput();
    virtual void line(std::string_view text) = 0;
};

// Turns the steps of a plan into G-code for a controller in laser mode ($32=1), whose rules
// are: the laser fires only in G1/G2/G3 motion mode, never in G0; M4 scales the power with the
// speed and keeps the laser off while standing; S0 is off; letters other than F G I J K L M N P
// R S T X Y Z are refused.
//
// Output is modal: a word whose value the controller already holds (the motion mode, an axis
// that does not move, F, S) is not written again, and words are not separated by spaces.
// Coordinates are whole micrometres, written with at most three decimals and no trailing zeros.
//
// Jobs at the stored anchor run in absolute coordinates of G54. Jobs at the current point run
// in relative coordinates (G91), each move the difference of two rounded positions, so that
// rounding never adds up and no work offset (G92) is set: the controller's coordinate state is
// the same after the job as before it.
class GcodeProgram {
public:
    struct Settings {
        int32_t spindleMax = 1000; // the S value of full power (the controller's $30)
        FeedAxis feedAxis = FeedAxis::Y;
    };

    GcodeProgram(const Settings& settings, GcodeLineOutput& output);

    // The set-up lines: units, distance mode, laser off, dynamic power.
    void begin(AnchorChoice anchor);
    void travel(double x, double y);
    void cut(double x, double y, double power, double speedMmPerS);
    // A dot: constant power (M3) in G1 motion mode fires while the machine stands for the
    // dwell; then back to dynamic power at S0.
    void dot(double x, double y, double power, double timeMs);
    void feed(double lengthMm);
    // Laser off, back to the anchor (shifted by the feeds along a linear feed axis), absolute
    // coordinates again.
    void end();

    // Steps written so far (travels, cuts, dots, feeds), for the bytes per move of a job.
    int64_t moves() const { return m_moves; }
    // Where the lines so far leave the controller, in micrometres from the anchor (the feeds
    // along a linear feed axis included).
    int64_t x() const { return m_x; }
    int64_t y() const { return m_y; }

private:
    enum class Motion : uint8_t { Unknown, Rapid, Linear };
    // The feed a dot's G1 line sets when no cut has set one yet: 1000 mm/min.
    static constexpr int64_t dotFeed = 1'000'000;
    // Moves to the controller position (x, y) in micrometres, rapid or linear, with an S and an
    // F word after the axis words unless they are -1.
    void move(Motion motion, int64_t x, int64_t y, int64_t s = -1, int64_t f = -1);
    void flushLine();
    void put(std::string_view text);
    void putChar(char c);
    void putMicrometres(char letter, int64_t micrometres);
    void putInteger(char letter, int64_t value);
    int64_t sValue(double power) const;

    Settings m_settings;
    GcodeLineOutput& m_output;
    bool m_relative = false;
    Motion m_motion = Motion::Unknown;
    int64_t m_x = 0; // where the controller is, micrometres from the anchor
    int64_t m_y = 0;
    int64_t m_feedX = 0; // the feeds so far along a linear feed axis, added to every position
    int64_t m_feedY = 0;
    int64_t m_s = -1; // the S word in effect, -1 none yet
    int64_t m_f = -1; // the F word in effect in micrometres per minute
    int64_t m_moves = 0;
    // The power and speed of the last cut (NaN before the first) and their S and F values.
    double m_cutPower = std::numeric_limits<double>::quiet_NaN();
    double m_cutSpeed = std::numeric_limits<double>::quiet_NaN();
    int64_t m_cutS = 0;
    int64_t m_cutF = 0;
    char m_line[128];
    std::size_t m_length = 0;
};

// Micrometres of a coordinate in millimetres, rounded; values beyond ±10^12 µm (and NaN, as 0)
// saturate, so that no conversion overflows.
int64_t micrometresOf(double millimetres);

// Writes micrometres as millimetres with at most three decimals ("12.5", "-0.003", "7") into
// `out` (at least 24 bytes); returns the length.
std::size_t formatMicrometres(int64_t micrometres, char* out);

} // namespace motrask
